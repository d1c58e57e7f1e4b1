#include "views/typeahead_controller.h"

#include <sys/resource.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMetaObject>
#include <algorithm>
#include <new>

#include "core/format.h"
#include "search/query.h"
#include "search/search_run.h"
#include "store/settings.h"
#include "texts/caption_keys.h"
#include "texts/captions.h"
#include "views/database_list_models.h"
#include "views/results_model.h"
#include "views/run_controller.h"

namespace tolvik {

namespace {
constexpr int kWorkerNice = 5;
}  // namespace

TypeaheadController::TypeaheadController(TolvikState& state, const Settings& settings, RunController& runs,
                                         ResultsModel& results, DatabaseListModel& selection,
                                         const TypeaheadControls& controls, QObject* parent)
    : QObject(parent), state_(state), settings_(settings), results_(results), c_(controls) {
    worker_ = std::jthread([this](std::stop_token stop) { work(stop); });
    connect(c_.query, &QComboBox::editTextChanged, this, [this] { textChanged(); });
    // A change of mode or of a filter in force searches again, as a change of text does.
    if (c_.watchOptions) c_.watchOptions(this, [this] { textChanged(); });
    connect(&runs, &RunController::searchStarted, this, [this] { enterSearchStarted(); });
    connect(&runs, &RunController::searchFinished, this, [this] { enterSearchFinished(); });
    // An index run may have rewritten databases: they are read again before the next keystroke.
    connect(&runs, &RunController::indexFinished, this, [this] {
        if (enabled()) preload();
    });
    // Ticks reach the list as changed rows (or a reset): the loaded set follows the ticked one.
    connect(&selection, &QAbstractItemModel::dataChanged, this, [this] { selectionChanged(); });
    connect(&selection, &QAbstractItemModel::modelReset, this, [this] { selectionChanged(); });
    connect(&selection, &QAbstractItemModel::rowsRemoved, this, [this] { selectionChanged(); });
}

TypeaheadController::~TypeaheadController() {
    {
        std::lock_guard lock(mutex_);
        current_.request_stop();
        pending_.reset();
    }
    worker_.request_stop();
    worker_.join();
}

QString TypeaheadController::cap(const char* key) const {
    return QString::fromStdString(state_.captions.get(key));
}

bool TypeaheadController::enabled() const { return settings_.searchAsYouType && !offShown_; }

bool TypeaheadController::busy() const {
    std::lock_guard lock(mutex_);
    return pending_.has_value() || running_ || !done_.empty() || selectionCheckQueued_;
}

int64_t TypeaheadController::loads() const {
    std::lock_guard lock(mutex_);
    return loads_;
}

void TypeaheadController::setWorkerHook(WorkerHook hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
}

void TypeaheadController::setLoadHook(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    loadHook_ = std::move(hook);
}

void TypeaheadController::setMemoryRoom(std::function<MemoryRoom()> room) {
    std::lock_guard lock(mutex_);
    room_ = std::move(room);
}

void TypeaheadController::textChanged() {
    // Whatever follows, a search still running for an older text is of no use any more.
    ++generation_;
    {
        std::lock_guard lock(mutex_);
        if (pending_ && pending_->search) pending_.reset();
        if (running_ && runningSearch_) current_.request_stop();
    }
    if (!enabled()) {  // the loaded databases go; a tick or an index run's end loads them again
        sourcesSeen_.clear();
        if (mayHoldLoaded_) queue({generation_, false, {}, {}, state_.vPathDB, nullptr});
        return;
    }
    // The prompt the window writes into the box (at start and on a language change) is no query.
    if (c_.query->currentText() == cap("vCap0060")) return;
    SearchOptions o;
    if (!c_.readOptions(o) || o.contentFilter) return;
    if (state_.vHiloSearchStart) {  // an Enter search runs: this text is searched when it has ended
        deferred_ = true;
        return;
    }
    if (trimQueryText(o.query).empty()) {
        results_.clear();
        c_.found->setText(cap("vCap0600"));
        c_.selected->setText(cap("vCap0610"));
        c_.sizeTotal->setText(cap("vCap0620"));
        c_.time->setText(cap("vCap0630"));
        Q_EMIT resultsShown();
        return;
    }
    if (typeaheadBlocked(state_, state_)) return;  // an index run works: no search, and no notice either
    queue({generation_, true, std::move(o), typeaheadSources(state_, state_), state_.vPathDB,
           std::make_shared<const Captions>(state_.captions)});
}

void TypeaheadController::windowStarted() {
    if (!enabled()) return;
    sourcesSeen_.clear();
    for (const TypeaheadSource& s : typeaheadSources(state_, state_)) sourcesSeen_.push_back(s.realName);
    preload();
}

void TypeaheadController::preload() {
    Job job{generation_, false, {}, typeaheadSources(state_, state_), state_.vPathDB, nullptr};
    job.lookAtAll = true;
    queue(std::move(job));
}

void TypeaheadController::selectionChanged() {
    // A search reports each database's status as a changed row: thousands of them in a row are looked at
    // once, after the window has taken them all in.
    if (state_.vHiloSearchStart) {  // every database's status changes: looked at when the search ends
        selectionAfterSearch_ = true;
        return;
    }
    if (selectionCheckQueued_) return;
    selectionCheckQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            selectionCheckQueued_ = false;
            checkSelection();
        },
        Qt::QueuedConnection);
}

