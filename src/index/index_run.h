// The index run: re-indexes the chosen databases one after the other, each walk on a cursor of its own
// (on a worker thread when the owner gives a launcher), and records each outcome in its row and saves
// the catalogue after every database on the owner's thread. Stop, timers and notices as the Index
// button has always had them; the caller only reads controls and shows what is reported.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/semaphore.h"
#include "index/walk_database.h"
#include "store/state.h"
#include "texts/caption_keys.h"

namespace tolvik {

// Status code (and caption) of a database whose files could not be written; its old files are kept.
inline constexpr std::string_view kStatusWriteError = status::kWriteError;
inline constexpr std::string_view kCaptionWriteError = caption::kWriteError;
// Status code of a database whose walk was stopped and which kept its previous files ("Stopped").
inline constexpr std::string_view kStatusStopped = status::kStopped;

// Sets an index-list row's status code and the text that follows from it in the current language.
void setIndexRowStatus(const Captions& captions, DatabaseEntry& entry, std::string_view code);

// What a press of the Index button did, for the caller to show.
enum class IndexPress {
    Ran,            // a run was started here; it has ended unless running() (the finished handler tells when)
    Stopped,        // this press asked the run in progress to stop; it ends at the walk's next look
    NothingTicked,  // a hand start with no database chosen: nothing happened
    StopSearchNotice,       // a search is active: show "Please, Stop Search"
    StopIndexNotice,        // the semaphore file exists without a run of ours: show "Please, Stop Index"
    DatabaseFolderMissing,  // the databases folder is gone: the caller falls back to the default one
    SemaphoreFailed,        // the semaphore file could not be created: no run (problems() says why)
};

// How one visited database ended.
// Stopped: the run was stopped during this database's walk and the run keeps old files on a stop
// (setStopKeepsOldFiles): its previous files, counts and schedule are kept, its status is "Stopped".
// EmptyRefused: a run started by hand found nothing in a database that had entries, and emptying it was not
// confirmed (setConfirmEmpty): kept as a stopped one is. PathNotFound: an include folder is missing or not
// on the database's volume (the message then says "not connected: FOLDER"), or its disk went away.
enum class DatabaseOutcome { Completed, PathNotFound, WriteError, Stopped, EmptyRefused };

struct VisitedDatabase {
    int row = -1;
    std::string realName;
    DatabaseOutcome outcome = DatabaseOutcome::Completed;
    bool stopped = false;      // the run was stopped while this database was walked
    std::string message;       // why the files could not be written, or which disk went away during the walk
    std::string notConnected;  // PathNotFound: the include folder missing or not on the database's volume
    FingerprintReport fingerprints;  // what taking fingerprints of its files did
    ArchiveReport archives;          // what listing the members of its archives did
    DatabaseEntry entry;  // the row as recorded (it may have been deleted meanwhile by another process)
};

// The texts of the four status panels of the Index tab (the item path is shown shortened by the caller).
struct IndexPanels {
    std::string indexed, file, time, database;
};

// What one database's walk reports back to the run's owner.
struct WalkOutcome {
    Status status;
    bool kept = false;          // a stopped walk kept the previous files
    bool stopped = false;       // the run was stopped while this database was walked
    bool diskLeft = false;      // the disk went away during the walk: the previous files were kept
    bool emptyRefused = false;  // the walk found nothing and emptying the database was not confirmed
    std::string notConnected;   // the include folder not on its volume (diskLeft is set too)
    int64_t items = 0;
    FingerprintReport fingerprints;
    ArchiveReport archives;
};

class IndexRun {
  public:
    explicit IndexRun(TolvikState& state) : s_(state) { resetPanels(); }

    // Where a database's walk runs: `walk` may run on any thread (it touches only a cursor of its own and
    // the progress snapshot) and stops at the token it is given, one of `stop`, the run's stop (a worker
    // that stops its job requests it there); `done` must then be called on the owner's thread with its
    // outcome. No launcher: the walk runs inline, and press() returns when the whole run has ended.
    using Launcher = std::function<void(std::function<WalkOutcome(std::stop_token)> walk,
                                        std::stop_source stop, std::function<void(WalkOutcome)> done)>;
    void setLauncher(Launcher launcher) { launcher_ = std::move(launcher); }
    // Called on the owner's thread when a run has ended (finished, stopped or failed), after the
    // closing save; visited() and problems() then hold what it did.
    void setFinishedHandler(std::function<void()> handler) { finished_ = std::move(handler); }

    // Asks the run to stop (a press of Index while it works does the same). The walk in progress ends
    // at its next look, the run before the next database.
    void requestStop() { stop_.request_stop(); }
    bool stopRequested() const { return stop_.stop_requested(); }
    // The run's stop from now on, instead of a fresh one for each run (the command line hands over the one
    // its Ctrl-C and SIGTERM request): a press while the run works requests it too.
    void setStopSource(std::stop_source source) {
        stop_ = std::move(source);
        stopGiven_ = true;
    }
    // What the walk publishes; read by the timer (any thread may read it).
    const IndexProgress& progress() const { return progress_; }

    // BitBtnIndexDBClick: starts a run, or asks the one in progress to stop.
    // A hand start visits the ticked rows, or the rows given by chooseRows(); a start with vScheduled
    // set visits the rows whose due mark is "True".
    IndexPress press();

