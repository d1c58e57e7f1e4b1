// The dialogs of the window program, each created once and shown modally as often as needed, and the
// handlers of the buttons and links that open them (refusals, vEditDB, schedule timer, catalogue).
#pragma once
#include <QPointer>
#include <QString>

class QWidget;

#include "dialogs/dialog_host.h"
#include "store/database_dialog_steps.h"

namespace tolvik {

class TNewDBMain;
class TEditDBMain;
class TDeleteDBMain;
class TExportDBMain;
class TImporDBMain;
class TChangePathMain;
class TSetupMain;
class TAboutMain;

class TolvikDialogs {
  public:
    // The home page is the build's (TOLVIK_HOME_PAGE); empty, the default, hides the links and the
    // version check says it has no address. Tests name their own.
    explicit TolvikDialogs(DialogHost& host);
    TolvikDialogs(DialogHost& host, QString homePage);
    ~TolvikDialogs();

    // The buttons and links of the main window. Each refuses with the stop notice while the semaphore
    // file exists or an index run or a search is active.
    void BitBtnNewDBClick();
    void BitBtnEditDBClick();
    void BitBtnDeleteDBClick();
    void BitBtnExportDBClick();
    void BitBtnImportDBClick();
    void BitBtnChangePathClick();  // also MenuItemPathClick
    void StaticTextSetupClick();
    void StaticTextAboutClick(const QString& mainWindowTitle);

    // After a language change: every dialog takes the captions in force.
    void retranslate();
    // The font of the database, import, export, settings dialogs (name and size).
    void applyFont(const QString& family, int pointSize);

    // The dialogs, created on first use (tests and the settings reader reach them here).
    TNewDBMain& newDialog();
    TEditDBMain& editDialog();
    TDeleteDBMain& deleteDialog();
    TExportDBMain& exportDialog();
    TImporDBMain& importDialog();
    TChangePathMain& changePathDialog();
    TSetupMain& setupDialog();
    TAboutMain& aboutDialog();

  private:
    // The opening checks (notices included) and, for a database dialog, vEditDB with the schedule
    // timer off; false when the dialog may not open. closeDialog writes the catalogue when the dialog
    // changed it and lets the timer run again.
    bool openDialog(DatabaseDialog which, int row);
    void closeDialog();
    int focusedRow() const;
    // A dialog created after the font was chosen takes the font in force.
    void adoptFont(QWidget* dialog);

    DialogHost& host_;
    QString homePage_;
    // Children of the parent window: gone with it if it goes first, deleted here otherwise.
    QPointer<TNewDBMain> new_;
    QPointer<TEditDBMain> edit_;
    QPointer<TDeleteDBMain> delete_;
    QPointer<TExportDBMain> export_;
    QPointer<TImporDBMain> import_;
    QPointer<TChangePathMain> changePath_;
    QPointer<TSetupMain> setup_;
    QPointer<TAboutMain> about_;
};

}  // namespace tolvik
