// The New and Edit database dialogs: one layout, the schedule controls enabled by their box, a
// digits-only interval, folder buttons; OK stores the form through the core's database rules.
#pragma once
#include <QDialog>
#include <QString>
#include <functional>

#include "core/result.h"
#include "core/volumes.h"
#include "store/database_edit.h"
#include "store/state.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;
class QToolButton;

namespace tolvik {

class TDatabaseDialog : public QDialog {
    Q_OBJECT
  public:
    // SelectDirectoryDB: returns the chosen folder, or an empty text when the user cancels.
    std::function<QString(QWidget* parent, const QString& start)> chooseFolder;
    // The volume query used for DiskId (the machine's mount table unless a test replaces it).
    std::function<VolumeList()> volumes;
    // Whether a database is indexed when its disk is connected (the edit dialog's box shows it), and
    // keeping the box's choice when OK stores the form. Unset: the box starts unticked, nothing is kept.
    std::function<bool(const std::string& realName)> indexesOnConnect;
    std::function<void(const std::string& realName, bool on)> keepIndexOnConnect;
    // The same for listing the members of its archives at each index run (the "List the contents of
    // archives" box).
    std::function<bool(const std::string& realName)> listsArchives;
    std::function<void(const std::string& realName, bool on)> keepListArchives;
    // The same for keeping fingerprints of the files' contents.
    std::function<bool(const std::string& realName)> keepsFingerprints;
    std::function<void(const std::string& realName, bool on)> keepFingerprints;

    // Captions from the state's caption variables (after a language change).
    void retranslate();
    // The form as the controls hold it.
    DatabaseForm form() const;

    void CheckBoxScheduledUpdatesChange();
    void SpeedButtonIncFolderClick();
    void SpeedButtonExcFolderClick();
    virtual void BitBtnOkClick() = 0;
    void BitBtnCancelClick() { reject(); }

  protected:
    // Writes the volumes the form's include folders lie on as the record of the database in `row`.
    void recordVolumes(int row, const VolumeList& now);
    TDatabaseDialog(TolvikState& state, bool editing, QWidget* parent);
    void setForm(const DatabaseForm& form);
    // The index-on-connect, list-archives and fingerprints boxes: ticked from indexesOnConnect(realName),
    // listsArchives(realName) and keepsFingerprints(realName) (unticked for ""), kept by OK.
    void showIndexOnConnect(const std::string& realName);
    void keepIndexOnConnectChoice(const std::string& realName);
    // Trims every line of both folder lists in place, as OK stores them.
    void trimFolderLines();
    // A refusal of the core other than an empty title or folder list: told, and the dialog stays open.
    void showRefusal(const Status& st);

    TolvikState& s_;
    bool editing_;

  private:
    void folderClick(bool includeList);

    QLabel* LabelDBTitle;
    QLineEdit* EditDBTitle;
    QLabel* LabelInclFolder;
    QPlainTextEdit* MemoInclFolder;
    QToolButton* SpeedButtonIncFolder;
    QLabel* LabelExclFolder;
    QPlainTextEdit* MemoExclFolder;
    QToolButton* SpeedButtonExcFolder;
    QCheckBox* CheckBoxScheduledUpdates;
    QCheckBox* CheckBoxIndexOnConnect;
    QCheckBox* CheckBoxListArchives;
    QCheckBox* CheckBoxFingerprints;
    QLabel* LabelEvery;
    QLineEdit* EditTimeEvery;
    QComboBox* ComboBoxTimeEvery;
    QLabel* LabelStart;
    QDateEdit* DateTimePickerStartDate;
    QTimeEdit* DateTimePickerStartTime;
    QPushButton* BitBtnCancel;
    QPushButton* BitBtnOk;
    // The pickers' values as loaded: a picker the user leaves alone keeps its stored seconds.
    int64_t loadedDate_ = 0;
    int64_t loadedTime_ = 0;
};

class TNewDBMain : public TDatabaseDialog {
    Q_OBJECT
  public:
    explicit TNewDBMain(TolvikState& state, QWidget* parent = nullptr);
    // Empty title and lists, schedule off, every 12 hours, both pickers now; focus on the title.
    void FormShow();
    // Appends a ticked row built from the form and closes; refused silently on an empty title or
    // include list. The row added, or -1.
    void BitBtnOkClick() override;
    int addedRow() const { return addedRow_; }

  private:
    int addedRow_ = -1;
};

class TEditDBMain : public TDatabaseDialog {
    Q_OBJECT
  public:
    explicit TEditDBMain(TolvikState& state, QWidget* parent = nullptr);
    // Loads index-list row `row` into the controls; focus on the title.
    void FormShow(int row);
    // Stores the form in the row and closes; refused silently on an empty title or include list.
    void BitBtnOkClick() override;

  private:
    int row_ = -1;
};

}  // namespace tolvik