    // Rows a hand start visits instead of the ticked ones (the command line names databases without
    // changing their ticks). Empty: the ticked rows.
    void chooseRows(std::vector<int> rows) { chosenRows_ = std::move(rows); }

    // The command line's mode: a stop during a database's walk drops what was written so far, so an
    // interrupted run never shrinks a database. The window's Stop button keeps the walked part (off).
    void setStopKeepsOldFiles(bool keep) { stopKeepsOldFiles_ = keep; }

    // The command line's mode: each save after a database takes the ticks from the files as they are
    // then (ticks other commands set during the run stay). The window's own ticks are the master (off).
    void setTicksFromFiles(bool fromFiles) { ticksFromFiles_ = fromFiles; }

    // How each database's walk reads folders (index/walker.h); default: all processors. The walk's stop
    // token is the run's, whatever these hold.
    void setWalkOptions(WalkOptions options) { walkOptions_ = std::move(options); }

    // Asked, on the walk's thread, when a run started by hand found nothing in a database (named by its
    // title) whose files have entries: true lets the empty files replace them. None: never (the database
    // keeps its files, DatabaseOutcome::EmptyRefused). A scheduled or on-connect run never asks: such a
    // database counts as not connected. The function must be safe to call from another thread.
    // `stop` is the run's: a stop asked for while the question waits ends the wait (answer: no).
    using ConfirmEmpty = std::function<bool(const std::string& title, std::stop_token stop)>;
    void setConfirmEmpty(ConfirmEmpty confirm) { confirmEmpty_ = std::move(confirm); }
    // The bound of each database's history of runs in bytes (the settings' value); <= 0 keeps none.
    void setHistoryBytes(int64_t bytes) { historyBytes_ = bytes; }

    // RealNames of the databases that keep fingerprints of their files' contents (the settings' list).
    void setFingerprintNames(std::vector<std::string> names) { fingerprintNames_ = std::move(names); }
    // RealNames of the databases that list the members of their archives, and the read budget of one
    // compressed archive stream in bytes (the settings' values).
    void setArchiveNames(std::vector<std::string> names) { archiveNames_ = std::move(names); }
    void setArchiveReadBudget(int64_t bytes) { archiveReadBudget_ = bytes; }

    // TimerScheduledTimer: marks the due rows and, when one is due, starts a scheduled run and
    // returns what that press did; nothing (no value) when no run was started. A start that was
    // refused (a notice) leaves vScheduled cleared, so a later hand start stays a hand start.
    std::optional<IndexPress> scheduledTick(int64_t nowLocal);

    // TimerIndexTimer's rules, every 250 ms while a run is active: alternately lights the indicator and
    // sets the running row's status to "Working ..." (status::kWorking) or "Scheduled ..."
    // (status::kScheduledWorking), and refreshes the panels from the counters.
    void TimerIndexTimer();

    bool running() const { return s_.vHiloIndexStart; }
    bool indexTimerEnabled() const { return s_.vHiloIndexStart; }
    bool scheduleTimerEnabled() const { return !s_.vHiloIndexStart; }
    bool indicatorLit() const { return indicatorLit_; }
    const IndexPanels& panels() const { return panels_; }
    int64_t elapsedMillis() const;

    // The databases visited by the last run, in order, and what failed outside them (the semaphore
    // file, catalogue saves), as readable lines.
    const std::vector<VisitedDatabase>& visited() const { return visited_; }
    const std::vector<std::string>& problems() const { return problems_; }

  private:
    bool rowChosen(int row) const;
    void advance();  // visits the next chosen rows until a walk is launched or the run ends
    std::string prepareOne(int row, WalkRequest& request);  // the include folder missing, if any
    void launchWalk(int row, WalkRequest request);
    void walkDone(const std::string& realName, int row, WalkOutcome outcome);
    void recordOne(VisitedDatabase v);
    void closing();
    void saveCatalogue(const DatabaseEntry* recorded = nullptr, bool filesReplaced = false);
    void resetPanels();

    TolvikState& s_;
    std::vector<int> chosenRows_;
    std::vector<std::string> chosenNames_;  // RealNames of chosenRows_, fixed when the run starts
    bool stopKeepsOldFiles_ = false;
    bool ticksFromFiles_ = false;
    WalkOptions walkOptions_;
    ConfirmEmpty confirmEmpty_;
    int64_t historyBytes_ = kDefaultHistoryBytes;
    std::vector<std::string> fingerprintNames_;
    std::vector<std::string> archiveNames_;
    int64_t archiveReadBudget_ = kDefaultArchiveReadBudget;
    IndexSemaphore semaphore_;
    Launcher launcher_;
    std::function<void()> finished_;
    std::stop_source stop_;
    bool stopGiven_ = false;  // stop_ came from setStopSource: a run does not renew it
    IndexProgress progress_;
    std::vector<std::string> order_;  // RealNames of the rows as they stood at the start
    size_t next_ = 0;                 // next position in order_
    bool walking_ = false;            // a walk was launched and has not reported back
    bool launching_ = false;          // inside the launcher (an inline walk reports back there)
    std::vector<VisitedDatabase> visited_;
    std::vector<std::string> problems_;
    IndexPanels panels_;
    bool indicatorLit_ = false;
};

}  // namespace tolvik
