#include "search/duplicates.h"

#include <sys/stat.h>

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <climits>
#include <exception>
#include <new>
#include <optional>
#include <queue>
#include <system_error>
#include <thread>

#include "core/file_names.h"
#include "core/memory_room.h"
#include "core/processors.h"
#include "core/run_guards.h"
#include "core/text.h"
#include "index/database_files.h"
#include "index/fingerprints.h"
#include "search/decimal_field.h"
#include "search/folder_listing.h"
#include "search/item_fields.h"
#include "search/page_block.h"
#include "search/path_table.h"
#include "texts/caption_keys.h"
#include "texts/captions.h"

namespace tolvik {

namespace {

constexpr uint64_t kStopEvery = 4096;  // lines between two looks at the stop token

// What a sort orders: the entry's key (name, size and maybe time, hashed) and its place. Twelve bytes, so
// that the whole table of a large database costs little beside its names.
struct __attribute__((packed)) SortKey {
    uint64_t key;
    uint32_t local;
};
static_assert(sizeof(SortKey) == 12);

inline uint64_t mix64(uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

uint64_t hashBytes(std::string_view s) {
    const char* p = s.data();
    size_t n = s.size();
    uint64_t h = 0x9E3779B97F4A7C15ULL ^ n;
    while (n >= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * 0x9FB21C651E98DF25ULL;
        h ^= h >> 29;
        p += 8;
        n -= 8;
    }
    if (n > 0) {
        uint64_t w = 0;
        std::memcpy(&w, p, n);
        h = (h ^ w) * 0x9FB21C651E98DF25ULL;
        h ^= h >> 29;
    }
    return mix64(h);
}

// Equal for entries that may be copies; unequal keys are never copies.
inline uint64_t entryKey(std::string_view nameKey, int64_t size, int64_t time, bool sameTime) {
    uint64_t h = hashBytes(nameKey) ^ mix64(static_cast<uint64_t>(size) + 0x9E3779B97F4A7C15ULL);
    if (sameTime) h ^= mix64(static_cast<uint64_t>(time) * 0xC2B2AE3D27D4EB4FULL + 1);
    return mix64(h);
}

// By content, the keys of the two rules never meet: a content key has its top bit set, a name key not.
constexpr uint64_t kContentKeyBit = uint64_t(1) << 63;
inline uint64_t contentKey(const Fingerprint& fp) {
    return mix64(fp.low ^ mix64(fp.high + 0x9E3779B97F4A7C15ULL)) | kContentKeyBit;
}

// One item line split and checked as every reader of item lines does (search/item_fields.h): false for a
// damaged line, or one whose folder number has no path line.
template <typename FolderExists>
inline bool readItemLine(std::string_view l, FolderExists&& folderExists, ItemLine& item, int64_t& folder,
                         int64_t& size, int64_t& time) {
    ItemNumbers n;
    if (!readItemFields(l, item, n) || !folderExists(n.folder)) return false;
    folder = static_cast<int64_t>(n.folder);
    size = n.size;
    time = n.time;
    return true;
}

// 64-bit numbers (sizes, times) in four bytes each; the few beyond 0 .. 2^32 - 2 in a side list.
class CompactNumbers {
  public:
    void reserve(size_t n) { near_.reserve(n); }
    void push_back(int64_t v) {
        if (v >= 0 && v < kFar) {
            near_.push_back(static_cast<uint32_t>(v));
        } else {
            far_.push_back({static_cast<uint32_t>(near_.size()), v});
            near_.push_back(kFar);
        }
    }
    int64_t operator[](uint32_t i) const {
        if (near_[i] != kFar) return near_[i];
        return std::lower_bound(far_.begin(), far_.end(), std::pair<uint32_t, int64_t>(i, INT64_MIN))->second;
    }

  private:
    static constexpr uint32_t kFar = UINT32_MAX;
    PageVector<uint32_t> near_;
    std::vector<std::pair<uint32_t, int64_t>> far_;  // (place, value), in place order
};

// The folder texts of some lines of a path file.
class FolderTexts {
  public:
    bool find(uint32_t number, std::string_view& out) const {
        if (numbers_.empty()) return false;
        const uint32_t* b = numbers_.data();
        const uint32_t* e = b + numbers_.size();
        const uint32_t* at = std::lower_bound(b, e, number);
        if (at == e || *at != number) return false;
        const size_t i = static_cast<size_t>(at - b);
        const uint64_t begin = i ? ends_[i - 1] : 0;
        out =
            ends_[i] == begin ? std::string_view() : std::string_view(text_.data() + begin, ends_[i] - begin);
        return true;
    }
    void add(uint32_t number, std::string_view folder) {
        const size_t at = text_.size();
        text_.resize(at + folder.size());
        if (!folder.empty()) std::memcpy(text_.data() + at, folder.data(), folder.size());
        numbers_.push_back(number);
        ends_.push_back(text_.size());
    }

  private:
    PageVector<uint32_t> numbers_;  // ascending
    PageVector<uint64_t> ends_;
    PageVector<char> text_;
};

// One pass over a path file, read as the search run reads it (a line is a folder when it holds the field
// separator and is not over-long; the folder is the text after the separator, a CR at its end dropped).
// Marks the lines that are folders in `valid` (when given) and keeps the texts of the lines in `wanted`
// (ascending) in `texts` (when given). `stamp` is set when empty, else the file must still be that one.
Status scanPathFile(const std::string& path, std::vector<bool>* valid, const std::vector<uint32_t>* wanted,
                    FolderTexts* texts, std::optional<FileStamp>& stamp) {
    FileStamp before, after;
    const bool statted = stampOfPath(path, before);
    if (statted && stamp && !(before == *stamp))
        return Status::error(path + ": changed while it was being read");
    LineReader reader;
    reader.keepPlaceOfLongLines(true);
    if (Status st = reader.open(path); !st) return st;
    std::string_view l, number, folder;
    size_t next = 0;  // in wanted
    for (uint64_t line = 0; reader.next(l); ++line) {
        const bool usable = !reader.lastLineWasLong() && splitPathLine(l, number, folder);
        if (valid) valid->push_back(usable);
        if (!wanted) continue;
        while (next < wanted->size() && (*wanted)[next] < line) ++next;
        if (next == wanted->size()) break;
        if ((*wanted)[next] != line || !usable) continue;
        if (!folder.empty() && folder.back() == '\r') folder.remove_suffix(1);
        texts->add(static_cast<uint32_t>(line), folder);
    }
    if (!reader.error()) return reader.error();
    if (!statted || !stampOfPath(path, after) || !(after == before) || (stamp && !(after == *stamp)))
        return Status::error(path + ": changed while it was being read");
    stamp = after;
    return Status::success();
}

}  // namespace

// One database's file entries, column by column, in item-file order (the local index), with the keys
// sorted apart from them.
struct SourceEntries {
    CopySource source;
    std::string pathFile;
    std::optional<FileStamp> pathStamp;
    std::vector<bool> folderLines;  // the path file's lines that are folders
    FolderTexts folders;            // the texts of the folders a report shows, read at its end
    std::unique_ptr<PageVector<SortKey>> keys = std::make_unique<PageVector<SortKey>>();  // dropped once used
    PageVector<uint32_t> nameEnds;  // the name of entry i runs from nameEnds[i - 1] (0 for i = 0) to here
    PageVector<uint32_t> folderNumbers;
    CompactNumbers sizes, times;
    PageVector<char> names;
    int64_t skippedLines = 0;
    std::string problem;
    bool stopped = false;
    // By content: each entry's fingerprint (printed[i] == 0: none), and whether the database keeps none.
    std::vector<Fingerprint> prints;
    std::vector<uint8_t> printed;
    bool withoutFingerprints = false;

