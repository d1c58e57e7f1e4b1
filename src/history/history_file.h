// The history file of a database (RealName + ".dbh" in the databases folder): one record per index run
// that replaced the database's files, each framed with its length and checksum, so that a damaged or
// cut record costs only itself and the records before it still read.
//
// Layout: a sequence of records, each
//     "@R1 " LENGTH " " CHECKSUM "\n" PAYLOAD
// LENGTH is the payload's size in bytes (decimal), CHECKSUM its XXH3-64 in 16 lower-case hex digits.
// The payload is LF-ended lines of TAB-separated fields: the changed entries, then the run's summary as the
// last line (so the last line of a history file tells its last run without reading the rest). A path, which
// may hold TABs but never an LF (the item and path files drop line breaks), is always the last field:
//     +    KIND SIZE TIME PATH                       (added)
//     -    KIND SIZE TIME PATH                       (removed)
//     ~    KIND SIZE TIME OLDSIZE OLDTIME PATH       (modified)
//     >    KIND SIZE TIME OLDPATHLENGTH OLDPATH NEWPATH   (moved; the two paths follow each other)
//     run  NUMBER TIME TYPE ENTRIES ADDED REMOVED MODIFIED MOVED GAINED LOST LISTED
// NUMBER counts the database's runs from 1 and is kept when old records are dropped; TIME is local
// seconds (as every stored moment); TYPE is "first" (a first index: counts only) or "changes"; GAINED and
// LOST are bytes of files and links; LISTED is 0 when the entries were left out to keep within the bound.
// A reader skips a record whose frame or checksum is wrong and looks for the next "@R1 " after it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_names.h"  // kHistoryFileExtension
#include "core/result.h"

namespace tolvik {

// The bound of one database's history when the settings name none.
inline constexpr int64_t kDefaultHistoryBytes = int64_t(64) << 20;

struct RunSummary {
    int64_t number = 0;
    int64_t time = 0;  // local seconds
    bool first = false;
    bool listed = true;
    int64_t entries = 0;
    int64_t added = 0, removed = 0, modified = 0, moved = 0;
    int64_t bytesGained = 0, bytesLost = 0;
    bool changed() const { return first || added || removed || modified || moved; }
};

enum class Change : char { Added = '+', Removed = '-', Modified = '~', Moved = '>' };

// One changed entry; views into the record (or into the caller's strings when writing).
struct ChangeView {
    Change change = Change::Added;
    char kind = 'a';
    int64_t size = 0, time = 0;
    int64_t oldSize = 0, oldTime = 0;  // modified: the values before
    std::string_view path;             // the entry's path now (removed: its path before)
    std::string_view oldPath;          // moved: where it was
};

// The word of a change ("added", "removed", "modified", "moved") and back; false for another word.
std::string_view changeWord(Change change);
bool changeFromWord(std::string_view word, Change& change);

void appendSummaryLine(std::string& out, const RunSummary& run);
void appendChangeLine(std::string& out, const ChangeView& change);
bool parseSummaryLine(std::string_view line, RunSummary& run);
bool parseChangeLine(std::string_view line, ChangeView& change);

// One record as read: its summary and the change lines after the summary line.
struct HistoryRecord {
    RunSummary summary;
    std::string_view changes;
    // Calls fn(const ChangeView&) for every well-formed change line.
    template <typename Fn>
    void forEachChange(Fn&& fn) const;
};

// The whole file in memory, split into its good records.
class HistoryFile {
  public:
    HistoryFile() = default;
    ~HistoryFile();
    HistoryFile(const HistoryFile&) = delete;
    HistoryFile& operator=(const HistoryFile&) = delete;
    // A missing file is an empty history. Damaged records are counted, not returned. The file is
    // mapped, not copied: records are views into it.
    Status read(const std::string& path);
    const std::vector<HistoryRecord>& records() const { return records_; }
    int64_t damaged() const { return damaged_; }
    // True when the good records cover the whole file (nothing damaged, no cut record at its end).
    bool clean() const { return clean_; }
    // Where each good record's frame starts and ends in the file.
    const std::vector<std::pair<size_t, size_t>>& spans() const { return spans_; }
    std::string_view text() const { return text_; }

  private:
    void parse();
    void unmap();
    void* map_ = nullptr;
    size_t mapSize_ = 0;
    std::string_view text_;
    std::vector<HistoryRecord> records_;
    std::vector<std::pair<size_t, size_t>> spans_;
    int64_t damaged_ = 0;
    bool clean_ = true;
};

// The summary of the history's last run from the file's last line, without reading the rest; false when
// there is none or the end of the file is damaged (a full read then tells what is left).
bool readLastRun(const std::string& path, RunSummary& run);

// The framed record for `run` and its change lines (each ended by LF).
std::string frameRecord(const RunSummary& run, std::string_view changeLines);

// Appends a record to the history at `path`, numbered after the last good record. A clean file is
// appended to and synced; a damaged one, or one that would grow past `maxBytes`, is rewritten through a
// temporary file and a rename, keeping the newest whole records that fit (to 7/8 of the bound, so that the
// next runs append again). A record larger than the bound by itself keeps its counts only. `run.number`
// is set. maxBytes <= 0: no history is kept (the file is removed).
Status appendHistoryRecord(const std::string& path, RunSummary& run, std::string_view changeLines,
                           int64_t maxBytes);

template <typename Fn>
void HistoryRecord::forEachChange(Fn&& fn) const {
    std::string_view rest = changes;
    ChangeView c;
    while (!rest.empty()) {
        const size_t nl = rest.find('\n');
        const std::string_view line = rest.substr(0, nl);
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
        if (parseChangeLine(line, c)) fn(c);
    }
}

}  // namespace tolvik