void TypeaheadController::checkSelection() {
    if (typeaheadSourcesAre(state_, state_, sourcesSeen_)) return;  // a status or another column changed
    std::vector<std::string> names;
    for (const TypeaheadSource& s : typeaheadSources(state_, state_)) names.push_back(s.realName);
    if (names == sourcesSeen_) return;  // a status or another column changed
    sourcesSeen_ = std::move(names);
    if (enabled()) preload();
}

void TypeaheadController::enterSearchStarted() {
    ++generation_;  // the Enter search's rows are the newest now
    deferred_ = false;
    std::lock_guard lock(mutex_);
    if (pending_ && pending_->search) pending_->search = false;  // still load what it would have
    if (running_ && runningSearch_) current_.request_stop();
}

void TypeaheadController::enterSearchFinished() {
    if (std::exchange(selectionAfterSearch_, false)) selectionChanged();
    if (!deferred_) return;
    deferred_ = false;
    textChanged();
}

void TypeaheadController::queue(Job job) {
    mayHoldLoaded_ = !job.sources.empty();
    {
        std::lock_guard lock(mutex_);
        if (!job.search && pending_ && pending_->search) {
            pending_->sources = std::move(job.sources);  // the queued search loads them anyway
            pending_->lookAtAll = pending_->lookAtAll || job.lookAtAll;
        } else {
            job.lookAtAll = job.lookAtAll || (pending_ && pending_->lookAtAll);
            // A load in progress goes on (a search would have to read the same files again).
            if (job.search && running_ && runningSearch_) current_.request_stop();
            pending_ = std::move(job);
        }
    }
    wake_.notify_one();
}

