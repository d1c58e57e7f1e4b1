/*
 * Keeps search results as compact fixed-size rows whose variable text lies elsewhere: names and
 * unusual number texts in arena chunks, folders in path tables reached through a folder reference
 * and a source. add() appends one found item, while a Placer empties the table, sizes it and
 * registers sources for rows set by position. The readers rebuild cell texts from these parts on
 * demand. Sorting moves only the rows, so record pointers and folder indexes stay good. Each sort
 * leaves tied rows in the order they had, which makes successive sorts by different columns
 * combine.
 */
#include "search/result_table.h"

#include <charconv>
#include <cstring>

#include "core/format.h"
#include "search/wildcard.h"
#include "texts/caption_keys.h"

namespace tolvik {

namespace {

// The usual size of an arena chunk; allocate() exceeds it only for a single record that would not
// fit.
constexpr size_t kChunk = kHugePage;
constexpr std::string_view kNoExtensionKey = ".~~~";

bool blank(std::string_view s) { return trimView(s).empty(); }

bool isFolderKind(char kind) { return kind == 'f' || kind == 'F'; }

// True when `raw` is what std::to_chars writes for `value`: then the text need not be kept. Told
// without writing the number: digits without a leading zero (and no "-0") that read as the value.
bool plainDecimal(std::string_view raw, int64_t value) {
    const bool negative = !raw.empty() && raw[0] == '-';
    const std::string_view digits = raw.substr(negative ? 1 : 0);
    if (digits.empty() || digits.size() > 19) return false;  // 19 digits hold every 64-bit value
    if (digits[0] == '0' && (digits.size() > 1 || negative)) return false;
    uint64_t magnitude = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
    }
    // Negating in unsigned arithmetic also works for the lowest int64_t, whose magnitude
    // 9223372036854775808 has no signed form.
    const uint64_t expected = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return negative == (value < 0) && magnitude == expected;
}

// The view points into `buf`, so it lasts only as long as the caller's buffer. The longest int64_t
// text has 20 characters, and the error code is not looked at.
std::string_view decimal(int64_t value, NumberText& buf) {
    auto [p, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    return {buf.data(), static_cast<size_t>(p - buf.data())};
}

// First 8 bytes of a text with A-Z folded, big-endian, zero-padded: comparing two of them as numbers
// orders the texts as compareFoldedText does, up to ties.
uint64_t foldedPrefix(std::string_view key) {
    uint64_t v = 0;
    for (size_t i = 0; i < 8; ++i) {
        // The shift runs for missing bytes too, so a short text ends up left-aligned: "7z" gives
        // 0x377A followed by six zero bytes and sorts before "7za".
        v <<= 8;
        if (i < key.size()) v |= kFoldAscii[static_cast<unsigned char>(key[i])];
    }
    return v;
}

// Ranks of texts under the folded order, equal texts sharing a rank. Returns the number of ranks.
uint32_t rankTexts(const std::vector<std::string_view>& texts, std::vector<uint32_t>& rank) {
    std::vector<uint32_t> order(texts.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](uint32_t a, uint32_t b) { return compareFoldedText(texts[a], texts[b]) < 0; });
    rank.assign(texts.size(), 0);
    uint32_t r = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        if (k > 0 && compareFoldedText(texts[order[k - 1]], texts[order[k]]) != 0) ++r;
        rank[order[k]] = r;
    }
    return texts.empty() ? 0 : r + 1;
}

}  // namespace

ResultTable::ResultTable(const Captions& captions) {
    // A language file may set the caption empty: the extension is then blank and sorts as none.
    folderExtension_ = " " + captions.get(caption::kFolder);
}

// Dropping the chunks leaves earlier record pointers dangling, so the rows go with them. Zeroing
// the chunk counters and resetting the last path table and search row make the next add() begin a
// new chunk and a new source. The folder caption is kept.
void ResultTable::clear() {
    rows_.clear();
    chunks_.clear();
    chunkUsed_ = chunkSize_ = arenaBytes_ = 0;
    folders_.clear();
    sources_.clear();
    lastPaths_ = nullptr;
    lastSearchRow_ = SIZE_MAX;
    owners_.clear();
}