    size_t count() const { return nameEnds.size(); }
    bool hasPrint(uint32_t i) const { return i < printed.size() && printed[i]; }
    std::string_view name(uint32_t i) const {
        const uint32_t begin = i ? nameEnds[i - 1] : 0;
        if (nameEnds[i] == begin) return {};
        return {names.data() + begin, nameEnds[i] - begin};
    }
    std::string_view folder(uint32_t i) const {
        std::string_view f;
        folders.find(folderNumbers[i], f);
        return f;
    }
    // Reads the texts of the folders of `locals` (entries of this source, in any order).
    void readFolders(std::vector<uint32_t> locals) {
        if (locals.empty() || !problem.empty()) return;
        for (uint32_t& l : locals) l = folderNumbers[l];
        std::sort(locals.begin(), locals.end());
        locals.erase(std::unique(locals.begin(), locals.end()), locals.end());
        if (Status st = scanPathFile(pathFile, nullptr, &locals, &folders, pathStamp); !st)
            problem = "database '" + source.title + "': path file not readable: " + st.message;
    }
};

struct CopyData {
    std::vector<std::unique_ptr<SourceEntries>> sources;

    CopyEntry entry(size_t s, uint32_t local) const {
        const SourceEntries& src = *sources[s];
        CopyEntry e;
        e.source = s;
        e.place = local;
        e.name = src.name(local);
        e.folder = src.folder(local);
        e.size = src.sizes[local];
        e.time = src.times[local];
        return e;
    }
};

namespace {

struct ReadSettings {
    std::string dbFolder;
    CopyRule rule;
    int64_t minSize = 0;
    // Address space one reading thread may reserve for its tables at once; -1: no limit (readAll sets it).
    int64_t reserveWithin = -1;
};

// Reads one database's files into `s` and sorts its keys. Runs on a reading thread: touches `s` only.
void readSource(const ReadSettings& rs, SourceEntries& s, std::stop_token stop) {
    const std::string& title = s.source.title;
    if (!isPlainFileStem(s.source.realName)) {  // a damaged catalogue must not lead the reading elsewhere
        s.problem = "database '" + title + "': unusable file name '" + s.source.realName + "'";
        return;
    }
    s.pathFile = rs.dbFolder + s.source.realName + ".prt";
    if (Status st = scanPathFile(s.pathFile, &s.folderLines, nullptr, nullptr, s.pathStamp); !st) {
        s.problem = "database '" + title + "': path file not readable: " + st.message;
        return;
    }
    LineReader reader;
    reader.keepPlaceOfLongLines(true);
    if (Status st = reader.open(rs.dbFolder + s.source.realName + ".dbt"); !st) {
        s.problem = "database '" + title + "': item file not readable: " + st.message;
        return;
    }
    // Room for as many entries as the file can hold (a whole item line has at least 24 bytes), taken now
    // as address space only: the tables then never move while they fill, which saves the copies and keeps
    // each reading thread on memory of its own. That is about twice the file: under an address-space limit
    // (which counts reserved pages as used) it is taken only when it fits well within the room, else the
    // tables grow as they fill (moved by the kernel, never copied).
    struct stat st;
    if (::stat((rs.dbFolder + s.source.realName + ".dbt").c_str(), &st) == 0 && st.st_size > 0) {
        const auto bytes = static_cast<size_t>(st.st_size);
        const size_t most = std::min<size_t>(bytes / 24 + 1, UINT32_MAX);
        const size_t reserved = std::min<size_t>(bytes, UINT32_MAX) + most * (sizeof(SortKey) + 4 * 4);
        if (rs.reserveWithin < 0 || reserved <= static_cast<size_t>(rs.reserveWithin)) {
            s.keys->reserve(most);
            s.nameEnds.reserve(most);
            s.folderNumbers.reserve(most);
            s.sizes.reserve(most);
            s.times.reserve(most);
            s.names.reserve(std::min<size_t>(bytes, UINT32_MAX));
        }
    }
    // By content: the fingerprints of the item file's lines (the side file must belong to this item file).
    FingerprintSet prints;
    if (rs.rule.byContent && !readFingerprintFile(fingerprintPath(rs.dbFolder, s.source.realName),
                                                  rs.dbFolder + s.source.realName + ".dbt", prints))
        s.withoutFingerprints = true;
    auto folderExists = [&s](uint64_t k) { return k < s.folderLines.size() && s.folderLines[k]; };
    std::string scratch;
    ItemLine item;
    std::string_view l;
    bool header = true;
    uint64_t lines = 0;
    while (reader.next(l)) {
        if (header) {  // passed over unread, as every reader does
            header = false;
            continue;
        }
        if ((++lines % kStopEvery) == 0 && stop.stop_requested()) {
            s.stopped = true;
            break;
        }
        int64_t folder = 0, size = 0, time = 0;
        if (reader.lastLineWasLong() || !readItemLine(l, folderExists, item, folder, size, time)) {
            ++s.skippedLines;
            continue;
        }
        if (item.kind != 'a' || size < rs.minSize) continue;  // folders and links are never copies
        const size_t local = s.count();
        if (local >= UINT32_MAX || s.names.size() + item.name.size() > UINT32_MAX) {
            s.problem = "database '" + title + "': too many entries to compare";
            break;
        }
        const std::string_view key = copyNameKey(item.name, rs.rule.ignoreCase, scratch);
        uint64_t nameKey = entryKey(key, size, time, rs.rule.sameTime);
        if (rs.rule.byContent) {
            nameKey &= ~kContentKeyBit;
            const int64_t line = static_cast<int64_t>(lines) - 1;  // among the lines after the header
            const bool has = prints.has(line);
            s.printed.push_back(has);
            s.prints.push_back(has ? prints.values[static_cast<size_t>(line)] : Fingerprint{});
            if (has) s.keys->push_back({contentKey(s.prints.back()), static_cast<uint32_t>(local)});
        }
        s.keys->push_back({nameKey, static_cast<uint32_t>(local)});
        const size_t at = s.names.size();
        s.names.resize(at + item.name.size());
        if (!item.name.empty()) std::memcpy(s.names.data() + at, item.name.data(), item.name.size());
        s.nameEnds.push_back(static_cast<uint32_t>(s.names.size()));
        s.folderNumbers.push_back(static_cast<uint32_t>(folder));
        s.sizes.push_back(size);
        s.times.push_back(time);
    }
    if (!reader.error() && s.problem.empty())
        s.problem = "database '" + title + "': item file not readable: " + reader.error().message;
    if (s.keys->size() < 2) return;
    std::sort(s.keys->data(), s.keys->data() + s.keys->size(), [](const SortKey& a, const SortKey& b) {
        return a.key != b.key ? a.key < b.key : a.local < b.local;
    });
}

// Reads every source, two at once when the machine has the processors for it.
void readAll(const ReadSettings& rs, CopyData& data, int threads, std::stop_token stop,
             CopyReadSummary& out) {
    const size_t n = data.sources.size();
    size_t want = threads == 1   ? 1
                  : threads == 0 ? (severalProcessors() ? 2 : 1)
                                 : static_cast<size_t>(threads);
    want = std::max<size_t>(1, std::min(want, n));
    // Under an address-space limit each reading thread reserves within its share of half the room.
    ReadSettings settings = rs;
    if (const int64_t room = addressRoomNow(); room >= 0)
        settings.reserveWithin = room / 2 / static_cast<int64_t>(want);
    std::atomic<size_t> next{0};
    // A failed allocation on any thread ends the reading of every thread; the caller's thread throws it
    // again once all have ended (one leaving a thread would end the program).
    std::vector<std::exception_ptr> failures(want);
    std::atomic<bool> failed{false};
    auto work = [&settings, &data, &next, &failures, &failed, n](size_t t, std::stop_token token) {
        try {
            for (size_t i; !failed && (i = next.fetch_add(1)) < n;)
                readSource(settings, *data.sources[i], token);
        } catch (const std::bad_alloc&) {
            failures[t] = std::current_exception();
            failed = true;
        }
    };
    std::vector<std::thread> helpers;
    for (size_t t = 1; t < want; ++t) {
        try {
            helpers.emplace_back(work, t, stop);
        } catch (const std::system_error&) {
            break;  // no thread to be had: the caller reads the rest
        }
    }
    work(0, stop);
    for (auto& h : helpers) h.join();
    for (const std::exception_ptr& f : failures)
        if (f) std::rethrow_exception(f);
    for (const auto& s : data.sources) {
        out.files += static_cast<int64_t>(s->count());
        out.skippedLines += s->skippedLines;
        out.stopped = out.stopped || s->stopped;
    }
}

// The problems of the sources, once the report is made (a path file read again may add one), and the
// databases compared by name and size for want of fingerprints.
void collectProblems(const CopyData& data, CopyReadSummary& out) {
    for (const auto& s : data.sources) {
        if (!s->problem.empty()) out.problems.push_back(s->problem);
        if (s->withoutFingerprints) out.withoutFingerprints.push_back(s->source.title);
    }
}

inline uint64_t member(size_t source, uint32_t local) { return uint64_t(source) << 32 | local; }
inline size_t sourceOf(uint64_t m) { return static_cast<size_t>(m >> 32); }
inline uint32_t localOf(uint64_t m) { return static_cast<uint32_t>(m); }

// Calls fn(run, key) for every run of entries with one key, across all sources (members as source << 32 |
// local). The sources' keys are sorted, so this is a merge of sorted lists.
template <typename Fn>
void forEachRun(const CopyData& data, Fn&& fn) {
    using Head = std::pair<uint64_t, size_t>;  // next key of a source, the source
    std::priority_queue<Head, std::vector<Head>, std::greater<Head>> heads;
    std::vector<size_t> pos(data.sources.size(), 0);
    for (size_t s = 0; s < data.sources.size(); ++s)
        if (data.sources[s]->keys->size() > 0) heads.push({uint64_t{(*data.sources[s]->keys)[0].key}, s});
    std::vector<uint64_t> run;
    while (!heads.empty()) {
        const uint64_t key = heads.top().first;
        run.clear();
        while (!heads.empty() && heads.top().first == key) {
            const size_t s = heads.top().second;
            heads.pop();
            const auto& keys = *data.sources[s]->keys;
            size_t& p = pos[s];
            for (; p < keys.size() && keys[p].key == key; ++p) run.push_back(member(s, keys[p].local));
            if (p < keys.size()) heads.push({uint64_t{keys[p].key}, s});
        }
        fn(run, key);
    }
}

// True when two entries are copies by the rule (their keys are equal already, which says nothing sure).
class SameFile {
  public:
    SameFile(const CopyData& data, const CopyRule& rule) : data_(data), rule_(rule) {}
    bool operator()(uint64_t a, uint64_t b) {
        const SourceEntries& x = *data_.sources[sourceOf(a)];
        const SourceEntries& y = *data_.sources[sourceOf(b)];
        const uint32_t i = localOf(a), j = localOf(b);
        if (x.sizes[i] != y.sizes[j]) return false;
        if (rule_.sameTime && x.times[i] != y.times[j]) return false;
        return copyNameKey(x.name(i), rule_.ignoreCase, one_) ==
               copyNameKey(y.name(j), rule_.ignoreCase, two_);
    }
    // Both have fingerprints: equal contents.
    bool sameContents(uint64_t a, uint64_t b) const {
        const SourceEntries& x = *data_.sources[sourceOf(a)];
        const SourceEntries& y = *data_.sources[sourceOf(b)];
        const uint32_t i = localOf(a), j = localOf(b);
        return x.hasPrint(i) && y.hasPrint(j) && x.prints[i] == y.prints[j] && x.sizes[i] == y.sizes[j];
    }
    bool hasPrint(uint64_t m) const { return data_.sources[sourceOf(m)]->hasPrint(localOf(m)); }

