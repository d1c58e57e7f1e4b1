// Search as you type over databases held in memory: the rows, in the order, that the search run gives
// for the same query, mode, date and size options (no content filter), as a ResultTable. A query whose
// hits can only lie among the last finished search's looks at those alone; scans use both processors.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/memory_room.h"
#include "search/folder_changes.h"
#include "search/loaded_database.h"
#include "search/query.h"
#include "search/result_table.h"
#include "search/search_run.h"
#include "store/state.h"

namespace tolvik {

// A database of the search selection as type-ahead searches it.
struct TypeaheadSource {
    size_t row = 0;        // row of the search selection
    std::string realName;  // file stem of its two files
    std::string title;     // shown in the Database column
};

// The ticked rows of the search selection in list order, as the search run reads them: without the
// database being indexed and without a row whose file stem is unusable. On the window's thread.
std::vector<TypeaheadSource> typeaheadSources(const CatalogueLists& state, const WalkCursor& cursor);
// True when the file stems of typeaheadSources() are `names`, in order; nothing is copied.
bool typeaheadSourcesAre(const CatalogueLists& state, const WalkCursor& cursor,
                         const std::vector<std::string>& names);

// True when a type-ahead search must not start: an index run is active or holds the semaphore file.
// On the window's thread.
bool typeaheadBlocked(const RunFlags& flags, const ProgramPaths& paths);

struct TypeaheadDatabase {
    std::shared_ptr<const LoadedDatabase> data;
    std::string title;
};

// The loaded form of the databases that type-ahead searches, by file stem. Any thread; calls are
// serialised (a load in one makes the others wait), so keep it off the window's thread. What it does per
// database at a call is done only for databases whose files changed: the kernel's change notices of the
// databases folder name them (every database is looked at when notices cannot be had).
class LoadedCatalogue {
  public:
    struct Acquired {
        std::vector<TypeaheadDatabase> databases;  // in the order of the sources; those that could be read
        std::vector<std::string> problems;         // one line per source that could not be read
        std::vector<TypeaheadSource> unreadable;   // those sources
        int loads = 0;                             // databases read from their files by this call
        bool stopped = false;                      // the stop came first: use nothing of it
        bool tooLarge = false;  // what was to be read did not fit in the memory: nothing was read
    };

    // Gives the loaded form of every source: a database loaded before is used while its files are
    // unchanged and read again when they changed; databases not among the sources are dropped (searches
    // still running keep theirs until they end). Databases to read are read on both processors.
    // `lookAtAll`: compare every loaded database's files with those it was read from, whatever the
    // notices say (a load asked for by the window, not a keystroke). Before it reads any, the databases
    // to read must fit in half of the memory `room` gives (loadEstimate); otherwise it reads none and says
    // tooLarge. A failed allocation throws std::bad_alloc (what was loaded before stays usable).
    Acquired acquire(const std::string& databasesFolder, const std::vector<TypeaheadSource>& sources,
                     std::stop_token stop = {}, bool lookAtAll = false,
                     const std::function<MemoryRoom()>& room = memoryRoomNow);
    // The memory the loaded form of a database takes, estimated from its files: an item line holds its
    // entry's name and about 40 bytes more, a little more than the 32 an entry costs beside its name; the
    // path table holds its file's text. Zero when the files cannot be looked at.
    static int64_t loadEstimate(const std::string& databasesFolder, const std::string& realName);
    void clear();
    size_t databases() const;
    // Memory held: entries and path tables.
    size_t bytes() const;

  private:
    mutable std::mutex mutex_;
    std::string folder_;  // of the databases held
    std::unordered_map<std::string, std::shared_ptr<const LoadedDatabase>> loaded_;
    std::unordered_map<std::string, std::string> failed_;  // file stem: why it could not be read
    FolderChanges changes_;
    // What the last whole call gave and for which sources: a keystroke that finds nothing changed in the
    // folder since, over the same sources, gets it again without looking at each database.
    std::vector<std::pair<std::string, std::string>> lastSources_;  // file stem and title
    std::optional<Acquired> last_;
};

enum class TypeaheadEnd {
    Finished,  // the table holds every row
    Stopped,   // the stop was requested: no table
    Refused,   // a content filter was asked for (Enter alone searches with it): no table
};

struct TypeaheadOutcome {
    TypeaheadEnd end = TypeaheadEnd::Finished;
    // The rows in the search run's final order (stable by extension key); null unless Finished. Its
    // rows point into the databases' loaded form, which the table keeps alive.
    std::unique_ptr<ResultTable> table;
    bool narrowed = false;  // only the last finished search's hits were looked at
    int64_t found = 0;
    int64_t examined = 0;  // entries tested
    int64_t elapsedUs = 0;
};

// One type-ahead search after another. Any thread; one search at a time (a call made while another
// runs waits for it: request that one's stop first). `captions` must not change during a call (the
// window passes a copy).
class TypeaheadSearch {
  public:
    // Below this many entries to look at (and rows to place) a search keeps to one thread.
    static constexpr size_t kTwoThreadsFrom = 32768;

    // threads 0: two when the process may use two processors. A smaller `twoThreadsFrom` lets tests
    // take the two-thread path with a small catalogue.
    explicit TypeaheadSearch(int threads = 0, size_t twoThreadsFrom = kTwoThreadsFrom);
    ~TypeaheadSearch();

    // An empty query finds nothing (an empty table). The stop token is looked at every few thousand
    // entries; a stopped search changes nothing kept for the next one. A failed allocation, on whichever
    // of its threads, throws std::bad_alloc here.
    TypeaheadOutcome run(const SearchOptions& options, const std::vector<TypeaheadDatabase>& databases,
                         const Captions& captions, std::stop_token stop = {});
    // Drops the hits kept for narrowing the next search.
    void forget();

    struct Kept;
    struct Ranks;

  private:
    int threads_;
    size_t twoThreadsFrom_;
    std::mutex mutex_;
    std::unique_ptr<Kept> kept_;
    std::unique_ptr<Ranks> ranks_;
};

// True when the hits of `after` are certainly among those of `before` for the same mode, options and
// databases: the same alternatives but the last, whose names `after` accepts only when `before` does
// (by the wildcard terms' token sequences; Fuzzy terms must be equal) and whose path words include
// those of `before`. False whenever that cannot be shown this way.
bool queryNarrows(const SearchQuery& before, const SearchQuery& after);

}  // namespace tolvik