// Hands out bytes from the last chunk, or opens a new one when they do not fit, leaving the old
// tail unused. Chunks are not resized after that because rows hold raw pointers into them. Nothing
// is aligned, which is why lengths inside records are copied with memcpy.
char* ResultTable::allocate(size_t need) {
    if (chunks_.empty() || chunkSize_ - chunkUsed_ < need) {
        chunks_.emplace_back(std::max(kChunk, need));
        chunkSize_ = chunks_.back().size();
        arenaBytes_ += chunkSize_;
        chunkUsed_ = 0;
    }
    char* p = chunks_.back().data() + chunkUsed_;
    chunkUsed_ += need;
    return p;
}

void ResultTable::add(const FoundItem& item) {
    // A new source for each database, and for each path table of it.
    const void* pathsKey = item.paths ? item.paths->get() : nullptr;
    // Items without a path table need a source that owns one, since their folder text is appended
    // there. A last source that only borrows its table cannot serve them, even for the same search
    // row.
    if (sources_.empty() || item.row != lastSearchRow_ || pathsKey != lastPaths_ ||
        (!pathsKey && !sources_.back().own)) {
        Source s;
        s.title.assign(item.database);
        s.realName.assign(item.realName);
        if (item.paths) {
            s.paths = *item.paths;
        } else {
            s.own = std::make_shared<PathTable>();
            s.paths = s.own;
        }
        sources_.push_back(std::move(s));
        lastSearchRow_ = item.row;
        lastPaths_ = pathsKey;
    }
    const uint32_t source = static_cast<uint32_t>(sources_.size() - 1);
    Source& src = sources_.back();
    // Entries of one folder come together: one reference per stretch.
    uint32_t number;
    if (src.own) {
        std::string_view last;
        // Only the last line is compared, so a folder that returns after another one gets a second
        // line. Sorting by folder still treats both as equal because it ranks the texts.
        const bool same =
            src.own->lines() > 0 && src.own->folder(src.own->lines() - 1, last) && last == item.folder;
        number = same ? static_cast<uint32_t>(src.own->lines() - 1) : src.own->append(item.folder);
    } else {
        number = static_cast<uint32_t>(item.folderNumber);
    }
    // A row stores one index into folders_, so this pair of source and line number is written once
    // for neighbouring rows that share it.
    if (folders_.empty() || folders_.back().source != source || folders_.back().number != number)
        folders_.push_back({source, number});

    // A negative plainSize means the caller has not decided, and the text is checked here; 0 means
    // the raw text differs from the number, a positive value that it matches. plainTime works the
    // same way.
    const bool oddSize = item.plainSize >= 0 ? item.plainSize == 0 : !plainDecimal(item.rawSize, item.size);
    const bool oddTime = item.plainTime >= 0 ? item.plainTime == 0 : !plainDecimal(item.rawTime, item.time);
    char* p = allocate(recordBytes(item.name.size(), oddSize, item.rawSize, oddTime, item.rawTime));
    Row r;
    r.rec = p;
    writeRecord(p, item.kind, item.name, oddSize, item.rawSize, oddTime, item.rawTime);
    // writeRecord() fills the flag byte with the two odd-text bits only, so the archive bit has to
    // be added after it.
    if (item.inArchive) p[1] = static_cast<char>(p[1] | kInArchive);
    r.size = item.size;
    r.time = item.time;
    r.nameLen = static_cast<uint32_t>(item.name.size());
    r.folder = static_cast<uint32_t>(folders_.size() - 1);
    rows_.push_back(r);
}

// Must add up to exactly what writeRecord() writes, since allocate() reserves no more. A
// five-letter name with the odd size text "007" takes kHeader + 5 + 4 + 3 bytes.
size_t ResultTable::recordBytes(size_t nameLen, bool oddSize, std::string_view rawSize, bool oddTime,
                                std::string_view rawTime) {
    size_t need = kHeader + nameLen;
    if (oddSize) need += 4 + rawSize.size();
    if (oddTime) need += 4 + rawTime.size();
    return need;
}

// Lays out kind, flags, name, then each odd text behind a 4-byte length, size before time.
// oddText() depends on that order. Returns the first byte after the record, so records can be
// written back to back.
char* ResultTable::writeRecord(char* p, char kind, std::string_view name, bool oddSize,
                               std::string_view rawSize, bool oddTime, std::string_view rawTime) {
    *p++ = kind;
    *p++ = static_cast<char>((oddSize ? kOddSize : 0) | (oddTime ? kOddTime : 0));
    // An empty view may have no data pointer at all, which memcpy must never see.
    if (!name.empty()) std::memcpy(p, name.data(), name.size());
    p += name.size();
    for (auto [odd, text] : {std::pair{oddSize, rawSize}, std::pair{oddTime, rawTime}}) {
        if (!odd) continue;
        uint32_t len = static_cast<uint32_t>(text.size());
        std::memcpy(p, &len, 4);
        if (len) std::memcpy(p + 4, text.data(), len);
        p += 4 + len;
    }
    return p;
}

