// The window's runs on worker threads: the index run's walks and the search run each go to a worker
// of their own; their outcomes come back as signals on the window's thread, which alone changes rows.
// It owns the runs' timers: TimerIndex (every 250 ms while an index run works) and TimerScheduled.
#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "index/index_run.h"
#include "search/duplicates.h"
#include "search/search_run.h"

class QTimer;

namespace tolvik {

class ResultsModel;
class WorkerJob;

class RunController : public QObject {
    Q_OBJECT
  public:
    // `run` is the window's index run: its walks go to this controller's index worker.
    RunController(TolvikState& state, IndexRun& run, QObject* parent = nullptr);
    // Asks every run to stop and waits for the workers.
    ~RunController() override;

    // Starts a search with `options` on a copy of the state: the results list is emptied now and gets
    // the run's whole table when it ends (searchFinished). The selection's statuses are set on the
    // window's rows as the worker reports them. Sets vHiloSearchStart until the end.
    void startSearch(const SearchOptions& options, ResultsModel& results);
    // "Find Copies" of `target` in the ticked databases, run and shown as a search (same worker, same
    // statuses, same searchFinished and refusal while an index run holds the semaphore file).
    void startFindCopies(const CopyTarget& target, ResultsModel& results);
    // Asks the search to stop; searchFinished still comes (within a poll of the reading).
    void stopSearch();
    bool searchRunning() const;
    // Asks both runs to stop.
    void stopAll();
    // True while a run (or a walk) works.
    bool busy() const;

    // The Index button: starts the ticked databases' run or asks the running one to stop.
    IndexPress pressIndex();
    // TimerIndex runs while an index run works; TimerScheduled while a database has a schedule.
    void syncTimers();
    // What TimerScheduled starts before the due databases (databases whose disk was connected); its
    // press, if any, stands for the tick's.
    using ScheduledFirst = std::function<std::optional<IndexPress>(int64_t nowLocal)>;
    void setScheduledFirst(ScheduledFirst first) { scheduledFirst_ = std::move(first); }
    // Switches TimerScheduled (the database dialog's schedule changes).
    void setScheduleTimer(bool on);
    // Asked on the window's thread when a run started by hand found nothing in a database (its title) that
    // has entries; true lets its files be emptied. The walk waits for the answer; a stop ends the wait
    // (no). None: never emptied.
    using EmptyQuestion = std::function<bool(const QString& title)>;
    void setEmptyQuestion(EmptyQuestion ask) { emptyQuestion_ = std::move(ask); }
    // One tick of TimerIndex (the run's figures and indicator; then indexTicked) and of TimerScheduled
    // (starts the due databases' run; a start goes out as scheduledPress).
    void indexTimerTick();
    void scheduledTimerTick();

  Q_SIGNALS:
    // A search has been started (its list emptied); searchFinished follows.
    void searchStarted();
    void searchFinished(const tolvik::SearchSummary& summary);
    // The content filter opens a file (posted at most every 50 ms).
    void contentFileChanged(const QString& path);
    // The index run has ended (the run's finished handler).
    void indexFinished();
    // No run works any more (after searchFinished or indexFinished).
    void idle();
    // TimerIndex has updated the run's figures.
    void indexTicked();
    // TimerScheduled pressed Index for the due databases.
    void scheduledPress(tolvik::IndexPress press);

  private:
    using SearchJob = std::function<SearchSummary(TolvikState& copy, ResultSink& sink, std::stop_token stop)>;
    void startSearchJob(SearchJob job, ResultsModel& results);
    // The index run's ConfirmEmpty: runs on the walk's thread, asks on the window's.
    bool confirmEmptyFromWorker(const std::string& title, std::stop_token stop);

    TolvikState& state_;
    IndexRun& run_;
    WorkerJob* indexWorker_ = nullptr;
    WorkerJob* searchWorker_ = nullptr;
    QTimer* indexTimer_ = nullptr;
    QTimer* scheduledTimer_ = nullptr;
    ScheduledFirst scheduledFirst_;
    EmptyQuestion emptyQuestion_;
};

}  // namespace tolvik