  private:
    const CopyData& data_;
    const CopyRule& rule_;
    std::string one_, two_;
};

std::unique_ptr<CopyData> makeData(const std::vector<CopySource>& sources) {
    auto data = std::make_unique<CopyData>();
    for (const auto& s : sources) {
        data->sources.push_back(std::make_unique<SourceEntries>());
        data->sources.back()->source = s;
    }
    return data;
}

}  // namespace

struct DuplicateReport::Group {
    size_t first = 0;  // in members_
    uint32_t count = 0;
    int64_t size = 0;
    int64_t wasted = 0;
    CopyMatch match = CopyMatch::NameAndSize;
};

DuplicateReport::DuplicateReport() = default;
DuplicateReport::DuplicateReport(DuplicateReport&&) noexcept = default;
DuplicateReport& DuplicateReport::operator=(DuplicateReport&&) noexcept = default;
DuplicateReport::~DuplicateReport() = default;

size_t DuplicateReport::groups() const { return groups_.size(); }
size_t DuplicateReport::copies(size_t group) const { return groups_[group].count; }
int64_t DuplicateReport::size(size_t group) const { return groups_[group].size; }
int64_t DuplicateReport::wasted(size_t group) const { return groups_[group].wasted; }
CopyMatch DuplicateReport::match(size_t group) const { return groups_[group].match; }
CopyEntry DuplicateReport::copy(size_t group, size_t k) const {
    const uint64_t m = members_[groups_[group].first + k];
    return data_->entry(sourceOf(m), localOf(m));
}

DuplicateReport findDuplicates(const std::string& dbFolder, const std::vector<CopySource>& sources,
                               const CopyRule& rule, int64_t minSize, int threads, std::stop_token stop) {
    DuplicateReport report;
    report.data_ = makeData(sources);
    CopyData& data = *report.data_;
    readAll({dbFolder, rule, minSize}, data, threads, stop, report.read);

    // Runs of one key hold the copies, and (rarely) entries whose key is the same by chance: each run
    // is split into classes of entries that are the same file.
    SameFile same(data, rule);
    std::vector<uint64_t> rest, group;
    forEachRun(data, [&](std::vector<uint64_t>& run, uint64_t key) {
        const bool content = rule.byContent && (key & kContentKeyBit);
        while (run.size() >= 2) {
            group.assign(1, run[0]);
            rest.clear();
            for (size_t i = 1; i < run.size(); ++i)
                ((content ? same.sameContents(run[0], run[i]) : same(run[0], run[i])) ? group : rest)
                    .push_back(run[i]);
            // By content, a group by name and size needs an entry without a fingerprint: entries that
            // all have one are copies by their contents alone.
            const bool counts =
                content || !rule.byContent ||
                std::any_of(group.begin(), group.end(), [&](uint64_t m) { return !same.hasPrint(m); });
            if (group.size() >= 2 && counts) {
                DuplicateReport::Group g;
                g.match = content ? CopyMatch::Content : CopyMatch::NameAndSize;
                g.first = report.members_.size();
                g.count = static_cast<uint32_t>(group.size());
                g.size = data.sources[sourceOf(group[0])]->sizes[localOf(group[0])];
                if (__builtin_mul_overflow(g.size, int64_t{g.count - 1}, &g.wasted)) g.wasted = INT64_MAX;
                report.members_.insert(report.members_.end(), group.begin(), group.end());
                report.groups_.push_back(g);
                report.totalCopies += g.count;
                report.totalWasted =
                    report.totalWasted > INT64_MAX - g.wasted ? INT64_MAX : report.totalWasted + g.wasted;
            }
            run.swap(rest);
        }
    });

    // Inside a group: by database title (then the database's place in the list), folder, place.
    std::vector<size_t> byTitle(sources.size()), rank(sources.size());
    for (size_t i = 0; i < byTitle.size(); ++i) byTitle[i] = i;
    std::stable_sort(byTitle.begin(), byTitle.end(),
                     [&](size_t a, size_t b) { return sources[a].title < sources[b].title; });
    for (size_t i = 0; i < byTitle.size(); ++i) rank[byTitle[i]] = i;
    // The folder texts of the copies only: a path file is read again for them, not kept whole, and
    // only once the keys are given back.
    for (auto& s : data.sources) s->keys.reset();
    {
        std::vector<std::vector<uint32_t>> locals(data.sources.size());
        for (uint64_t m : report.members_) locals[sourceOf(m)].push_back(localOf(m));
        for (size_t i = 0; i < data.sources.size(); ++i) data.sources[i]->readFolders(std::move(locals[i]));
        collectProblems(data, report.read);
    }
    auto folderOf = [&data](uint64_t m) { return data.sources[sourceOf(m)]->folder(localOf(m)); };
    for (const auto& g : report.groups_) {
        auto begin = report.members_.begin() + static_cast<ptrdiff_t>(g.first);
        std::sort(begin, begin + g.count, [&](uint64_t a, uint64_t b) {
            if (rank[sourceOf(a)] != rank[sourceOf(b)]) return rank[sourceOf(a)] < rank[sourceOf(b)];
            const int c = folderOf(a).compare(folderOf(b));
            return c != 0 ? c < 0 : localOf(a) < localOf(b);
        });
    }
    // Groups: most wasted bytes first, then name, size, time, and the first copy's place.
    std::sort(report.groups_.begin(), report.groups_.end(),
              [&](const DuplicateReport::Group& a, const DuplicateReport::Group& b) {
                  if (a.wasted != b.wasted) return a.wasted > b.wasted;
                  const uint64_t ma = report.members_[a.first], mb = report.members_[b.first];
                  const int c = data.sources[sourceOf(ma)]
                                    ->name(localOf(ma))
                                    .compare(data.sources[sourceOf(mb)]->name(localOf(mb)));
                  if (c != 0) return c < 0;
                  if (a.size != b.size) return a.size < b.size;
                  const int64_t ta = data.sources[sourceOf(ma)]->times[localOf(ma)];
                  const int64_t tb = data.sources[sourceOf(mb)]->times[localOf(mb)];
                  if (ta != tb) return ta < tb;
                  if (rank[sourceOf(ma)] != rank[sourceOf(mb)])
                      return rank[sourceOf(ma)] < rank[sourceOf(mb)];
                  return localOf(ma) < localOf(mb);
              });
    return report;
}

MissingReport::MissingReport() = default;
MissingReport::MissingReport(MissingReport&&) noexcept = default;
MissingReport& MissingReport::operator=(MissingReport&&) noexcept = default;
MissingReport::~MissingReport() = default;

CopyEntry MissingReport::entry(size_t i) const { return data_->entry(0, missing_[i]); }
CopyMatch MissingReport::match(size_t i) const {
    return data_->sources[0]->hasPrint(missing_[i]) ? CopyMatch::Content : CopyMatch::NameAndSize;
}

const char* copyMatchWord(CopyMatch match) { return match == CopyMatch::Content ? "content" : "name-size"; }

MissingReport findMissing(const std::string& dbFolder, const CopySource& from,
                          const std::vector<CopySource>& in, const CopyRule& rule, int threads,
                          std::stop_token stop) {
    MissingReport report;
    std::vector<CopySource> sources{from};
    sources.insert(sources.end(), in.begin(), in.end());
    report.data_ = makeData(sources);
    CopyData& data = *report.data_;
    readAll({dbFolder, rule, INT64_MIN}, data, threads, stop, report.read);

    const SourceEntries& first = *data.sources[0];
    std::vector<bool> found(first.count(), false);
    SameFile same(data, rule);
    forEachRun(data, [&](const std::vector<uint64_t>& run, uint64_t key) {
        if (run.size() < 2) return;
        const bool content = rule.byContent && (key & kContentKeyBit);
        for (uint64_t m : run) {
            if (sourceOf(m) != 0 || found[localOf(m)]) continue;
            for (uint64_t o : run) {
                if (sourceOf(o) == 0) continue;
                // By content, the name rule holds only where one of the two has no fingerprint.
                const bool copy =
                    content ? same.sameContents(m, o)
                            : same(m, o) && (!rule.byContent || !same.hasPrint(m) || !same.hasPrint(o));
                if (copy) {
                    found[localOf(m)] = true;
                    break;
                }
            }
        }
    });
    report.files = static_cast<int64_t>(first.count());
    for (size_t i = 0; i < found.size(); ++i)
        if (!found[i]) report.missing_.push_back(static_cast<uint32_t>(i));
    collectProblems(data, report.read);
    for (auto& s : data.sources) s->keys.reset();
    data.sources.resize(1);  // the others are no longer needed: their memory goes before the folders come
    SourceEntries& kept = *data.sources[0];
    const bool hadProblem = !kept.problem.empty();
    kept.readFolders(report.missing_);
    if (!hadProblem && !kept.problem.empty()) report.read.problems.push_back(kept.problem);
    return report;
}

CopyReadSummary findCopiesOf(const std::string& dbFolder, const std::vector<CopySource>& sources,
                             std::string_view name, int64_t size, int64_t time, const CopyRule& rule,
                             ResultSink& sink, std::stop_token stop, const Fingerprint* contents) {
    CopyReadSummary summary;
    std::string scratch;
    const std::string wanted(copyNameKey(name, rule.ignoreCase, scratch));
    LineReader reader;  // one buffer for every item file
    reader.keepPlaceOfLongLines(true);
    for (size_t i = 0; i < sources.size() && !summary.stopped; ++i) {
        const CopySource& src = sources[i];
        auto problem = [&](const std::string& what, const std::string& message) {
            summary.problems.push_back("database '" + src.title + "': " + what + ": " + message);
            sink.problem(summary.problems.back());
        };
        if (!isPlainFileStem(src.realName)) {
            summary.problems.push_back("database '" + src.title + "': unusable file name '" + src.realName +
                                       "'");
            sink.problem(summary.problems.back());
            continue;
        }
        // The path file is opened now and read at the first copy (none is read for a database without).
        auto table = std::make_shared<PathTable>();
        if (Status st = table->open(dbFolder + src.realName + ".prt"); !st) {
            problem("path file not readable", st.message);
            continue;
        }
        const std::shared_ptr<const PathTable> paths = table;
        // By content when this database keeps fingerprints for its item file as it is.
        FingerprintSet prints;
        const bool byContent = contents && readFingerprintFile(fingerprintPath(dbFolder, src.realName),
                                                               dbFolder + src.realName + ".dbt", prints);
        if (Status st = reader.open(dbFolder + src.realName + ".dbt"); !st) {
            problem("item file not readable", st.message);
            continue;
        }
        std::string_view l;
        bool header = true;
        uint64_t lines = 0;
        while (reader.next(l)) {
            if (header) {
                header = false;
                continue;
            }
            if ((++lines % kStopEvery) == 0 && stop.stop_requested()) {
                summary.stopped = true;
                break;
            }
            if (reader.lastLineWasLong()) {
                ++summary.skippedLines;
                continue;
            }
            const int64_t line = static_cast<int64_t>(lines) - 1;  // among the lines after the header
            if (byContent && !(prints.has(line) && prints.values[static_cast<size_t>(line)] == *contents))
                continue;
            // Only the name is split off every line, as the search run does; the rest only for a match.
            const size_t first = findFieldSeparator(l, 0);
            const size_t second =
                first == std::string_view::npos ? first : findFieldSeparator(l, first + kSepLen);
            if (second == std::string_view::npos) {
                ++summary.skippedLines;
                continue;
            }
            if (!byContent && copyNameKey(l.substr(first + kSepLen, second - first - kSepLen),
                                          rule.ignoreCase, scratch) != wanted)
                continue;
            if (!table->read()) {
                if (Status st = table->readOpened(); !st) {
                    problem("path file not readable", st.message);
                    break;
                }
            }
            ItemLine item;
            int64_t folder = 0, itemSize = 0, itemTime = 0;
            std::string_view folderText;
            if (!readItemLine(
                    l, [&](uint64_t k) { return table->folder(static_cast<size_t>(k), folderText); }, item,
                    folder, itemSize, itemTime)) {
                ++summary.skippedLines;
                continue;
            }
            if (item.kind != 'a' || itemSize != size || (!byContent && rule.sameTime && itemTime != time))
                continue;
            FoundItem f;
            f.name = item.name;
            f.folder = folderText;
            f.folderNumber = static_cast<size_t>(folder);
            f.paths = &paths;
            f.kind = item.kind;
            f.rawSize = item.size;
            f.rawTime = item.time;
            f.size = itemSize;
            f.time = itemTime;
            f.row = src.row;
            f.database = src.title;
            f.realName = src.realName;
            sink.add(f);
            ++summary.files;
        }
        if (!reader.error()) problem("item file not readable", reader.error().message);
    }
    return summary;
}

bool fingerprintOfEntry(const std::string& dbFolder, const std::string& realName, std::string_view folder,
                        std::string_view name, int64_t size, Fingerprint& out) {
    if (!isPlainFileStem(realName)) return false;
    const CatalogueFiles files{dbFolder + realName + ".dbt", dbFolder + realName + ".prt"};
    FingerprintSet prints;
    if (!readFingerprintFile(fingerprintPath(dbFolder, realName), files.items, prints)) return false;
    bool found = false;
    const Status st = forEachCatalogueEntry(files, [&](const EntryView& e) {
        if (found || e.kind != 'a' || e.size != size || e.name != name || e.folder != folder ||
            !prints.has(e.line))
            return;
        out = prints.values[static_cast<size_t>(e.line)];
        found = true;
    });
    return st && found;
}

namespace {

void setCopiesRowStatus(TolvikState& state, ResultSink& sink, size_t row, std::string_view code) {
    SearchDbEntry& e = state.searchList[row].entry;
    e.TypeStatus = std::string(code);
    e.Status = state.captions.get(statusCaptionKey(code));
    notifyRowChanged(state.listListener, ListId::Search, static_cast<int>(row));
    sink.rowStatusChanged(row);
}

}  // namespace

SearchSummary runFindCopies(TolvikState& state, const CopyTarget& target, ResultSink& sink,
                            std::stop_token stop) {
    SearchSummary summary;
    if (indexRunActive(state)) {  // an index run is writing (a stale semaphore file is removed)
        summary.outcome = SearchOutcome::Refused;
        summary.message = state.captions.get(caption::kPleaseStopIndex);
        return summary;
    }
    const bool anyTicked = std::any_of(state.searchList.begin(), state.searchList.end(),
                                       [](const SearchRow& r) { return r.ticked; });
    if (!anyTicked || state.vHiloSearchStart) {
        state.vHiloSearchStart = false;
        return summary;  // NotStarted
    }
    state.vHiloSearchStart = true;
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < state.searchList.size(); ++i) {
        if (state.searchList[i].ticked) {
            setCopiesRowStatus(state, sink, i, status::kQueued);
        } else {
            state.searchList[i].entry.Status.clear();
            notifyRowChanged(state.listListener, ListId::Search, static_cast<int>(i));
            sink.rowStatusChanged(i);
        }
    }
    summary.outcome = SearchOutcome::Finished;
    Fingerprint contents;
    const bool byContent =
        !target.realName.empty() &&
        fingerprintOfEntry(state.vPathDB, target.realName, target.folder, target.name, target.size, contents);
    for (size_t i = 0; i < state.searchList.size(); ++i) {
        const SearchRow& row = state.searchList[i];
        if (!row.ticked || row.entry.NameRealHide == state.vNameIndexDBNow) continue;
        setCopiesRowStatus(state, sink, i, status::kSearching);
        const CopySource source{row.entry.Name, row.entry.NameRealHide, i};
        CopyReadSummary read = findCopiesOf(state.vPathDB, {source}, target.name, target.size, target.time,
                                            CopyRule{}, sink, stop, byContent ? &contents : nullptr);
        summary.found += read.files;
        summary.skippedLines += read.skippedLines;
        if (read.stopped) {
            ++summary.databases;
            setCopiesRowStatus(state, sink, i, status::kStopped);
            summary.outcome = SearchOutcome::Stopped;
            break;
        }
        if (!read.problems.empty()) {
            summary.problems.insert(summary.problems.end(), read.problems.begin(), read.problems.end());
            summary.unreadable.push_back(row.entry.Name);
            setCopiesRowStatus(state, sink, i, status::kPathNotFound);
            continue;
        }
        ++summary.databases;
        setCopiesRowStatus(state, sink, i, status::kFinished);
    }
    summary.elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    sink.finished(summary);
    state.vHiloSearchStart = false;
    return summary;
}

std::string_view copyNameKey(std::string_view name, bool ignoreCase, std::string& scratch) {
    if (!ignoreCase) return name;
    bool ascii = true, upper = false;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80) {
            ascii = false;
            break;
        }
        upper = upper || static_cast<unsigned>(u - 'A') < 26u;
    }
    if (ascii && !upper) return name;
    if (!ascii && isValidUtf8(name)) {
        const QByteArray folded =
            QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toCaseFolded().toUtf8();
        scratch.assign(folded.constData(), static_cast<size_t>(folded.size()));
        return scratch;
    }
    scratch.assign(name);
    for (char& c : scratch)
        if (static_cast<unsigned>(static_cast<unsigned char>(c) - 'A') < 26u) c = static_cast<char>(c + 32);
    return scratch;
}

}  // namespace tolvik