// Gives the key used for sorting, where extension() gives the text to show: a file without an
// extension shows an empty cell but sorts under ".~~~".
std::string_view ResultTable::fileExtensionKey(std::string_view name) {
    std::string_view ext = fileExtension(name);
    return blank(ext) ? kNoExtensionKey : ext;
}

// A caption that is blank puts folders under the same key as files without an extension, so the
// two mix when sorted. Otherwise the leading space keeps the key apart from it.
std::string_view ResultTable::folderExtensionKey() const {
    return blank(folderExtension_) ? kNoExtensionKey : std::string_view(folderExtension_);
}

// Clearing comes first so that source numbers handed out by this Placer start at 0.
ResultTable::Placer::Placer(ResultTable& table, size_t rows) : table_(table) {
    table_.clear();
    table_.rows_.grow(rows, false);  // set() sets each row once
}

// Returns the index of the new source, valid until the table is cleared. A non-null `owner` is
// held by the table for that same time, keeping alive what it stands for.
uint32_t ResultTable::Placer::source(std::shared_ptr<const PathTable> paths, std::string_view title,
                                     std::shared_ptr<const void> owner, std::string_view realName) {
    Source s;
    s.paths = std::move(paths);
    s.title.assign(title);
    s.realName.assign(realName);
    table_.sources_.push_back(std::move(s));
    if (owner) table_.owners_.push_back(std::move(owner));
    return static_cast<uint32_t>(table_.sources_.size() - 1);
}

// The flag for `which` must be set in the record, or the length would be read from bytes that are
// not one. The size text, when there is one, is stepped over to reach the time text.
std::string_view ResultTable::oddText(const Row& r, uint8_t which) const {
    const char* p = r.rec + kHeader + r.nameLen;
    const uint8_t flags = static_cast<uint8_t>(r.rec[1]);
    uint32_t len;
    if (which == kOddTime && (flags & kOddSize)) {
        std::memcpy(&len, p, 4);
        p += 4 + len;
    }
    std::memcpy(&len, p, 4);
    return {p + 4, len};
}

// The view points either into the record or into `buf`, depending on the flag, so callers must
// keep both alive while they use it.
std::string_view ResultTable::rawSize(size_t i, NumberText& buf) const {
    const Row& r = row(i);
    if (static_cast<uint8_t>(r.rec[1]) & kOddSize) return oddText(r, kOddSize);
    return decimal(r.size, buf);
}

std::string_view ResultTable::rawModified(size_t i, NumberText& buf) const {
    const Row& r = row(i);
    if (static_cast<uint8_t>(r.rec[1]) & kOddTime) return oddText(r, kOddTime);
    return decimal(r.time, buf);
}

std::string_view ResultTable::folder(size_t i) const {
    const FolderRef& f = folders_[row(i).folder];
    std::string_view out;
    sources_[f.source].paths->folder(f.number, out);
    return out;
}

// Rows past the end are ignored, so a loop may ask for a fixed distance ahead without checking.
// The record is fetched at stage 0 only; the path table gets every stage.
void ResultTable::prefetch(size_t i, int stage) const {
    if (i >= rows_.size()) return;
    const Row& r = row(i);
    const FolderRef& f = folders_[r.folder];
    if (stage == 0) prefetchLine(r.rec);
    sources_[f.source].paths->prefetch(f.number, stage);
}

std::string_view ResultTable::keyOf(const Row& r) const {
    if (isFolderKind(r.rec[0])) return folderExtensionKey();
    return fileExtensionKey({r.rec + kHeader, r.nameLen});
}

std::string_view ResultTable::extension(size_t i) const {
    const Row& r = row(i);
    if (isFolderKind(r.rec[0])) return folderExtension_;
    return fileExtension({r.rec + kHeader, r.nameLen});
}

std::string_view ResultTable::extensionKey(size_t i) const { return keyOf(row(i)); }

