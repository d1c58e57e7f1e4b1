/*
 * Pairs the entries of two catalogues by folder path, name and kind, holding the old one in memory
 * and streaming the new one. loadOld() fills the columns of OldSide, grouped by folder;
 * compareCatalogues() then maps each new folder to an old one by path and asks FolderMatcher for
 * the twin of every new entry. Matches are kept as bits in OldSide, and a last pass reports the
 * old entries whose bit is still clear. forEachEntry() uses the same reading and parsing for a
 * single catalogue. The first line read from an item file is taken as its header and skipped.
 */
#include "history/catalogue_compare.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/line_file.h"
#include "core/regular_file.h"
#include "core/text.h"
#include "index/database_files.h"  // the item-line split rule (inline; no link to the index layer)
#include "search/page_block.h"     // PageVector (header only)

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace tolvik {

namespace {

// Must stay larger than kMaxDatabaseLineLength. Otherwise an unfinished line could fill the
// buffer, and fill() would then ask for 0 bytes and take the answer for the end of the file.
constexpr size_t kBlockSize = size_t(1) << 20;

// The lines of a file read in blocks, as views into one buffer (valid until the next call). A line
// longer than the item files allow is skipped and counted.
class BlockLines {
  public:
    ~BlockLines() {
        if (fd_ >= 0) ::close(fd_);
    }
    Status open(const std::string& path) {
        Status st = openRegularFile(path, fd_);
        if (!st) return st;
        ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
        buf_.resize(kBlockSize);
        return st;
    }
    // Gives the next line without its LF. False means either the end or a read error, so a caller
    // has to look at `error` after its loop.
    bool next(std::string_view& line) {
        for (;;) {
            const char* start = buf_.data() + begin_;
            const void* nl = begin_ < end_ ? std::memchr(start, '\n', end_ - begin_) : nullptr;
            if (nl) {
                const size_t length = static_cast<size_t>(static_cast<const char*>(nl) - start);
                begin_ += length + 1;
                // While skipping_ is set, this LF ends the overlong line whose start was already
                // dropped and counted, so the piece before it is thrown away without counting
                // again.
                if (skipping_ || length > kMaxDatabaseLineLength) {
                    if (!skipping_) ++longLines;
                    skipping_ = false;
                    continue;
                }
                line = std::string_view(start, length);
                return true;
            }
            // No LF yet and already over the limit: drop what is buffered and remember to skip up
            // to the next LF. This also guarantees that fill() finds free room in the buffer.
            if (end_ - begin_ > kMaxDatabaseLineLength) {
                if (!skipping_) ++longLines;
                skipping_ = true;
                begin_ = end_ = 0;
            }
            if (eof_ || !fill()) {
                if (begin_ < end_ && !skipping_) {  // a last line without LF
                    line = std::string_view(buf_.data() + begin_, end_ - begin_);
                    begin_ = end_;
                    return true;
                }
                return false;
            }
        }
    }
    Status error;
    int64_t longLines = 0;

  private:
    bool fill() {
        // Moves the unfinished line to the front so that the read can complete it in one piece.
        // This overwrites the bytes behind views handed out earlier.
        if (begin_ > 0) {
            std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
        }
        for (;;) {
            ssize_t n = ::read(fd_, buf_.data() + end_, buf_.size() - end_);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) error = Status::error(std::string("Read error: ") + std::strerror(errno));
            if (n <= 0) {
                eof_ = true;
                return false;
            }
            end_ += static_cast<size_t>(n);
            return true;
        }
    }
    int fd_ = -1;
    std::string buf_;
    size_t begin_ = 0, end_ = 0;
    bool eof_ = false, skipping_ = false;
};

// A path file: folder k is the text after the first separator of line k.
struct PathList {
    std::string text;
    // Views into `text`, so the text must stay unchanged as long as the folders are used.
    std::vector<std::string_view> folders;
};

Status loadPaths(const std::string& path, PathList& out) {
    int fd = -1;
    Status st = openRegularFile(path, fd);
    if (!st) return st;
    ::close(fd);
    st = readWholeFile(path, out.text);
    if (!st) return st;
    std::string_view rest = out.text;
    while (!rest.empty()) {
        size_t nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const size_t sep = findFieldSeparator(line, 0);
        // A line without a separator still adds an empty folder. Leaving it out would shift the
        // numbers of all later folders, which the item lines refer to.
        out.folders.push_back(sep == std::string_view::npos ? std::string_view()
                                                            : line.substr(sep + kSepLen));
    }
    return st;
}

template <typename T>
bool parseWhole(std::string_view text, T& out) {
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && p == text.data() + text.size();
}

// One item line split into its folder number and the entry; false for a damaged line.
bool parseItem(std::string_view line, const PathList& paths, uint32_t& folder, EntryView& e) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t first = findFieldSeparator(line, 0);
    if (first == std::string_view::npos) return false;
    const size_t second = findFieldSeparator(line, first + kSepLen);
    if (second == std::string_view::npos) return false;
    ItemLine item;
    if (!splitItemLineAfter(line, first, second, item)) return false;
    // The range check is what lets the code below and the callers index by folder number without
    // testing it again.
    if (!parseWhole(item.folder, folder) || folder >= paths.folders.size()) return false;
    e.folder = paths.folders[folder];
    e.name = item.name;
    e.kind = item.kind;
    // An unreadable size or time becomes 0 and the entry is kept, since matching needs only the
    // folder, name and kind.
    if (!parseWhole(item.size, e.size)) e.size = 0;
    if (!parseWhole(item.time, e.time)) e.time = 0;
    return true;
}

