// The main window's part for disks that come and go: the connection marks of its three lists, the index
// run of a database whose disk is connected, and "Find Copies" in the results list.
#include <QLabel>
#include <QTimer>
#include <algorithm>

#include "core/local_time.h"
#include "core/run_guards.h"
#include "index/schedule.h"
#include "search/duplicates.h"
#include "store/catalogue_update.h"
#include "store/database_folder.h"
#include "views/connection_marks.h"
#include "views/database_list_models.h"
#include "views/notices.h"
#include "views/results_model.h"
#include "views/results_pane.h"
#include "views/results_view.h"
#include "views/run_controller.h"
#include "views/search_panel.h"
#include "views/tolvik_main.h"

namespace tolvik {

namespace {

// While a database waits for its run (another run works, a dialog is open, another program holds the
// semaphore file), it is tried again this often, and at the end of every run.
constexpr int kConnectRetryMs = 5000;

}  // namespace

void TTolvikMain::attachConnectionMarks() {
    connectionMarks_ = new ConnectionMarks(state_, this);
    indexModel_->setConnectionMarks(connectionMarks_);
    searchModel_->setConnectionMarks(connectionMarks_);
    resultsView()->results()->setConnectionMarks(connectionMarks_);
    // New, edit, delete, import and a reload reach the index list's model; an index run's end may have
    // met a disk that left.
    connectionMarks_->follow(indexModel_);
    connect(runs_, &RunController::indexFinished, connectionMarks_,
            [this] { connectionMarks_->recheckSoon(true); });
    connect(connectionMarks_, &ConnectionMarks::diskConnected, this, &TTolvikMain::diskConnected);

    connectRetry_ = new QTimer(this);
    connectRetry_->setObjectName(QStringLiteral("TimerConnected"));
    connectRetry_->setInterval(kConnectRetryMs);
    connect(connectRetry_, &QTimer::timeout, runs_, &RunController::scheduledTimerTick);
    connect(runs_, &RunController::idle, this, [this] {
        if (!connectQueue_.empty()) QTimer::singleShot(0, runs_, &RunController::scheduledTimerTick);
    });
    runs_->setScheduledFirst([this](int64_t nowLocal) { return startConnectedDatabases(nowLocal); });

    resultsView()->setFindCopiesHandler([this](int row) { findCopiesClick(row); });
}

void TTolvikMain::diskConnected(const QStringList& realNames) {
    bool queued = false;
    for (const QString& name : realNames) {
        const std::string realName = name.toStdString();
        if (indexesOnConnect(settings_, realName)) queued = connectQueue_.insert(realName).second || queued;
    }
    if (!queued) return;
    connectRetry_->start();
    runs_->scheduledTimerTick();
}

std::optional<IndexPress> TTolvikMain::startConnectedDatabases(int64_t nowLocal) {
    // A database deleted, or no longer indexed on connection, leaves the queue.
    std::erase_if(connectQueue_, [this](const std::string& name) {
        return findRowByRealName(state_, name) < 0 || !indexesOnConnect(settings_, name);
    });
    if (connectQueue_.empty()) {
        if (connectRetry_) connectRetry_->stop();
        return std::nullopt;
    }
    // Not while another run works or a dialog edits the catalogue: the retry or the run's end comes back.
    if (state_.vHiloIndexStart || state_.vHiloSearchStart || state_.vEditDB || closed_ || closePending_)
        return std::nullopt;
    // Queued as a due scheduled database is: the due ones get their mark, the connected ones theirs, and
    // one scheduled run visits them all.
    markDueDatabases(state_, nowLocal);
    for (IndexRow& row : state_.indexList)
        if (connectQueue_.count(row.entry.RealName)) row.entry.ScheduledRun = "True";
    state_.vScheduled = true;
    const IndexPress press = indexRun_->press();
    if (press != IndexPress::Ran) {
        state_.vScheduled = false;
        // Another program's run holds the semaphore file: no notice for a run nobody asked for; tried again.
        return press == IndexPress::DatabaseFolderMissing ? std::optional<IndexPress>(press) : std::nullopt;
    }
    connectQueue_.clear();
    connectRetry_->stop();
    return press;
}

void TTolvikMain::findCopiesClick(int row) {
    ResultsModel& results = *resultsView()->results();
    const ResultTable& table = results.table();
    if (row < 0 || row >= results.rowCount() || table.kind(static_cast<size_t>(row)) != 'a') return;
    if (runs_->searchRunning()) return;  // the Search button stops the run first
    if (!databaseFolderPresent(state_)) {
        fallBackToDefaultDatabases();
        return;
    }
    if (indexRunActive(state_)) {  // a stale semaphore file (its run died) is removed
        showStopIndexNotice();
        return;
    }
    const bool anyTicked = std::any_of(state_.searchList.begin(), state_.searchList.end(),
                                       [](const SearchRow& r) { return r.ticked; });
    if (!anyTicked) return;
    // Taken before the run empties the list.
    CopyTarget target;
    target.name.assign(table.name(static_cast<size_t>(row)));
    target.size = table.sizeBytes(static_cast<size_t>(row));
    target.time = table.modifiedSeconds(static_cast<size_t>(row));
    target.realName.assign(table.databaseName(static_cast<size_t>(row)));
    target.folder.assign(table.folder(static_cast<size_t>(row)));
    searchPanel_->results()->showIdle(state_.captions, false);
    runs_->startFindCopies(target, results);
    syncRunControls();
}

}  // namespace tolvik
