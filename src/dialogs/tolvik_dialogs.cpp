/*
 * Creates the program's dialogs on demand and runs the sequence around each showing. A database
 * handler passes openDialog, fills the dialog, blocks in exec, calls closeDialog and then tells
 * the host what to refresh through its hooks. Settings passes openDialog but not closeDialog,
 * while the path change and About handlers use neither. The dialogs persist between showings, so
 * data that may have changed is handed over again each time, and changes of font or language are
 * passed on to those already created.
 */
#include "dialogs/tolvik_dialogs.h"

#include <QFileInfo>

#include "dialogs/about_dialog.h"
#include "dialogs/change_path_dialog.h"
#include "dialogs/database_dialog.h"
#include "dialogs/delete_dialog.h"
#include "dialogs/dialog_texts.h"
#include "dialogs/export_dialog.h"
#include "dialogs/import_dialog.h"
#include "dialogs/path_error_dialog.h"
#include "dialogs/setup_dialog.h"
#include "net/version_fetch.h"
#include "store/catalogue.h"
#include "store/database_dialog_steps.h"
#include "store/database_folder.h"
#include "views/notices.h"

namespace tolvik {

namespace {

// Edits a copy of the dialog's own font, so an empty family or a size of 0 or less keeps that part
// as it is. With an empty family and size 12, for example, only the size changes. A null pointer
// stands for a dialog not created yet and is skipped.
template <typename Dialog>
void setFontOn(Dialog* d, const QString& family, int pointSize) {
    if (!d) return;
    QFont f = d->font();
    if (!family.isEmpty()) f.setFamily(family);
    if (pointSize > 0) f.setPointSize(pointSize);
    d->setFont(f);
}

}  // namespace

TolvikDialogs::TolvikDialogs(DialogHost& host, QString homePage)
    : host_(host), homePage_(std::move(homePage)) {
    // Done here so that the path error window is registered before any dialog of this object can
    // be opened.
    registerDatabasePathErrorPresenter();
}

TolvikDialogs::TolvikDialogs(DialogHost& host) : TolvikDialogs(host, qtext(homePageAddress())) {}

// A dialog already destroyed along with its parent has left its QPointer null, and deleting null
// does nothing, so no dialog is deleted twice.
TolvikDialogs::~TolvikDialogs() {
    delete new_;
    delete edit_;
    delete delete_;
    delete export_;
    delete import_;
    delete changePath_;
    delete setup_;
    delete about_;
}

// The host's hooks are handed over only at creation, so they must be set on the host before the
// first call; a hook replaced later does not reach an existing dialog. The editDialog method works
// the same way.
TNewDBMain& TolvikDialogs::newDialog() {
    if (!new_) {
        new_ = new TNewDBMain(host_.state, host_.parent);
        new_->keepIndexOnConnect = host_.setIndexOnConnect;
        new_->keepListArchives = host_.setListsArchives;
        new_->keepFingerprints = host_.setKeepsFingerprints;
        adoptFont(new_);
    }
    return *new_;
}
TEditDBMain& TolvikDialogs::editDialog() {
    if (!edit_) {
        edit_ = new TEditDBMain(host_.state, host_.parent);
        edit_->indexesOnConnect = host_.indexesOnConnect;
        edit_->keepIndexOnConnect = host_.setIndexOnConnect;
        edit_->listsArchives = host_.listsArchives;
        edit_->keepListArchives = host_.setListsArchives;
        edit_->keepsFingerprints = host_.keepsFingerprints;
        edit_->keepFingerprints = host_.setKeepsFingerprints;
        adoptFont(edit_);
    }
    return *edit_;
}
TDeleteDBMain& TolvikDialogs::deleteDialog() {
    if (!delete_) {
        delete_ = new TDeleteDBMain(host_.state, host_.parent);
        adoptFont(delete_);
    }
    return *delete_;
}
TExportDBMain& TolvikDialogs::exportDialog() {
    if (!export_) {
        export_ = new TExportDBMain(host_.state, host_.parent);
        adoptFont(export_);
    }
    return *export_;
}
TImporDBMain& TolvikDialogs::importDialog() {
    if (!import_) {
        import_ = new TImporDBMain(host_.state, host_.parent);
        adoptFont(import_);
    }
    return *import_;
}
TChangePathMain& TolvikDialogs::changePathDialog() {
    if (!changePath_) changePath_ = new TChangePathMain(host_.state, host_.parent);
    return *changePath_;
}
// The two hooks lead from the settings dialog back into this object: a font or language chosen
// there runs applyFont or retranslate, which also reach the settings dialog itself. They capture
// this, so the dialog must not use them after this object is gone; the destructor deletes it.
TSetupMain& TolvikDialogs::setupDialog() {
    if (!setup_) {
        setup_ = new TSetupMain(host_, homePage_, host_.parent);
        adoptFont(setup_);
        setup_->applyFontToDialogs = [this](const QString& family, int size) { applyFont(family, size); };
        setup_->retranslateDialogs = [this] { retranslate(); };
    }
    return *setup_;
}
TAboutMain& TolvikDialogs::aboutDialog() {
    if (!about_) about_ = new TAboutMain(homePage_, host_.parent);
    return *about_;
}

// The size is stored as text. If it is empty or not a number, toInt gives 0 and setFontOn then
// leaves the size unchanged.
void TolvikDialogs::adoptFont(QWidget* dialog) {
    setFontOn(dialog, qtext(host_.state.vFontName), qtext(host_.state.vFontSize).toInt());
}

// Dialogs not yet created are passed over, as they are built later from the state then in force.
void TolvikDialogs::retranslate() {
    if (new_) new_->retranslate();
    if (edit_) edit_->retranslate();
    if (delete_) delete_->retranslate();
    if (export_) export_->retranslate();
    if (import_) import_->retranslate();
    if (changePath_) changePath_->retranslate();
    if (setup_) setup_->retranslate();
}

// A dialog still missing here gets the same font later through adoptFont, provided the state holds
// the new name and size by then.
void TolvikDialogs::applyFont(const QString& family, int pointSize) {
    setFontOn(new_.data(), family, pointSize);
    setFontOn(edit_.data(), family, pointSize);
    setFontOn(delete_.data(), family, pointSize);
    setFontOn(export_.data(), family, pointSize);
    setFontOn(import_.data(), family, pointSize);
    setFontOn(setup_.data(), family, pointSize);
}

bool TolvikDialogs::openDialog(DatabaseDialog which, int row) {
    TolvikState& s = host_.state;
    // A databases folder that vanished is told now, never recreated by a save of the list in memory.
    if (host_.databaseFolderGone && !databaseFolderPresent(s)) {
        // Tested before openDatabaseDialog, so a refusal here leaves the editing state and the
        // schedule timer untouched.
        host_.databaseFolderGone();
        return false;
    }
    // Row -1 and a row past the end both count as no selection. With three databases, row 2 is
    // selected and row 3 is not.
    const bool rowSelected = row >= 0 && row < static_cast<int>(s.indexList.size());
    switch (openDatabaseDialog(s, which, rowSelected)) {
        case DialogOpening::Show:
            break;
        case DialogOpening::StopIndexNotice:
            showNotice(host_.parent, stopIndexNotice(s.captions));
            return false;
        case DialogOpening::StopSearchNotice:
            showNotice(host_.parent, stopSearchNotice(s.captions));
            return false;
        case DialogOpening::Nothing:
            return false;
    }
    // Asked after openDatabaseDialog, so the answer reflects the state that call left. Settings
    // leaves the timer alone, which is why its handler needs no closeDialog to restart it.
    if (which != DatabaseDialog::Settings && host_.setScheduleTimer)
        host_.setScheduleTimer(scheduleTimerRuns(s));
    return true;
}

// Must follow every successful openDialog for a database dialog, whether the user accepted or
// cancelled. A failed save is reported but does not stop the timer from being set again.
void TolvikDialogs::closeDialog() {
    TolvikState& s = host_.state;
    if (Status st = closeDatabaseDialog(s); !st)
        showNotice(host_.parent, Notice{NoticeKind::Warning, qtext(kCatalogueFileName), qtext(st.message)});
    if (host_.setScheduleTimer) host_.setScheduleTimer(scheduleTimerRuns(s));
}

// Without the hook the answer is -1, which openDialog treats as no row selected.
int TolvikDialogs::focusedRow() const { return host_.focusedIndexRow ? host_.focusedIndexRow() : -1; }

void TolvikDialogs::BitBtnNewDBClick() {
    if (!openDialog(DatabaseDialog::New, -1)) return;
    TNewDBMain& d = newDialog();
    d.FormShow();
    d.exec();
    closeDialog();
    // Goes by the added row and not by the result of exec, so it does not matter how the dialog
    // was closed. It runs after closeDialog, when the catalogue has been dealt with.
    if (host_.databaseListsChanged && d.addedRow() >= 0) host_.databaseListsChanged();
}

void TolvikDialogs::BitBtnEditDBClick() {
    // Read once before the checks, so that the row tested by openDialog is the one given to
    // FormShow.
    const int row = focusedRow();
    if (!openDialog(DatabaseDialog::Edit, row)) return;
    TEditDBMain& d = editDialog();
    d.FormShow(row);
    const bool changed = d.exec() == QDialog::Accepted;
    closeDialog();
    if (changed && host_.databaseListsChanged) host_.databaseListsChanged();
}

void TolvikDialogs::BitBtnDeleteDBClick() {
    const int row = focusedRow();
    if (!openDialog(DatabaseDialog::Delete, row)) return;
    TDeleteDBMain& d = deleteDialog();
    d.FormShow(row);
    const bool deleted = d.exec() == QDialog::Accepted;
    if (deleted) {
        if (host_.clearTreePreview) host_.clearTreePreview();
        // The results are cleared only if the catalogue itself was removed; the tree preview goes
        // after every accepted deletion.
        if (d.catalogueRemoved() && host_.clearResults) host_.clearResults();
        // An accepted deletion can still carry a problem text, so this is a warning and the
        // refresh below goes ahead.
        if (!d.problem().empty())
            showNotice(host_.parent, Notice{NoticeKind::Warning, d.windowTitle(), qtext(d.problem())});
    }
    closeDialog();
    if (deleted && host_.databaseListsChanged) host_.databaseListsChanged();
}

void TolvikDialogs::BitBtnExportDBClick() {
    if (!openDialog(DatabaseDialog::Export, -1)) return;
    TExportDBMain& d = exportDialog();
    // Given at every opening because the dialog outlives it and the list may have changed since
    // the last export.
    d.setIndexRows(host_.state.indexList);
    d.FormShow();
    d.exec();
    closeDialog();
}

void TolvikDialogs::BitBtnImportDBClick() {
    if (!openDialog(DatabaseDialog::Import, -1)) return;
    TImporDBMain& d = importDialog();
    d.FormShow();
    d.exec();
    closeDialog();
    if (d.imported() && host_.databaseListsChanged) host_.databaseListsChanged();
}

void TolvikDialogs::BitBtnChangePathClick() {
    // A missing hook counts like a count of zero: the click does nothing and shows no notice.
    if (!host_.resultRowCount || host_.resultRowCount() <= 0) return;
    if (!host_.selectedResultCount || host_.selectedResultCount() <= 0) return;
    TChangePathMain& d = changePathDialog();
    d.rewriteSelected = host_.rewriteSelectedResultFolders;
    d.exec();
}

void TolvikDialogs::StaticTextSetupClick() {
    if (!openDialog(DatabaseDialog::Settings, -1)) return;
    // Written before the dialog appears, and thus before any change made in it.
    if (host_.writeSettings) host_.writeSettings();
    TSetupMain& d = setupDialog();
    d.showCurrentPath();
    d.exec();
}

void TolvikDialogs::StaticTextAboutClick(const QString& mainWindowTitle) {
    TAboutMain& d = aboutDialog();
    d.FormShow(mainWindowTitle);
    d.exec();
}

}  // namespace tolvik