uint64_t hashName(std::string_view name) { return XXH3_64bits(name.data(), name.size()); }

// The old catalogue in memory: names in one block, the numbers in columns, entries grouped by folder.
struct OldSide {
    PathList paths;
    PageVector<char> names;
    // For the names "ab" and "c" this holds 0, 2, 3, so name(1) is the one byte from 2 up to 3.
    PageVector<uint32_t> nameStart;  // one more than entries: the end of the last name (names < 4 GB)
    PageVector<int64_t> size, time;
    PageVector<char> kind;
    std::vector<uint64_t> matchedBits;  // one bit per entry
    std::vector<uint64_t> folderBegin;  // entries of folder f: [folderBegin[f], folderBegin[f + 1])
    // Filled with a count that never decreases, so it is sorted, as the binary search in line()
    // requires.
    std::vector<uint64_t> skipAt;       // for each skipped line, the number of entries before it

    size_t count() const { return size.size(); }
    bool matched(uint64_t i) const { return (matchedBits[i >> 6] >> (i & 63)) & 1; }
    void setMatched(uint64_t i) { matchedBits[i >> 6] |= uint64_t(1) << (i & 63); }
    std::string_view name(size_t i) const {
        return {names.data() + nameStart[i], static_cast<size_t>(nameStart[i + 1] - nameStart[i])};
    }
    // The entry's line: its number plus the skipped lines before it.
    int64_t line(size_t i) const {
        return static_cast<int64_t>(
            i + static_cast<size_t>(std::upper_bound(skipAt.begin(), skipAt.end(), i) - skipAt.begin()));
    }
    EntryView view(size_t i, uint32_t folder) const {
        return {paths.folders[folder], name(i), kind[i], size[i], time[i], line(i)};
    }
};

