// Copies across databases: file entries (kind "a") read from item files and judged the same file when
// their names (byte for byte, or after Unicode case folding) and sizes (and, when asked, modified times)
// are equal; or, by content, when the fingerprints their databases keep of the files' contents are equal.
#pragma once
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "index/fingerprints.h"  // Fingerprint
#include "search/search_run.h"   // ResultSink, FoundItem

namespace tolvik {

// A database to read: its title (shown, and the first key of the order inside a group), its file stem,
// and its row in the search selection (handed on in FoundItem::row).
struct CopySource {
    std::string title;
    std::string realName;
    size_t row = 0;
};

// When two file entries are copies of each other.
struct CopyRule {
    bool ignoreCase = false;  // names equal after Unicode case folding (not byte for byte)
    bool sameTime = false;    // modified times equal too
    // Two entries with fingerprints are copies when their fingerprints (and sizes) are equal, whatever their
    // names; an entry without one (its database keeps none, or its record is damaged) is a copy of another
    // by the name rule above.
    bool byContent = false;
};

// The rule by which a group of copies was found (or a file judged missing).
enum class CopyMatch { NameAndSize, Content };
const char* copyMatchWord(CopyMatch match);  // "name-size" or "content"

// One file entry of a report; the views stay valid while the report lives.
struct CopyEntry {
    size_t source = 0;   // index into the sources the report was made from
    uint64_t place = 0;  // the entry's place among the entries read from its database, in item-file order
    std::string_view name;
    std::string_view folder;  // ends with "/"
    int64_t size = 0;
    int64_t time = 0;  // local seconds
};

// What reading the item files met.
struct CopyReadSummary {
    // File entries read (of at least the smallest size asked for); for findCopiesOf, the copies found.
    int64_t files = 0;
    // Damaged item lines met and skipped (findCopiesOf: among the lines whose name it looked at).
    int64_t skippedLines = 0;
    std::vector<std::string> problems;  // databases that could not be read, one line each
    bool stopped = false;               // the stop token was triggered; the report is incomplete
    // By content: the titles of the databases that keep no (whole) fingerprints, compared by name and size.
    std::vector<std::string> withoutFingerprints;
};

struct CopyData;  // the entries held in memory, with their order

// Files that occur more than once, in groups ordered by wasted bytes (size × (copies − 1)) descending,
// then name, then size (then modified time); inside a group by database title, then folder, then the
// entry's place in its item file.
class DuplicateReport {
  public:
    DuplicateReport();
    DuplicateReport(DuplicateReport&&) noexcept;
    DuplicateReport& operator=(DuplicateReport&&) noexcept;
    ~DuplicateReport();

    size_t groups() const;
    size_t copies(size_t group) const;  // two or more
    int64_t size(size_t group) const;
    int64_t wasted(size_t group) const;  // at most INT64_MAX
    CopyMatch match(size_t group) const;
    CopyEntry copy(size_t group, size_t k) const;
    std::string_view name(size_t group) const { return copy(group, 0).name; }

    int64_t totalCopies = 0;  // entries in all groups
    int64_t totalWasted = 0;  // at most INT64_MAX
    CopyReadSummary read;

  private:
    friend DuplicateReport findDuplicates(const std::string&, const std::vector<CopySource>&, const CopyRule&,
                                          int64_t, int, std::stop_token);
    struct Group;
    std::unique_ptr<CopyData> data_;
    std::vector<Group> groups_;
    std::vector<uint64_t> members_;  // source << 32 | local index, group after group
};

// The files of the first database that have no copy in any of the others, in item-file order.
class MissingReport {
  public:
    MissingReport();
    MissingReport(MissingReport&&) noexcept;
    MissingReport& operator=(MissingReport&&) noexcept;
    ~MissingReport();

    size_t size() const { return missing_.size(); }
    CopyEntry entry(size_t i) const;
    // The rule the file was judged by: content when it has a fingerprint (then also by name and size
    // against the entries without one).
    CopyMatch match(size_t i) const;

    int64_t files = 0;  // file entries of the first database
    CopyReadSummary read;

  private:
    friend MissingReport findMissing(const std::string&, const CopySource&, const std::vector<CopySource>&,
                                     const CopyRule&, int, std::stop_token);
    std::unique_ptr<CopyData> data_;
    std::vector<uint32_t> missing_;  // local indexes in the first database
};

// Reads the item and path files of `sources` in `dbFolder` ("/" ended) and groups the copies among the
// files of at least `minSize` bytes. `threads` 0 reads two databases at once when the machine has two
// processors; 1 keeps to the calling thread. A failed allocation, on whichever thread, throws
// std::bad_alloc on the calling one (so does findMissing).
DuplicateReport findDuplicates(const std::string& dbFolder, const std::vector<CopySource>& sources,
                               const CopyRule& rule, int64_t minSize = 1, int threads = 0,
                               std::stop_token stop = {});

// The files of `from` without a copy in any of `in`. Files of every size count, zero bytes included.
MissingReport findMissing(const std::string& dbFolder, const CopySource& from,
                          const std::vector<CopySource>& in, const CopyRule& rule, int threads = 0,
                          std::stop_token stop = {});

// The copies of one file (the file itself included when it is in one of `sources`): every file entry of
// `sources` whose name and size (and with rule.sameTime, time) match, handed to `sink` as a search would
// hand its rows, database after database in item-file order. With `contents` (the file's fingerprint), a
// database that keeps fingerprints gives the entries with those contents instead, whatever their names.
// One thread; stopped by `stop`.
CopyReadSummary findCopiesOf(const std::string& dbFolder, const std::vector<CopySource>& sources,
                             std::string_view name, int64_t size, int64_t time, const CopyRule& rule,
                             ResultSink& sink, std::stop_token stop = {},
                             const Fingerprint* contents = nullptr);

// The fingerprint the database `realName` keeps of its file entry `folder` + `name` (of `size` bytes);
// false when it keeps none for it.
bool fingerprintOfEntry(const std::string& dbFolder, const std::string& realName, std::string_view folder,
                        std::string_view name, int64_t size, Fingerprint& out);

// The file whose copies "Find Copies" looks for.
struct CopyTarget {
    std::string name;
    int64_t size = 0;
    int64_t time = 0;  // local seconds
    // Where the file is catalogued: when that database keeps a fingerprint of it, the databases that keep
    // fingerprints are searched by its contents.
    std::string realName, folder;
};

// "Find Copies" run as the Search button runs a search, over state.searchList: refused while an index run
// holds the semaphore file, not started without a ticked database; each ticked database is read in list
// order with the statuses a search gives it, and every file entry with the target's name and size (the
// target itself included) goes to `sink`; by content where the target and the database have
// fingerprints (see findCopiesOf). A stop ends it early, keeping what was found.
SearchSummary runFindCopies(TolvikState& state, const CopyTarget& target, ResultSink& sink,
                            std::stop_token stop = {});

// The form of a name that copies compare: the name itself, or with `ignoreCase` its Unicode case folding
// (ASCII names folded without Qt; a name that is not valid UTF-8 only has its ASCII letters folded).
// The result may live in `scratch`.
std::string_view copyNameKey(std::string_view name, bool ignoreCase, std::string& scratch);

}  // namespace tolvik
