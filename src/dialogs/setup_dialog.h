// The Setup dialog: language, font and size, grid lines, result icons, search as you type, the databases
// folder (with the fallback to the default folder on close) and the version check. Changes take effect at
// once.
#pragma once
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

#include "dialogs/dialog_host.h"
#include "store/settings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tolvik {

class TSetupMain : public QDialog {
    Q_OBJECT
  public:
    // With `homePage` empty the version check says that this build has no address for it.
    TSetupMain(DialogHost& host, const QString& homePage, QWidget* parent = nullptr);
    void retranslate();

    // SelectDirectoryDB: the chosen folder, or empty when cancelled.
    std::function<QString(QWidget* parent, const QString& start)> chooseFolder;
    // The dialogs of the program that follow font changes (size-only ones: the version dialog).
    std::function<void(const QString& family, int pointSize)> applyFontToDialogs;
    // After a language file was loaded: every dialog takes the new captions.
    std::function<void()> retranslateDialogs;

    // FormCreate's lists: fonts of the system, language files, the databases folder.
    void fillLists();
    // Applies what the settings file held (combos and boxes, running their handlers), and the reverse.
    void applySettings(const Settings& settings);
    void storeSettings(Settings& settings) const;
    // EditDBPath := vPathDB, for an opening after the folder changed elsewhere (a fallback at start-up
    // or at an index run), so that closing does not bring back a folder that is gone.
    void showCurrentPath();

    void ComboLanguageChange();
    void ComboFontChange();
    void ComboFontSizeChange();
    void CheckBoxGridClick();
    void CheckBoxOriginalFilesClick();
    void CheckBoxShowIconsClick();
    void CheckBoxSearchAsYouTypeClick();
    void SpeedButtonDBPathClick();
    void BitBtnCheckVersionClick();
    // FormCloseQuery + FormClose: validates the databases folder (falling back to the default one
    // with the notice), creates it, reloads the catalogue and the stored ticks.
    void closing();

    QString homePage() const { return homePage_; }

  protected:
    void done(int result) override;

  private:
    DialogHost& host_;
    TolvikState& s_;
    QString homePage_;
    QLabel* LabelLanguage;
    QComboBox* ComboLanguage;
    QLabel* LabelFont;
    QComboBox* ComboFont;
    QLabel* LabelSize;
    QComboBox* ComboFontSize;
    QLabel* PanelTranslator;
    QCheckBox* CheckBoxGrid;
    QCheckBox* CheckBoxOriginalFiles;
    QCheckBox* CheckBoxShowIcons;
    QCheckBox* CheckBoxSearchAsYouType;
    QLabel* LabelDBPath;
    QLineEdit* EditDBPath;
    QToolButton* SpeedButtonDBPath;
    QPushButton* BitBtnCheckVersion;
    QLabel* PanelTranslateUTF8;
};

}  // namespace tolvik
