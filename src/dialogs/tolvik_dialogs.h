// The dialogs of the window program, each created once and shown modally as often as needed, and the
// handlers of the buttons and links that open them (refusals, vEditDB, schedule timer, catalogue).
#pragma once
#include <QString>
#include <memory>

class QWidget;

#include "dialogs/dialog_host.h"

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
    // `homePage` empty (the build default) hides the version check and the links.
    explicit TolvikDialogs(DialogHost& host, QString homePage = QString());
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

    // True (after showing the notice) when a database dialog or the settings dialog may not open.
    bool refusedWhileBusy();

  private:
    // Opening and closing steps of the database dialogs: schedule timer off and vEditDB around the
    // dialog, the catalogue written afterwards when the dialog changed it.
    void beginDatabaseDialog();
    void endDatabaseDialog();
    void writeCatalogue();
    // A dialog created after the font was chosen takes the font in force.
    void adoptFont(QWidget* dialog);

    DialogHost& host_;
    QString homePage_;
    std::unique_ptr<TNewDBMain> new_;
    std::unique_ptr<TEditDBMain> edit_;
    std::unique_ptr<TDeleteDBMain> delete_;
    std::unique_ptr<TExportDBMain> export_;
    std::unique_ptr<TImporDBMain> import_;
    std::unique_ptr<TChangePathMain> changePath_;
    std::unique_ptr<TSetupMain> setup_;
    std::unique_ptr<TAboutMain> about_;
};

}  // namespace tolvik
