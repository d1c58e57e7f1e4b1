// Search as you type in the window: each change of the query box's text searches the ticked databases
// in memory on a worker; the newest text wins (older searches are stopped, their rows never shown).
#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "search/typeahead.h"

class QComboBox;
class QLabel;

namespace tolvik {

class DatabaseListModel;
class ResultsModel;
class RunController;
struct Settings;

// The window's controls the type-ahead search reads and writes.
struct TypeaheadControls {
    QComboBox* query = nullptr;
    // The options as the Search press reads them, without its notices and changing no control; false
    // when a size box would be refused. While the content filter is ticked only Enter searches.
    std::function<bool(SearchOptions&)> readOptions;
    // Calls the given function whenever the mode or a filter in force changes, for as long as the given
    // object lives (set up once).
    std::function<void(QObject*, std::function<void()>)> watchOptions;
    QLabel* found = nullptr;
    QLabel* selected = nullptr;
    QLabel* sizeTotal = nullptr;
    QLabel* time = nullptr;
    QLabel* progress = nullptr;
};

class TypeaheadController : public QObject {
    Q_OBJECT
  public:
    // Listens to the query box's text, the selection list's ticks and the window's runs. On the
    // window's thread; `settings.searchAsYouType` is read at each change.
    TypeaheadController(TolvikState& state, const Settings& settings, RunController& runs,
                        ResultsModel& results, DatabaseListModel& selection,
                        const TypeaheadControls& controls, QObject* parent = nullptr);
    // Stops the worker's job and waits for it.
    ~TypeaheadController() override;

    // The window has started: the ticked databases are loaded on the worker (when the setting is on).
    void windowStarted();
    // The query box's text changed: a search for it replaces any older one.
    void textChanged();

    // True while a job is queued, running or its end not yet shown.
    bool busy() const;
    // Searches whose rows reached the list; jobs that read database files.
    int64_t shownSearches() const { return shown_; }
    int64_t loads() const;
    // The longest hand-over of a search's rows to the list and panels on the window's thread, in
    // microseconds (the list's own relayout included, painting not), since the last call.
    int64_t takeLongestHandOverUs() { return std::exchange(longestHandOverUs_, 0); }
    // Memory the loaded databases hold (entries and path tables); any thread.
    size_t loadedBytes() const { return catalogue_.bytes(); }
    size_t loadedDatabases() const { return catalogue_.databases(); }

    // For tests: runs on the worker before each search (after the databases are at hand, `searched`
    // false) and after it (before its end goes to the window, `searched` true).
    using WorkerHook = std::function<void(const SearchOptions&, bool searched, std::stop_token)>;
    void setWorkerHook(WorkerHook hook);
    // For tests: runs on the worker before each job takes its databases (it may throw std::bad_alloc as a
    // failed load would); and the memory room a load must fit in (the process's own by default).
    void setLoadHook(std::function<void()> hook);
    void setMemoryRoom(std::function<MemoryRoom()> room);

    // True once search as you type has turned itself off for want of memory (until the window closes).
    bool offForMemory() const { return offShown_; }

  Q_SIGNALS:
    // A search's rows are in the list and its figures in the panels (or an emptied box emptied both).
    void resultsShown();
    // Search as you type has turned itself off: its databases did not fit in the memory, or an
    // allocation failed. Enter still searches the files.
    void turnedOff();
    // The databases whose files the last load could not read (titles, in list order; empty when all
    // were read). Their rows have the status "06".
    void unreadableChanged(const QStringList& titles);

  private:
    struct Job {
        uint64_t generation = 0;
        bool search = false;  // false: only load (and drop) databases
        SearchOptions options;
        std::vector<TypeaheadSource> sources;
        std::string folder;
        std::shared_ptr<const Captions> captions;
        bool lookAtAll = false;  // compare every loaded database with its files, not only those noticed
    };
    struct Done {
        uint64_t generation = 0;
        TypeaheadOutcome outcome;
        bool read = false;                        // the databases were taken (not stopped first)
        std::vector<TypeaheadSource> sources;     // those asked for
        std::vector<TypeaheadSource> unreadable;  // those whose files could not be read
        bool outOfMemory = false;                 // too large to load, or an allocation failed
    };

    bool enabled() const;
    void queue(Job job);
    void preload();
    void selectionChanged();
    void checkSelection();
    void enterSearchStarted();
    void enterSearchFinished();
    void work(std::stop_token stop);
    Q_INVOKABLE void drain();
    void show(TypeaheadOutcome& outcome);
    void showRead(const Done& d);
    QString cap(const char* key) const;

    TolvikState& state_;
    const Settings& settings_;
    ResultsModel& results_;
    TypeaheadControls c_;

    // Window thread only.
    uint64_t generation_ = 0;               // of the newest search asked for; an older one's end is dropped
    bool deferred_ = false;                 // the text changed while an Enter search ran
    std::vector<std::string> sourcesSeen_;  // the ticked databases last loaded for
    int64_t shown_ = 0;
    int64_t longestHandOverUs_ = 0;
    bool mayHoldLoaded_ = false;         // a load was asked for since the last drop
    bool offShown_ = false;              // turned off for want of memory, and told
    bool selectionCheckQueued_ = false;  // the selection's changes are looked at when the window is idle
    bool selectionAfterSearch_ = false;  // the selection changed while an Enter search ran

    LoadedCatalogue catalogue_;
    TypeaheadSearch search_;

    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    std::optional<Job> pending_;
    bool running_ = false;
    bool runningSearch_ = false;
    std::stop_source current_;
    std::deque<Done> done_;
    int64_t loads_ = 0;
    WorkerHook hook_;
    std::function<void()> loadHook_;
    std::function<MemoryRoom()> room_ = memoryRoomNow;
    std::atomic<bool> offForMemory_{false};  // set by the worker: it takes no more jobs
    std::jthread worker_;                    // last: started when everything above is there
};

}  // namespace tolvik
