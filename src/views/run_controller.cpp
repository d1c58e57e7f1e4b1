/*
 * Runs searches and index walks on two separate workers and brings their results back to the
 * window's thread. A search works on a copy of the state and fills a table of its own; progress is
 * posted back while it runs, and the finished table is handed over whole at the end. Index walks
 * arrive through the launcher given to the index run, which also gets handlers for its end and for
 * the question before emptying a database. Two timers drive the index figures and the scheduled
 * runs, and idle goes out when a run ends and nothing else is busy.
 */
#include "views/run_controller.h"

#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "core/local_time.h"
#include "search/result_table.h"
#include "store/database_dialog_steps.h"
#include "texts/captions.h"
#include "views/results_model.h"
#include "views/worker_job.h"

namespace tolvik {

namespace {

// Only differences between two readings matter; the steady clock keeps them right when the system
// time is changed.
int64_t steadyMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The search's receiver on the worker: rows go into the worker's own table; the selection's statuses
// and the content file are posted to the window's thread.
class WorkerSink : public ResultSink {
  public:
    WorkerSink(TolvikState& copy, ResultTable& table, WorkerJob& job, RunController& owner,
               TolvikState& window)
        : copy_(copy), table_(table), job_(job), owner_(owner), window_(window) {}
    void add(const FoundItem& item) override { table_.add(item); }
    void rowStatusChanged(size_t row) override {
        // The row is checked twice: here against the worker's copy, and again on the window's
        // thread, where the list may have become shorter before the posted change runs.
        if (row >= copy_.searchList.size()) return;
        const SearchDbEntry& e = copy_.searchList[row].entry;
        // The code and text are captured by value because the worker may change its copy again
        // before the window's thread gets to them.
        job_.post([&window = window_, row, code = e.TypeStatus, text = e.Status] {
            if (row >= window.searchList.size()) return;
            window.editSearchRow(row, [&](SearchRow& r) {
                r.entry.TypeStatus = code;
                r.entry.Status = text;
            });
        });
    }
    void contentFile(const std::string& path) override {
        const int64_t now = steadyMillis();
        // With files at 1000, 1030 and 1060 ms, the first and third are posted and the second is
        // dropped, so a flood of small files cannot fill the window's event queue.
        if (now - lastContentPost_ < 50) return;
        lastContentPost_ = now;
        job_.post(
            [owner = &owner_, p = QString::fromStdString(path)] { Q_EMIT owner->contentFileChanged(p); });
    }
    void finished(const SearchSummary& summary) override { table_.finished(summary); }