std::string ResultTable::sizeText(size_t i) const {
    NumberText buf;
    // Compares the original text, not the number: a raw "00" or an empty text with size 0 goes on
    // to the general formatter.
    if (rawSize(i, buf) == "0") return "0 Bytes";
    std::string out;
    appendSizeText(out, row(i).size, NumberSeparators::system().decimal);
    return out;
}

// The formatter is built on the first call and kept for later ones, through a member that this
// const method may change.
std::string ResultTable::modifiedText(size_t i) const {
    if (!modified_) modified_ = std::make_unique<ModifiedFormatter>();
    return modified_->format(row(i).time);
}

std::string ResultTable::cellText(size_t i, Column column) const {
    // Backs the views returned by rawSize() and rawModified(); they are copied into a string
    // before it goes out of scope.
    NumberText buf;
    switch (column) {
        case Column::Number:
            // Row numbers shown start at 1, so index 0 reads "1".
            return FormatCount(static_cast<int64_t>(i) + 1);
        case Column::Name:
            return std::string(name(i));
        case Column::Folder:
            return std::string(folder(i));
        case Column::Extension:
            return std::string(extension(i));
        case Column::Size:
            return sizeText(i);
        case Column::Modified:
            return modifiedText(i);
        case Column::Database:
            return std::string(database(i));
        case Column::RawSize:
            return std::string(rawSize(i, buf));
        case Column::ExtensionKey:
            return std::string(extensionKey(i));
        case Column::TypeFile:
            return std::string(1, kind(i));
        case Column::RawModified:
            return std::string(rawModified(i, buf));
    }
    return {};
}

ResultEntry ResultTable::entry(size_t i) const {
    ResultEntry e;
    e.Name = cellText(i, Column::Name);
    e.Folder = cellText(i, Column::Folder);
    e.Extension = cellText(i, Column::Extension);
    e.Size = cellText(i, Column::Size);
    e.Modified = cellText(i, Column::Modified);
    e.Database = cellText(i, Column::Database);
    e.RawSize = cellText(i, Column::RawSize);
    e.ExtensionKey = cellText(i, Column::ExtensionKey);
    e.TypeFile = cellText(i, Column::TypeFile);
    e.RawModified = cellText(i, Column::RawModified);
    return e;
}

std::vector<ResultEntry> ResultTable::entries() const {
    std::vector<ResultEntry> out;
    out.reserve(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i) out.push_back(entry(i));
    return out;
}

size_t ResultTable::bytes() const {
    // arenaBytes_ counts whole chunks, including their unused tails.
    size_t n = rows_.bytes() + arenaBytes_ + folders_.bytes();
    for (const auto& s : sources_) n += s.paths->bytes() + s.title.capacity();
    return n;
}

// The row's record stays untouched; only its folder index changes. The old folder reference
// remains in folders_, as other rows may still use it.
void ResultTable::setFolder(size_t i, const std::string& folder) {
    // Changed folders go to a path table of their own beside their database's, under the same title.
    const uint32_t from = folders_[row(i).folder].source;
    // UINT32_MAX marks a source with no companion for changed folders yet. If source 0 gets
    // companion 3, both then name 3 in `rewritten`, so changing the row again finds source 3 and
    // creates nothing.
    if (sources_[from].rewritten == UINT32_MAX) {
        Source s;
        s.title = sources_[from].title;
        s.realName = sources_[from].realName;
        s.own = std::make_shared<PathTable>();
        s.paths = s.own;
        s.rewritten = static_cast<uint32_t>(sources_.size());  // a row changed twice stays in it
        sources_[from].rewritten = s.rewritten;
        sources_.push_back(std::move(s));
        lastSearchRow_ = SIZE_MAX;  // a later add never joins this source
    }
    const uint32_t to = sources_[from].rewritten;
    // Taken after the push_back above, which may move the sources.
    PathTable& paths = *sources_[to].own;
    std::string_view last;
    const bool same = paths.lines() > 0 && paths.folder(paths.lines() - 1, last) && last == folder;
    const uint32_t number = same ? static_cast<uint32_t>(paths.lines() - 1) : paths.append(folder);
    if (folders_.back().source != to || folders_.back().number != number) folders_.push_back({to, number});
    row(i).folder = static_cast<uint32_t>(folders_.size() - 1);
}

