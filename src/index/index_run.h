// The index run: re-indexes the chosen databases one after the other on the caller's thread, records
// each outcome in its row and saves the catalogue after every database. Stop, timers and notices as
// the Index button has always had them; the caller only reads controls and shows what is reported.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/semaphore.h"
#include "core/state.h"
#include "index/walk_database.h"
#include "texts/caption_keys.h"

namespace tolvik {

// Status code (and caption) of a database whose files could not be written; its old files are kept.
inline constexpr std::string_view kStatusWriteError = status::kWriteError;
inline constexpr std::string_view kCaptionWriteError = caption::kWriteError;
// Status code of a database whose walk was stopped and which kept its previous files ("Stopped").
inline constexpr std::string_view kStatusStopped = status::kStopped;

// Sets an index-list row's status code and the text that follows from it in the current language.
void setIndexRowStatus(const TolvikState& state, DatabaseEntry& entry, std::string_view code);

// What a press of the Index button did, for the caller to show.
enum class IndexPress {
    Ran,                    // a run was started here and has ended (finished or stopped)
    Stopped,                // this press stopped the run in progress (it was pumped inside the run)
    Rearmed,                // a start while a stopped run was still closing its files: flags re-armed only
    NothingTicked,          // a hand start with no database chosen: nothing happened
    StopSearchNotice,       // a search is active: show "Please, Stop Search"
    StopIndexNotice,        // the semaphore file exists without a run of ours: show "Please, Stop Index"
    DatabaseFolderMissing,  // the databases folder is gone: the caller falls back to the default one
    SemaphoreFailed,        // the semaphore file could not be created: no run (problems() says why)
};

// How one visited database ended.
// Stopped: the run was stopped during this database's walk and the run keeps old files on a stop
// (setStopKeepsOldFiles): its previous files, counts and schedule are kept, its status is "Stopped".
enum class DatabaseOutcome { Completed, PathNotFound, WriteError, Stopped };

struct VisitedDatabase {
    int row = -1;
    std::string realName;
    DatabaseOutcome outcome = DatabaseOutcome::Completed;
    bool stopped = false;  // the run was stopped while this database was walked
    std::string message;   // why the files could not be written
    DatabaseEntry entry;   // the row as recorded (it may have been deleted meanwhile by another process)
};

// The texts of the four status panels of the Index tab (the item path is shown shortened by the caller).
struct IndexPanels {
    std::string indexed, file, time, database;
};

class IndexRun {
  public:
    explicit IndexRun(TolvikState& state) : s_(state) { resetPanels(); }

    // BitBtnIndexDBClick: starts a run, or stops the one in progress when pressed (pumped) inside it.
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

    // How each database's walk reads folders and learns of a stop (index/walker.h); default: all processors,
    // the run flag.
    void setWalkOptions(WalkOptions options) { walkOptions_ = std::move(options); }

    // TimerScheduledTimer: marks the due rows and, when one is due, starts a scheduled run and
    // returns what that press did; nothing (no value) when no run was started. A start that was
    // refused (a notice) leaves vScheduled cleared, so a later hand start stays a hand start.
    std::optional<IndexPress> scheduledTick(int64_t nowLocal);

    // TimerIndexTimer's rules, every 250 ms while a run is active: alternately lights the indicator and
    // sets the running row's status to "Working ..." (status::kWorking) or "Scheduled ..."
    // (status::kScheduledWorking), and refreshes the panels from the counters.
    void TimerIndexTimer();

    // Readable at any pump.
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
    void indexOne(int row);  // prepareOne, walkOne, recordOne
    bool prepareOne(int row, WalkRequest& request);
    bool walkOne(int row, const WalkRequest& request, bool foldersFound, VisitedDatabase& v);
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
    IndexSemaphore semaphore_;
    std::vector<VisitedDatabase> visited_;
    std::vector<std::string> problems_;
    IndexPanels panels_;
    bool indicatorLit_ = false;
};

}  // namespace tolvik
