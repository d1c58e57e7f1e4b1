/*
 * Joins the main window to its dialogs in one constructor. It first fills host_ with callbacks
 * that read or change the window, then connects the window's signals to handlers. Most button
 * presses go from a signal to a method of dialogs_, and what a dialog changes comes back through
 * the callbacks of host_; history and verification open their dialogs right here. The lambdas hold
 * plain pointers to the window and its views, so they must not be called once those are gone.
 */
#include "dialogs/main_window_dialogs.h"

#include <algorithm>

#include "dialogs/dialog_texts.h"
#include "dialogs/history_dialog.h"
#include "dialogs/setup_dialog.h"
#include "dialogs/verify_dialog.h"
#include "index/index_run.h"
#include "views/database_list_view.h"
#include "views/index_panel.h"
#include "views/notices.h"
#include "views/results_model.h"
#include "views/results_view.h"
#include "views/run_controller.h"
#include "views/tolvik_main.h"
#include "views/tree_preview.h"

namespace tolvik {

// Needs a window whose index panel and results view already exist: their pointers are fetched once
// here and captured, so a view replaced later would not be noticed. dialogs_ is built from host_,
// so host_ must stay declared before it in the class.
MainWindowDialogs::MainWindowDialogs(TTolvikMain& window)
    : QObject(&window), host_(window.state(), &window), dialogs_(host_) {
    TTolvikMain* w = &window;
    IndexPanel* index = w->indexPanel();
    host_.focusedIndexRow = [index] { return index->list()->focusedSelectedRow(); };
    RunController* runs = &w->runs();
    host_.setScheduleTimer = [runs](bool on) { runs->setScheduleTimer(on); };
    // The lists follow the core's row notices; nothing more to do for them here.
    host_.clearTreePreview = [w] {
        // Fetched anew and tested at each call, since the window may have no tree preview.
        if (w->treePreview()) w->treePreview()->clear();
    };
    host_.databaseFolderGone = [w] { w->fallBackToDefaultDatabases(); };
    ResultsView* results = w->resultsView();
    host_.clearResults = [results] { results->results()->clear(); };
    host_.resultRowCount = [results] { return results->results()->rowCount(); };
    host_.selectedResultCount = [results] {
        return static_cast<int>(
            selectionTotals(results->results()->table(), results->selectionModel()->selection()).rows);
    };
    host_.rewriteSelectedResultFolders = [results](const FolderRewrite& rewrite) {
        results->results()->rewriteFolders(selectedRowsTopDown(results->selectionModel()->selection()),
                                           rewrite);
    };
    // A failed write ends here as a warning and callers do not learn of it. The setting they
    // changed stays changed in memory.
    host_.writeSettings = [w] {
        if (Status st = w->WriteIni(); !st)
            showNotice(w, Notice{NoticeKind::Warning, w->windowTitle(), qtext(st.message)});
    };
    // An empty family or a size of zero or less leaves that part of the font alone: an empty
    // family with size 9 changes only the size.
    host_.applyFont = [w](const QString& family, int size) {
        QFont f = w->font();
        if (!family.isEmpty()) f.setFamily(family);
        if (size > 0) f.setPointSize(size);
        w->setFont(f);
    };
    host_.setGridLines = [w](bool on) { w->setGridLines(on); };
    host_.setShowIcons = [w](bool on) { w->setShowIcons(on); };
    // Changes the setting in memory only; unlike the per-database setters below, it does not call
    // writeSettings.
    host_.setSearchAsYouType = [w](bool on) { w->settings().searchAsYouType = on; };
    host_.repaintResults = [results] { results->viewport()->update(); };
    host_.languageChanged = [w] { w->pushCaptions(); };
    host_.indexesOnConnect = [w](const std::string& name) {
        return tolvik::indexesOnConnect(w->settings(), name);
    };
    host_.setIndexOnConnect = [this, w](const std::string& name, bool on) {
        // An unchanged value stops here, so the settings are not written again for nothing. The
        // two setters below do the same.
        if (tolvik::indexesOnConnect(w->settings(), name) == on) return;
        tolvik::setIndexOnConnect(w->settings(), name, on);
        host_.writeSettings();
    };
    host_.listsArchives = [w](const std::string& name) { return tolvik::listsArchives(w->settings(), name); };
    host_.setListsArchives = [this, w](const std::string& name, bool on) {
        if (tolvik::listsArchives(w->settings(), name) == on) return;
        tolvik::setListsArchives(w->settings(), name, on);
        // The index run is told before the write, so it learns of the change even when the write
        // fails.
        w->indexRunSettingsChanged();
        host_.writeSettings();
    };
    host_.keepsFingerprints = [w](const std::string& name) {
        return tolvik::keepsFingerprints(w->settings(), name);
    };
    host_.setKeepsFingerprints = [this, w](const std::string& name, bool on) {
        if (tolvik::keepsFingerprints(w->settings(), name) == on) return;
        tolvik::setKeepsFingerprints(w->settings(), name, on);
        w->indexRun().setFingerprintNames(w->settings().fingerprints);  // the next run keeps them
        host_.writeSettings();
    };
    results->setChangePathHandler([this] { dialogs_.BitBtnChangePathClick(); });

    connect(index, &IndexPanel::newPressed, this, [this] { dialogs_.BitBtnNewDBClick(); });
    connect(index, &IndexPanel::editPressed, this, [this] { dialogs_.BitBtnEditDBClick(); });
    connect(index, &IndexPanel::deletePressed, this, [this] { dialogs_.BitBtnDeleteDBClick(); });
    connect(index, &IndexPanel::importPressed, this, [this] { dialogs_.BitBtnImportDBClick(); });
    connect(index, &IndexPanel::exportPressed, this, [this] { dialogs_.BitBtnExportDBClick(); });
    connect(index, &IndexPanel::historyPressed, this, [this, w, index] {
        // Only reads: the focused database even when no row is selected (the keyboard's one row).
        int row = host_.focusedIndexRow();
        if (row < 0) row = index->list()->currentIndex().row();
        // The row is -1 when the list has neither a selected nor a current row, as an invalid
        // index reports -1. The row also serves as the position in indexList, so the list view and
        // the state must keep the same order.
        if (row < 0 || row >= static_cast<int>(w->state().indexList.size())) return;
        const DatabaseEntry& e = w->state().indexList[static_cast<size_t>(row)].entry;
        HistoryRequest request;
        request.folder = w->state().vPathDB;
        request.realName = e.RealName;
        request.title = e.Name;
        HistoryDialog d(w->state().captions, std::move(request), w);
        d.exec();
    });
    connect(index, &IndexPanel::verifyPressed, this, [this, w, index] {
        int row = host_.focusedIndexRow();
        if (row < 0) row = index->list()->currentIndex().row();
        // Takes the row as the history button does, but a press during an index run does nothing,
        // while the history opens then too.
        if (row < 0 || row >= static_cast<int>(w->state().indexList.size()) || w->indexRun().running())
            return;
        const DatabaseEntry& e = w->state().indexList[static_cast<size_t>(row)].entry;
        VerifyDialog d(w->state().captions, {w->state().vPathDB, e.RealName, e.Name}, w);
        // start() has to come first, because exec() returns only once the dialog has been closed.
        d.start();
        d.exec();
    });
    connect(w, &TTolvikMain::setupPressed, this, [this, w] {
        // The dialog is kept between presses, so its controls are loaded afresh each time before
        // it opens. applySettings() also runs the check box handlers, which push the same values
        // to the window again.
        dialogs_.setupDialog().applySettings(w->settings());
        dialogs_.StaticTextSetupClick();
    });
    // The title is read at the press, not when connecting, so a title changed since then is the
    // one passed on.
    connect(w, &TTolvikMain::aboutPressed, this,
            [this, w] { dialogs_.StaticTextAboutClick(w->windowTitle()); });
}

}  // namespace tolvik