// Columns with few distinct values are turned into ranks and placed by counting; names, sizes and
// times are sorted by comparison through an index array. Ties keep their present order in both
// directions.
void ResultTable::sort(Column column, bool descending) {
    if (rows_.size() < 2) return;
    if (column == Column::Extension) {
        // The rows of one extension key (a search for "*.jpg") keep their order, either way: nothing to
        // rank, no memory to take. A mixed result learns it at its first other key.
        const std::string_view first = keyOf(row(0));
        size_t i = 1;
        while (i < rows_.size() && compareFoldedText(keyOf(row(i)), first) == 0) ++i;
        if (i == rows_.size()) return;
    }
    PageArray<uint32_t> rank(rows_.size());
    uint32_t ranks = 0;
    switch (column) {
        case Column::Extension: {
            // A result holds few distinct extension keys: rank the distinct keys, then place the rows
            // by rank in one counting pass instead of comparing row against row.
            std::vector<std::string_view> keys;  // distinct keys, equal under ASCII folding counted once
            // Open addressing on the folded 8-byte prefix; keys sharing a prefix sit in later slots.
            struct Slot {
                uint64_t prefix = 0;
                uint32_t id = UINT32_MAX;
            };
            // The slot count stays a power of two and `bits` its logarithm, here 64 and 6. home()
            // takes the top `bits` bits of the product, and the probe wraps with size - 1 as a
            // mask.
            std::vector<Slot> slots(64);
            unsigned bits = 6;
            auto home = [&bits](uint64_t prefix) {
                return static_cast<size_t>((prefix * 0x9E3779B97F4A7C15ull) >> (64 - bits));
            };
            for (size_t i = 0; i < rows_.size(); ++i) {
                const std::string_view k = keyOf(row(i));
                const uint64_t prefix = foldedPrefix(k);
                const size_t mask = slots.size() - 1;
                size_t at = home(prefix);
                uint32_t id = UINT32_MAX;
                // Ends at a match or at an empty slot, and there is always an empty one because
                // the table is kept at most half full.
                for (; slots[at].id != UINT32_MAX; at = (at + 1) & mask) {
                    if (slots[at].prefix == prefix && compareFoldedText(k, keys[slots[at].id]) == 0) {
                        id = slots[at].id;
                        break;
                    }
                }
                if (id == UINT32_MAX) {
                    id = static_cast<uint32_t>(keys.size());
                    keys.push_back(k);
                    slots[at] = {prefix, id};
                    // The 33rd key is the first to trigger this: 66 exceeds 64, so the table grows
                    // to 128 slots. `bits` must go up before the old slots are placed again, since
                    // home() reads it by reference. Those keys are known to differ, so no texts
                    // are compared.
                    if (keys.size() * 2 > slots.size()) {  // keep it at most half full
                        std::vector<Slot> old(slots.size() * 2);
                        old.swap(slots);
                        ++bits;
                        for (const Slot& o : old) {
                            if (o.id == UINT32_MAX) continue;
                            size_t to = home(o.prefix);
                            while (slots[to].id != UINT32_MAX) to = (to + 1) & (slots.size() - 1);
                            slots[to] = o;
                        }
                    }
                }
                // For now this is the key's number in order of first appearance; the loop after
                // rankTexts() turns it into the sorted rank.
                rank[i] = id;
            }
            std::vector<uint32_t> rankOfKey;
            ranks = rankTexts(keys, rankOfKey);
            for (auto& r : rank) r = rankOfKey[r];
            break;
        }
        case Column::Folder: {
            // Rows of one stretch share a folder: rank the stretches' texts.
            std::vector<std::string_view> texts(folders_.size());
            // References that no row uses any longer are ranked as well; their ranks simply
            // receive no rows.
            for (size_t k = 0; k < folders_.size(); ++k)
                sources_[folders_[k].source].paths->folder(folders_[k].number, texts[k]);
            std::vector<uint32_t> rankOfFolder;
            ranks = rankTexts(texts, rankOfFolder);
            for (size_t i = 0; i < rows_.size(); ++i) rank[i] = rankOfFolder[row(i).folder];
            break;
        }
        case Column::Database: {
            std::vector<std::string_view> titles(sources_.size());
            // A source made by setFolder() carries its origin's title, so both get the same rank
            // and their rows stay together.
            for (size_t k = 0; k < sources_.size(); ++k) titles[k] = sources_[k].title;
            std::vector<uint32_t> rankOfSource;
            ranks = rankTexts(titles, rankOfSource);
            for (size_t i = 0; i < rows_.size(); ++i) rank[i] = rankOfSource[folders_[row(i).folder].source];
            break;
        }
        case Column::Name: {
            // Compact keys: the folded first 8 bytes decide most comparisons without touching the names.
            PageArray<uint64_t> key(rows_.size());
            // Keys are indexed by the row's present position, which holds because no row moves
            // until permute().
            for (size_t i = 0; i < rows_.size(); ++i) key[i] = foldedPrefix(name(i));
            for (uint32_t i = 0; i < rows_.size(); ++i) rank[i] = i;
            std::sort(rank.begin(), rank.end(), [&](uint32_t a, uint32_t b) {
                int c = key[a] < key[b] ? -1 : key[a] > key[b] ? 1 : compareFoldedText(name(a), name(b));
                // Only the comparison result is reversed. The tie-break on position below stays
                // ascending, which keeps equal names in their order and gives std::sort a strict
                // ordering.
                if (descending) c = -c;
                return c != 0 ? c < 0 : a < b;
            });
            permute(rank);
            return;
        }
        case Column::Size:
        case Column::Modified: {
            // The numbers are in the rows themselves: no key array.
            const bool bySize = column == Column::Size;
            for (uint32_t i = 0; i < rows_.size(); ++i) rank[i] = i;
            std::sort(rank.begin(), rank.end(), [&](uint32_t a, uint32_t b) {
                // Compares the parsed numbers; a raw text that differs from its number has no
                // influence on the order.
                const int64_t x = bySize ? row(a).size : row(a).time, y = bySize ? row(b).size : row(b).time;
                if (x != y) return descending ? x > y : x < y;
                return a < b;
            });
            permute(rank);
            return;
        }
        default:
            return;  // the rows count as equal
    }
    // Mirrors the ranks instead of the finished rows: with 3 ranks, 0 becomes 2 and 1 stays.
    // Reversing the rows would also turn round the ties.
    if (descending)
        for (auto& r : rank) r = ranks - 1 - r;
    placeByRank(rank, ranks);
}

