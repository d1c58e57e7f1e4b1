// The search run: reads the path file (in memory) and the item file (streamed) of every ticked
// database of the search selection and reports each entry that passes the name, date, size, path
// and content tests to a ResultSink. Runs on the caller's thread over the state it is given (the
// window gives a worker's copy); its stop token is looked at every few thousand lines and once per
// content file, and a stop ends the run keeping what it found.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/local_time.h"
#include "search/path_table.h"
#include "search/query.h"
#include "store/state.h"

namespace tolvik {

struct SearchOptions {
    std::string query;  // trimmed by the run; an empty query starts nothing
    SearchMode mode = SearchMode::Full;
    // Date range in days of the local-seconds encoding (day 0 is 1970-01-01), both ends included.
    bool dateFilter = false;
    int64_t fromDay = 0, toDay = 0;
    // Size range in bytes, both ends included.
    bool sizeFilter = false;
    int64_t minSize = 0, maxSize = 0;
    bool contentFilter = false;
    std::string content;
    bool caseSensitive = false;
    bool wholeWords = false;
    // The members of the databases' listed archives are searched too (their contents never are: with the
    // content filter on, members are left out).
    bool archives = true;
};

// The date and size options as every run applies them (the Enter search and the type-ahead): each range
// in order, both ends included; an option that is off lets every entry through.
struct RangeFilters {
    bool date = false;
    int64_t fromDay = 0, toDay = 0;  // days of the local-seconds encoding
    bool size = false;
    int64_t minSize = 0, maxSize = 0;
    bool operator==(const RangeFilters&) const = default;

    static RangeFilters of(const SearchOptions& o) {
        RangeFilters f;
        if (o.dateFilter) {
            f.date = true;
            f.fromDay = std::min(o.fromDay, o.toDay);
            f.toDay = std::max(o.fromDay, o.toDay);
        }
        if (o.sizeFilter) {
            f.size = true;
            f.minSize = std::min(o.minSize, o.maxSize);
            f.maxSize = std::max(o.minSize, o.maxSize);
        }
        return f;
    }
    // `time` in local seconds.
    bool passDate(int64_t time) const {
        if (!date) return true;
        const int64_t day = localDayNumber(time);
        return day >= fromDay && day <= toDay;
    }
    bool passSize(int64_t bytes) const { return !size || (bytes >= minSize && bytes <= maxSize); }
};

// An entry that passed every test; the views are valid during the sink's add() only.
struct FoundItem {
    std::string_view name;
    std::string_view folder;  // ends with "/"
    // Where the folder comes from: its line in the database's path file, which a sink may keep to
    // look the folder up later instead of copying it. Null when the item has no path file behind it.
    size_t folderNumber = 0;
    const std::shared_ptr<const PathTable>* paths = nullptr;
    char kind = 'a';
    std::string_view rawSize, rawTime;
    int64_t size = 0, time = 0;
    // 1 when rawSize (rawTime) is the plain decimal form of size (time), 0 when not, -1 when not known.
    int8_t plainSize = -1, plainTime = -1;
    size_t row = 0;             // row of the search selection
    std::string_view database;  // its title
    std::string_view realName;  // its file stem (empty when not known)
    // A member of an archive: `folder` is the archive's path, "/", and the member's folder in it.
    bool inArchive = false;
};

enum class SearchOutcome {
    Finished,    // every ticked database was read
    Stopped,     // the run's stop was requested during it
    NotStarted,  // empty query, no ticked database, or a run already active (which this stops)
    Refused,     // the semaphore file exists: an index run is writing
};

struct SearchSummary {
    SearchOutcome outcome = SearchOutcome::NotStarted;
    int64_t found = 0;
    int databases = 0;  // databases read (wholly or until stopped)
    int64_t elapsedMs = 0;
    int64_t skippedLines = 0;             // damaged item lines met and skipped
    std::vector<std::string> problems;    // databases that could not be read, one line each
    std::vector<std::string> unreadable;  // their titles, in list order (their rows: status "06")
    std::string message;                  // for Refused: the notice text
};

// Receives what the run produces.
class ResultSink {
  public:
    virtual ~ResultSink() = default;
    virtual void add(const FoundItem& item) = 0;
    virtual void rowStatusChanged(size_t row) {}
    virtual void contentFile(const std::string& path) {}  // before a file is read by the content filter
    virtual void problem(const std::string& message) {}
    // Called last, also after a stop; the run has reported every entry by then.
    virtual void finished(const SearchSummary& summary) {}
};

// Runs one search over state.searchList, as the Search button does, until `stop` is requested.
SearchSummary runSearch(TolvikState& state, const SearchOptions& options, ResultSink& sink,
                        std::stop_token stop = {});

// A size box: empty counts as 0, otherwise digits only; times the unit of position 0-4 (Bytes, KB,
// MB, GB, TB). False for other text or a result beyond 64 bits.
bool sizeFromBox(std::string_view text, int unitIndex, int64_t& bytes);

// Day number of a local-seconds moment (floor division, so times before 1970 work too).
inline int64_t dayOfLocalSeconds(int64_t t) { return localDayNumber(t); }

}  // namespace tolvik