Status loadOld(const CatalogueFiles& files, OldSide& old, int64_t& skipped, const std::stop_token& stop) {
    Status st = loadPaths(files.paths, old.paths);
    if (!st) return st;
    BlockLines lines;
    st = lines.open(files.items);
    if (!st) return st;
    std::string_view line;
    bool header = true;
    uint32_t current = 0;
    // One element more than there are folders, so the last folder has an end too. With three
    // folders holding 3, 0 and 1 entries the result is 0, 3, 3, 4; an empty folder gets equal
    // bounds.
    old.folderBegin.assign(old.paths.folders.size() + 1, 0);
    old.nameStart.push_back(0);
    uint64_t n = 0;
    int64_t longSeen = 0;
    while (lines.next(line)) {
        if (header) {
            header = false;
            longSeen = lines.longLines;
            continue;
        }
        // next() drops overlong lines silently, so their count is caught up here, before the
        // current line is handled. Doing it later would give this entry a line number that is too
        // low.
        for (; longSeen < lines.longLines; ++longSeen) old.skipAt.push_back(n);
        uint32_t folder = 0;
        EntryView e;
        // Entries stand grouped by folder, numbers never decreasing: a line out of that order is damage.
        if (!parseItem(line, old.paths, folder, e) || folder < current) {
            ++skipped;
            old.skipAt.push_back(n);
            continue;
        }
        while (current < folder) old.folderBegin[++current] = n;
        const size_t at = old.names.size();
        // Offsets are stored in 32 bits; a larger sum would wrap and make names point to the wrong
        // bytes.
        if (at + e.name.size() > UINT32_MAX) return Status::error("The catalogue is too large to compare");
        old.names.resize(at + e.name.size());
        if (!e.name.empty()) std::memcpy(old.names.data() + at, e.name.data(), e.name.size());
        old.nameStart.push_back(static_cast<uint32_t>(at + e.name.size()));
        old.size.push_back(e.size);
        old.time.push_back(e.time);
        old.kind.push_back(e.kind);
        ++n;
        // Looks for a stop request once every 65536 entries, which keeps the check cheap.
        if ((n & 0xFFFF) == 0 && stop.stop_requested()) return Status::error("Stopped");
    }
    while (current < old.paths.folders.size()) old.folderBegin[++current] = n;
    // Can be sized only now that n is known. Entry 130, for example, uses bit 2 of word 2.
    old.matchedBits.assign(n / 64 + 1, 0);
    skipped += lines.longLines;
    // A read error ends the loop just like the end of the file, so it is passed on here.
    return lines.error;
}

// Matches the new entries of one folder against the old entries of the folder with the same path: first
// the old entry at the same place (two walks of an unchanged folder list it in the same order), else a
// hash table of the old folder's names, built when first needed.
class FolderMatcher {
  public:
    explicit FolderMatcher(OldSide& old) : old_(old) {}
    // Call before the first find() of each folder. A negative number means that no old folder has
    // this path; the empty range then makes every find() return -1.
    void start(int64_t oldFolder) {
        folder_ = oldFolder;
        place_ = 0;
        tableBuilt_ = false;
        if (oldFolder < 0) {
            begin_ = end_ = 0;
        } else {
            begin_ = old_.folderBegin[static_cast<size_t>(oldFolder)];
            end_ = old_.folderBegin[static_cast<size_t>(oldFolder) + 1];
        }
    }
    // The old entry matching (name, kind), marked matched; -1 when there is none.
    int64_t find(std::string_view name, char kind) {
        // place_ advances on every call, matched or not, so it follows the position in the new
        // folder. After one inserted entry the places no longer line up, and the following names
        // are found through the table.
        const uint64_t at = begin_ + place_++;
        if (at < end_ && !old_.matched(at) && old_.kind[at] == kind && old_.name(at) == name) return take(at);
        if (begin_ == end_) return -1;
        if (!tableBuilt_) build();
        const size_t mask = table_.size() - 1;
        // Linear probing up to an empty slot. Entries already matched are passed over but stay in
        // the table, so a name held twice gives its second copy to the second request.
        for (size_t slot = hashName(name) & mask; table_[slot]; slot = (slot + 1) & mask) {
            const uint64_t i = begin_ + table_[slot] - 1;
            if (!old_.matched(i) && old_.kind[i] == kind && old_.name(i) == name) return take(i);
        }
        return -1;
    }
    // Meaningful only after find() returned an entry, since folder_ is -1 when there is no old
    // folder.
    uint32_t folder() const { return static_cast<uint32_t>(folder_); }

  private:
    int64_t take(uint64_t i) {
        old_.setMatched(i);
        return static_cast<int64_t>(i);
    }
    void build() {
        // A power of two lets the mask replace a division, and at least twice the number of
        // entries leaves empty slots, without which the probing in find() would not end. Ten
        // entries give 32 slots.
        size_t size = 16;
        while (size < (end_ - begin_) * 2) size *= 2;
        table_.assign(size, 0);
        const size_t mask = size - 1;
        for (uint64_t i = begin_; i < end_; ++i) {
            size_t slot = hashName(old_.name(i)) & mask;
            while (table_[slot]) slot = (slot + 1) & mask;
            // The 1 added here keeps the folder's first entry apart from an empty slot; find()
            // takes it off again.
            table_[slot] = static_cast<uint32_t>(i - begin_ + 1);
        }
        tableBuilt_ = true;
    }
    OldSide& old_;
    int64_t folder_ = -1;
    uint64_t begin_ = 0, end_ = 0, place_ = 0;
    bool tableBuilt_ = false;
    std::vector<uint32_t> table_;  // old entry number within the folder + 1; 0 is an empty slot
};

}  // namespace