// A stable counting sort in place; every rank must be below `ranks`. Ranks 1, 0, 1, 0 give start
// positions 0 and 2, and so the destinations 2, 0, 3, 1. `rank` is used up as working space.
void ResultTable::placeByRank(PageArray<uint32_t>& rank, uint32_t ranks) {
    std::vector<uint32_t> next(static_cast<size_t>(ranks) + 1, 0);
    // Counting one slot higher makes the running sum below yield where each rank starts, not where
    // it ends.
    for (uint32_t r : rank) ++next[r + 1];
    for (size_t r = 1; r < next.size(); ++r) next[r] += next[r - 1];
    for (auto& r : rank) r = next[r]++;  // now the destination of each row
    // Follow the cycles of the destinations, moving each row once.
    for (size_t start = 0; start < rows_.size(); ++start) {
        // Each swap brings one row to its final place and leaves another at `start`. Destinations
        // 2, 0, 3, 1 become 3, 0, 2, 1, then 1, 0, 2, 3, then 0, 1, 2, 3. This ends only because
        // the destinations are a permutation.
        while (rank[start] != start) {
            const uint32_t to = rank[start];
            // The next step goes to rank[to]: have its row and rank on the way meanwhile.
            const uint32_t next = rank[to];
            prefetchLine(&row(next));
            prefetchLine(&rank[next]);
            std::swap(row(start), row(to));
            std::swap(rank[start], rank[to]);
        }
    }
}

// Here order[k] names the row that belongs at k, the reverse of the destinations in placeByRank(),
// so the two arrays cannot be exchanged. The array is overwritten with kDone, which therefore must
// not be a row index.
void ResultTable::permute(PageArray<uint32_t>& order) {
    constexpr uint32_t kDone = UINT32_MAX;
    for (size_t start = 0; start < order.size(); ++start) {
        if (order[start] == kDone || order[start] == start) {
            order[start] = kDone;
            continue;
        }
        // The first row of a cycle is set aside, as its place is overwritten first. With order 2,
        // 0, 1, row 2 moves to 0, row 1 to 2, and the held row 0 lands at 1.
        Row held = row(start);
        size_t k = start;
        for (;;) {
            size_t from = order[k];
            // Marked before moving on, so the outer loop skips places that an earlier cycle has
            // already filled.
            order[k] = kDone;
            if (from == start) {
                row(k) = held;
                break;
            }
            row(k) = row(from);
            k = from;
        }
    }
}

}  // namespace tolvik