void TypeaheadController::work(std::stop_token stop) {
    // Below the window's thread, which must answer at once while both processors scan: the nice value
    // is the thread's own on Linux, and the search's helper threads take it from this one.
    ::setpriority(PRIO_PROCESS, 0, kWorkerNice);
    for (;;) {
        Job job;
        std::stop_token token;
        WorkerHook hook;
        std::function<void()> loadHook;
        std::function<MemoryRoom()> room;
        {
            std::unique_lock lock(mutex_);
            if (!wake_.wait(lock, stop, [this] { return pending_.has_value(); })) return;
            job = std::move(*pending_);
            pending_.reset();
            current_ = std::stop_source();
            token = current_.get_token();
            running_ = true;
            runningSearch_ = job.search;
            hook = hook_;
            loadHook = loadHook_;
            room = room_;
        }
        Done done;
        done.generation = job.generation;
        done.outcome.end = TypeaheadEnd::Stopped;
        int loads = 0;
        // Off for want of memory: no job loads or searches any more.
        if (!offForMemory_) {
            // The edge of the worker: a failed allocation, in a load or a search, turns type-ahead off
            // and gives back what it held; the window goes on, and Enter still searches the files.
            bool outOfMemory = false;
            try {
                if (loadHook) loadHook();
                LoadedCatalogue::Acquired acquired =
                    catalogue_.acquire(job.folder, job.sources, token, job.lookAtAll, room);
                loads = acquired.loads;
                outOfMemory = acquired.tooLarge;
                if (!outOfMemory) {
                    done.read = !acquired.stopped;
                    done.sources = job.sources;
                    done.unreadable = std::move(acquired.unreadable);
                }
                if (!outOfMemory && job.search && !acquired.stopped) {
                    if (hook) hook(job.options, false, token);
                    done.outcome = search_.run(job.options, acquired.databases, *job.captions, token);
                    if (hook) hook(job.options, true, token);
                }
            } catch (const std::bad_alloc&) {
                outOfMemory = true;
            }
            if (outOfMemory) {
                offForMemory_ = true;
                done = Done{};
                done.generation = job.generation;
                done.outcome.end = TypeaheadEnd::Stopped;
                done.outOfMemory = true;
                catalogue_.clear();
                search_.forget();
            }
        }
        {
            std::lock_guard lock(mutex_);
            running_ = runningSearch_ = false;
            loads_ += loads;
            done_.push_back(std::move(done));
        }
        QMetaObject::invokeMethod(this, "drain", Qt::QueuedConnection);
    }
}

void TypeaheadController::drain() {
    for (;;) {
        Done d;
        {
            std::lock_guard lock(mutex_);
            if (done_.empty()) return;
            d = std::move(done_.front());
            done_.pop_front();
        }
        if (d.outOfMemory && !offShown_) {
            offShown_ = true;
            sourcesSeen_.clear();
            Q_EMIT turnedOff();
        }
        if (d.read) showRead(d);
        // Rows of an older text, or of a text typed before an Enter search started, never show.
        if (d.outcome.end == TypeaheadEnd::Finished && d.generation == generation_ &&
            !state_.vHiloSearchStart)
            show(d.outcome);
    }
}

// The rows of the databases a load could not read get the status an Enter search gives them, and those it
// read lose it (their files are back); the window names the unreadable ones. Not while an Enter search
// runs: its own statuses stand.
void TypeaheadController::showRead(const Done& d) {
    if (state_.vHiloSearchStart) return;
    QStringList titles;
    for (const TypeaheadSource& s : d.sources) {
        if (s.row >= state_.searchList.size()) continue;
        const SearchDbEntry& e = state_.searchList[s.row].entry;
        if (e.NameRealHide != s.realName) continue;  // the list changed meanwhile
        const bool unreadable = std::any_of(d.unreadable.begin(), d.unreadable.end(),
                                            [&](const TypeaheadSource& u) { return u.row == s.row; });
        if (unreadable) titles.push_back(QString::fromStdString(s.title));
        const std::string_view code = unreadable ? status::kPathNotFound : status::kQueued;
        if (unreadable == (e.TypeStatus == status::kPathNotFound)) continue;
        state_.editSearchRow(s.row, [&](SearchRow& r) {
            r.entry.TypeStatus = std::string(code);
            r.entry.Status = state_.captions.get(statusCaptionKey(code));
        });
    }
    Q_EMIT unreadableChanged(titles);
}

void TypeaheadController::show(TypeaheadOutcome& outcome) {
    QElapsedTimer handOver;
    handOver.start();
    results_.takeRows(std::move(outcome.table));
    const int64_t ms = outcome.elapsedUs / 1000;
    c_.found->setText(cap("vCap0600") + QString::fromStdString(FormatCount(outcome.found)));
    c_.selected->setText(cap("vCap0610"));
    c_.sizeTotal->setText(cap("vCap0620"));
    c_.time->setText(cap("vCap0630") + QString::fromStdString(FormatDuration(
                                           static_cast<int32_t>(std::min<int64_t>(ms, INT32_MAX)))));
    ++shown_;
    Q_EMIT resultsShown();
    longestHandOverUs_ = std::max<int64_t>(longestHandOverUs_, handOver.nsecsElapsed() / 1000);
}

}  // namespace tolvik