namespace detail {

Status forEachEntry(const CatalogueFiles& files, EntryFn& fn, int64_t* skipped) {
    PathList paths;
    Status st = loadPaths(files.paths, paths);
    if (!st) return st;
    BlockLines lines;
    st = lines.open(files.items);
    if (!st) return st;
    std::string_view line;
    bool header = true;
    int64_t bad = 0, number = 0, headerLong = 0;
    while (lines.next(line)) {
        if (header) {
            header = false;
            headerLong = lines.longLines;
            continue;
        }
        uint32_t folder = 0;
        EntryView e;
        // Set before parsing, so damaged lines use up a number as well. If one overlong line
        // follows the header, the first item read gets 0 + 1 - 0 = 1.
        e.line = number++ + lines.longLines - headerLong;
        if (parseItem(line, paths, folder, e))
            fn(e);
        else
            ++bad;
    }
    if (skipped) *skipped = bad + lines.longLines;
    return lines.error;
}

}  // namespace detail

Status compareCatalogues(const CatalogueFiles& oldFiles, const CatalogueFiles& newFiles,
                         CatalogueVisitor& visitor, CompareCounts* counts, std::stop_token stop) {
    CompareCounts local;
    CompareCounts& c = counts ? *counts : local;
    // Cleared first, so counts left from an earlier run do not add up, and a failed run leaves the
    // figures reached so far.
    c = {};
    OldSide old;
    Status st = loadOld(oldFiles, old, c.skippedLines, stop);
    if (!st) return st;
    c.oldEntries = static_cast<int64_t>(old.count());

    // Old folder of each new folder, by path.
    PathList paths;
    st = loadPaths(newFiles.paths, paths);
    if (!st) return st;
    // -1 stands for a folder path that the old catalogue does not have.
    std::vector<int64_t> oldFolderOf(paths.folders.size(), -1);
    {
        // The keys are views into the text of old.paths, which outlives this map.
        std::unordered_map<std::string_view, uint32_t> byPath;
        byPath.reserve(old.paths.folders.size());
        for (size_t f = 0; f < old.paths.folders.size(); ++f)
            byPath.emplace(old.paths.folders[f], static_cast<uint32_t>(f));
        for (size_t f = 0; f < paths.folders.size(); ++f)
            if (auto it = byPath.find(paths.folders[f]); it != byPath.end()) oldFolderOf[f] = it->second;
    }

    BlockLines lines;
    st = lines.open(newFiles.items);
    if (!st) return st;
    FolderMatcher matcher(old);
    int64_t currentFolder = -1;
    std::string_view line;
    bool header = true;
    int64_t number = 0, headerLong = 0;
    while (lines.next(line)) {
        if (header) {
            header = false;
            headerLong = lines.longLines;
            continue;
        }
        uint32_t folder = 0;
        EntryView e;
        e.line = number++ + lines.longLines - headerLong;
        if (!parseItem(line, paths, folder, e)) {
            ++c.skippedLines;
            continue;
        }
        // The matcher is restarted only when the folder changes, because a restart resets its
        // place and discards its table. The matched bits live in OldSide and survive it.
        if (static_cast<int64_t>(folder) != currentFolder) {
            currentFolder = folder;
            matcher.start(oldFolderOf[folder]);
        }
        const int64_t twin = matcher.find(e.name, e.kind);
        if (twin >= 0)
            visitor.matched(old.view(static_cast<size_t>(twin), matcher.folder()), e);
        else
            visitor.added(e);
        if ((++c.newEntries & 0xFFFF) == 0 && stop.stop_requested()) return Status::error("Stopped");
    }
    c.skippedLines += lines.longLines;
    // Must come before the pass over the old entries: after a broken read, those whose twins were
    // not reached would be reported as removed.
    if (!lines.error) return lines.error;

    for (size_t f = 0; f + 1 < old.folderBegin.size(); ++f)
        for (uint64_t i = old.folderBegin[f]; i < old.folderBegin[f + 1]; ++i)
            if (!old.matched(i)) visitor.removed(old.view(i, static_cast<uint32_t>(f)));
    visitor.finished();
    return Status::success();
}

}  // namespace tolvik