  private:
    TolvikState& copy_;
    ResultTable& table_;
    WorkerJob& job_;
    RunController& owner_;
    TolvikState& window_;
    int64_t lastContentPost_ = 0;
};

}  // namespace

RunController::RunController(TolvikState& state, IndexRun& run, QObject* parent)
    : QObject(parent),
      state_(state),
      run_(run),
      indexWorker_(new WorkerJob(this)),
      searchWorker_(new WorkerJob(this)),
      indexTimer_(new QTimer(this)),
      scheduledTimer_(new QTimer(this)) {
    indexTimer_->setObjectName(QStringLiteral("TimerIndex"));
    indexTimer_->setInterval(250);
    connect(indexTimer_, &QTimer::timeout, this, &RunController::indexTimerTick);
    scheduledTimer_->setObjectName(QStringLiteral("TimerScheduled"));
    scheduledTimer_->setInterval(5000);
    connect(scheduledTimer_, &QTimer::timeout, this, &RunController::scheduledTimerTick);
    // Runs from the start; syncTimers or setScheduleTimer stops it when no schedule needs it.
    scheduledTimer_->start();
    run_.setLauncher([this](std::function<WalkOutcome(std::stop_token)> walk, std::stop_source stop,
                            std::function<void(WalkOutcome)> done) {
        // Shared by the two functions below: the walk fills it on the worker, then the closing
        // function moves it out for the run.
        auto outcome = std::make_shared<WalkOutcome>();
        indexWorker_->start(
            std::move(stop),
            [walk = std::move(walk), outcome](std::stop_token token) { *outcome = walk(token); },
            [done = std::move(done), outcome] { done(std::move(*outcome)); });
    });
    run_.setFinishedHandler([this] {
        Q_EMIT indexFinished();
        if (!busy()) Q_EMIT idle();
    });
    run_.setConfirmEmpty([this](const std::string& title, std::stop_token stop) {
        return confirmEmptyFromWorker(title, stop);
    });
}

bool RunController::confirmEmptyFromWorker(const std::string& title, std::stop_token stop) {
    // The question goes to the window's thread through the worker's own hand-over; the walk waits for the
    // answer or for a stop, whichever comes first. An answer that comes after a stop counts for nothing.
    struct Question {
        std::mutex lock;
        std::condition_variable_any answered;
        std::optional<bool> answer;
    };
    // Shared ownership matters: after a stop the walk leaves this method while the posted question
    // may still be queued and needs the lock and the answer.
    auto q = std::make_shared<Question>();
    indexWorker_->post([this, q, title = QString::fromStdString(title)] {
        {
            std::lock_guard lock(q->lock);
            if (q->answer) return;  // the walk stopped waiting
        }
        // Asked with the lock released. Held, it would keep the walk from waking on a stop for as
        // long as the question stays open. With no question set, the answer is no.
        const bool yes = emptyQuestion_ && emptyQuestion_(title);
        {
            std::lock_guard lock(q->lock);
            // The first answer stands: if a stop has already recorded no, a later yes is dropped.
            if (!q->answer) q->answer = yes;
        }
        q->answered.notify_all();
    });
    std::unique_lock lock(q->lock);
    q->answered.wait(lock, stop, [&q] { return q->answer.has_value(); });
    // Reached without an answer only after a stop. Recording no also tells a question still in the
    // queue not to ask at all.
    if (!q->answer) q->answer = false;
    return *q->answer;
}

RunController::~RunController() {
    // The handlers capture this object, so they are taken out of the run before anything here is
    // torn down.
    run_.setFinishedHandler({});
    run_.setConfirmEmpty({});
    run_.setLauncher({});
    stopAll();
    delete indexWorker_;  // waits for the walk, which uses the run's progress
    // Both workers are children of this object, but leaving them to QObject's own clean-up would
    // end them only after this class's other members were gone.
    delete searchWorker_;
    indexWorker_ = searchWorker_ = nullptr;
}

void RunController::startSearch(const SearchOptions& options, ResultsModel& results) {
    startSearchJob([options](TolvikState& copy, ResultSink& sink,
                             std::stop_token stop) { return runSearch(copy, options, sink, stop); },
                   results);
}

void RunController::startFindCopies(const CopyTarget& target, ResultsModel& results) {
    startSearchJob([target](TolvikState& copy, ResultSink& sink,
                            std::stop_token stop) { return runFindCopies(copy, target, sink, stop); },
                   results);
}

// Common path of both kinds of search. Everything but the job itself runs on the window's thread.
// The results model is held by reference until the closing function has run, so it must outlive
// the search. A call while a search is running is ignored and emits nothing.
void RunController::startSearchJob(SearchJob job, ResultsModel& results) {
    if (searchWorker_->busy()) return;
    // The job works on this copy, so the window can go on changing its own state without locks.
    std::shared_ptr<TolvikState> copy = state_.workerCopy();
    auto table = std::make_shared<std::unique_ptr<ResultTable>>(results.newRunTable());
    auto summary = std::make_shared<SearchSummary>();
    state_.vHiloSearchStart = true;
    results.startRun();
    Q_EMIT searchStarted();
    searchWorker_->start(
        [this, copy, table, summary, job = std::move(job)](std::stop_token stop) {
            WorkerSink sink(*copy, **table, *searchWorker_, *this, state_);
            *summary = job(*copy, sink, stop);
        },
        [this, copy, table, summary, &results] {
            // The table is the worker's no more: it goes to the list whole.
            results.takeRows(std::move(*table));
            // Cleared before searchFinished, so receivers of that signal already see the search as
            // over.
            state_.vHiloSearchStart = false;
            Q_EMIT searchFinished(*summary);
            if (!busy()) Q_EMIT idle();
        });
}

void RunController::stopSearch() { searchWorker_->requestStop(); }

bool RunController::searchRunning() const { return searchWorker_->busy(); }

void RunController::stopAll() {
    if (state_.vHiloIndexStart) run_.requestStop();
    searchWorker_->requestStop();
}

bool RunController::busy() const {
    return searchWorker_->busy() || indexWorker_->busy() || state_.vHiloIndexStart;
}

IndexPress RunController::pressIndex() { return run_.press(); }

void RunController::syncTimers() {
    const bool indexing = state_.vHiloIndexStart;
    // Starting an active QTimer begins its interval again, so the check keeps repeated calls from
    // putting off the next tick.
    if (indexing && !indexTimer_->isActive()) indexTimer_->start();
    if (!indexing && indexTimer_->isActive()) indexTimer_->stop();
    setScheduleTimer(scheduleTimerRuns(state_));
}

void RunController::setScheduleTimer(bool on) {
    if (!on && scheduledTimer_->isActive()) scheduledTimer_->stop();
    if (on && !scheduledTimer_->isActive()) scheduledTimer_->start();
}

void RunController::indexTimerTick() {
    // A tick that comes when no index run works updates nothing and emits no indexTicked.
    if (!state_.vHiloIndexStart) return;
    run_.TimerIndexTimer();
    Q_EMIT indexTicked();
}

void RunController::scheduledTimerTick() {
    // Databases whose disk was connected go first, the due ones with them in one run.
    std::optional<IndexPress> press = scheduledFirst_ ? scheduledFirst_(nowLocalSeconds()) : std::nullopt;
    if (!press) press = run_.scheduledTick(nowLocalSeconds());
    // Another program's run holds the semaphore file: a tick nobody asked for shows no notice; the due
    // databases keep their mark and the next tick tries again.
    if (press == IndexPress::StopIndexNotice || press == IndexPress::StopSearchNotice) return;
    // An empty press equals neither notice above, so it gets here and ends the tick without a
    // signal.
    if (press) Q_EMIT scheduledPress(*press);
}

}  // namespace tolvik
