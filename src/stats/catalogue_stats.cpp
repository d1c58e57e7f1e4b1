#include "stats/catalogue_stats.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <thread>
#include <unordered_map>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/processors.h"
#include "core/text.h"
#include "index/database_files.h"
#include "search/decimal_field.h"
#include "search/path_table.h"
#include "search/result_entry.h"

namespace tolvik {

FileKind SizeTree::mainKind(uint32_t k) const {
    const auto& b = kindBytes[k];
    size_t best = static_cast<size_t>(FileKind::Other);
    int64_t most = 0;
    for (size_t i = 0; i < kFileKindCount; ++i)
        if (b[i] > most) {
            most = b[i];
            best = i;
        }
    return static_cast<FileKind>(best);
}

int64_t yearOfLocalSeconds(int64_t localSeconds) {
    // Days to a civil date (H. Hinnant's algorithm), the year alone; a day number from any 64-bit
    // second count stays far from overflow.
    int64_t z = localSeconds / 86400;
    if (localSeconds % 86400 < 0) --z;
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    return yoe + era * 400 + (month <= 2 ? 1 : 0);
}

namespace {

constexpr size_t kSepLen = kFieldSeparator.size();

inline bool isDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }
inline char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Five bytes of the field separator at p, tested one by one so that the test stops at a line's LF.
inline bool separatorAt(const char* p) {
    return p[0] == '[' && p[1] == '/' && p[2] == '/' && p[3] == '/' && p[4] == ']';
}

// The first "[" or LF at or after p; [p, end) ends with an LF.
inline const char* bracketOrLineEnd(const char* p, const char* end) {
#ifdef __SSE2__
    const __m128i bracket = _mm_set1_epi8('['), lf = _mm_set1_epi8('\n');
    while (p + 16 <= end) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned m = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, bracket), _mm_cmpeq_epi8(v, lf))));
        if (m) return p + __builtin_ctz(m);
        p += 16;
    }
#endif
    while (*p != '[' && *p != '\n') ++p;
    return p;
}

// The first byte at or after p that is no decimal digit; [p, end) ends with an LF.
[[gnu::always_inline]] inline const char* skipDigits(const char* p, const char* end) {
#ifdef __SSE2__
    if (p + 16 <= end) {  // a time's ten digits in one step
        const __m128i v =
            _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8('0'));
        // Digits are 0..9 after the subtraction: unsigned v <= 9 exactly when max(v, 9) == 9.
        const __m128i digit = _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(9)), _mm_set1_epi8(9));
        const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(digit)) & 0xFFFFu;
        if (other) return p + __builtin_ctz(other);
        p += 16;
    }
#endif
    while (isDigit(*p)) ++p;
    return p;
}

// [b, e) as a number as every reader reads the numbers of an item line; false when it does not read.
inline bool readNumber(const char* b, const char* e, int64_t& out) {
    bool plain = false;
    return parseDecimalField(std::string_view(b, static_cast<size_t>(e - b)), out, plain);
}

// The number at p (an optional "-", decimal digits) as every reader reads it; p is left after it.
[[gnu::always_inline]] inline bool takeNumberByteByByte(const char*& p, int64_t& out) {
    const char* const b = p;
    const bool negative = *p == '-';
    if (negative) ++p;
    const char* const digits = p;
    uint64_t v = 0;
    while (isDigit(*p)) v = v * 10 + static_cast<unsigned>(*p++ - '0');
    const ptrdiff_t n = p - digits;
    if (n == 0) return false;
    if (n > 18) return readNumber(b, p, out);  // may overflow: read with every check
    out = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
    return true;
}

// Eight ASCII digits, the first in the lowest byte, as a number; a zero byte reads as a leading zero.
[[gnu::always_inline]] inline uint64_t eightDigits(uint64_t w) {
    w = ((w & 0x0F0F0F0F0F0F0F0Full) * 2561) >> 8;
    w = ((w & 0x00FF00FF00FF00FFull) * 6553601) >> 16;
    return ((w & 0x0000FFFF0000FFFFull) * 42949672960001ull) >> 32;
}

// takeNumberByteByByte, without a step and a branch per digit when 16 bytes at p are readable: the
// digits are found at once and turned into the number eight at a time. [p, end) ends with an LF.
[[gnu::always_inline]] inline bool takeNumber(const char*& p, const char* end, int64_t& out) {
#ifdef __SSE2__
    if (p + 16 <= end && *p != '-') {
        const __m128i v =
            _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8('0'));
        const __m128i digit = _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(9)), _mm_set1_epi8(9));
        const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(digit)) & 0xFFFFu;
        if (other) {  // else 16 digits or more: byte by byte, with every check
            const unsigned n = static_cast<unsigned>(__builtin_ctz(other));
            if (n == 0) return false;
            uint64_t head;
            std::memcpy(&head, p, 8);
            uint64_t v;
            if (n <= 8) {
                v = eightDigits(head << (8 * (8 - n)));
            } else {
                uint64_t tail;
                std::memcpy(&tail, p + n - 8, 8);
                v = eightDigits(head << (8 * (16 - n))) * 100000000ull + eightDigits(tail);
            }
            out = static_cast<int64_t>(v);
            p += n;
            return true;
        }
    }
#else
    (void)end;
#endif
    return takeNumberByteByByte(p, out);
}

// Where the extension of the name [b, e) begins (its dot), or e for none: the rule of fileExtension
// (search/result_entry.h), written out here for the loop over every line.
[[gnu::always_inline]] inline const char* extensionOf(const char* b, const char* e) {
    for (const char* p = e; p-- > b;) {
        if (*p == '\\') return e;
        if (*p == '.') return p == b || p[-1] == '\\' ? e : p;
    }
    return e;
}

// Extensions met, found by their lower-cased bytes: up to eight packed in one word in an open table,
// longer ones in a map. Slot 0 is "no extension".
class ExtensionTable {
  public:
    ExtensionTable() {
        rehash(1024);
        names_.emplace_back();
        kinds_.push_back(FileKind::Other);
        sums_.emplace_back();
    }

    // slotOf for an extension inside an item line: eight bytes are readable at `ext` (the separator and
    // the fields after the name follow it), so a short one is read and lower-cased as one word.
    uint32_t slotOfInLine(const char* ext, size_t len) {
        if (len == 0 || len > 8) return slotOf(ext, len);
        uint64_t w;
        std::memcpy(&w, ext, 8);
        if (len < 8) w &= (uint64_t(1) << (8 * len)) - 1;
        // A-Z to a-z in every byte at once: the high bit of `upper` marks the bytes from 'A' to 'Z'.
        constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
        const uint64_t low7 = w & ~kHigh;
        const uint64_t fromA = low7 + kOnes * (0x80 - 'A');
        const uint64_t pastZ = low7 + kOnes * (0x80 - 'Z' - 1);
        const uint64_t upper = fromA & ~pastZ & ~w & kHigh;
        const uint64_t key = w | (upper >> 2);
        for (size_t h = hash(key);; h = (h + 1) & mask_) {
            if (keys_[h] == key) return index_[h];
            if (keys_[h] == 0) {
                char bytes[8];
                std::memcpy(bytes, &key, 8);
                return add(h, key, bytes, len);
            }
        }
    }

    uint32_t slotOf(const char* ext, size_t len) {
        if (len == 0) return 0;
        if (len <= 8) {
            uint64_t key = 0;
            char bytes[8] = {};
            for (size_t i = 0; i < len; ++i) bytes[i] = lowerAscii(ext[i]);
            std::memcpy(&key, bytes, 8);
            size_t h = hash(key);
            for (;;) {
                if (keys_[h] == key) return index_[h];
                if (keys_[h] == 0) return add(h, key, bytes, len);
                h = (h + 1) & mask_;
            }
        }
        std::string lower(ext, len);
        for (char& c : lower) c = lowerAscii(c);
        auto it = long_.find(lower);
        if (it != long_.end()) return it->second;
        const uint32_t slot = newSlot(lower);
        long_.emplace(std::move(lower), slot);
        return slot;
    }

    Sums& sums(uint32_t slot) { return sums_[slot]; }
    FileKind kind(uint32_t slot) const { return kinds_[slot]; }
    size_t size() const { return names_.size(); }
    const std::string& name(uint32_t slot) const { return names_[slot]; }

  private:
    size_t hash(uint64_t key) const { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_); }

    uint32_t newSlot(const std::string& name) {
        names_.push_back(name);
        kinds_.push_back(fileKindOf(name));
        sums_.emplace_back();
        return static_cast<uint32_t>(names_.size() - 1);
    }

    uint32_t add(size_t h, uint64_t key, const char* bytes, size_t len) {
        const uint32_t slot = newSlot(std::string(bytes, len));
        keys_[h] = key;
        index_[h] = slot;
        if (++used_ * 2 > keys_.size()) rehash(keys_.size() * 2);
        return slot;
    }

    void rehash(size_t n) {
        std::vector<uint64_t> oldKeys = std::move(keys_);
        std::vector<uint32_t> oldIndex = std::move(index_);
        keys_.assign(n, 0);
        index_.assign(n, 0);
        mask_ = n - 1;
        shift_ = 64 - static_cast<int>(__builtin_ctzll(n));
        for (size_t i = 0; i < oldKeys.size(); ++i) {
            if (!oldKeys[i]) continue;
            size_t h = hash(oldKeys[i]);
            while (keys_[h]) h = (h + 1) & mask_;
            keys_[h] = oldKeys[i];
            index_[h] = oldIndex[i];
        }
    }

    std::vector<uint64_t> keys_;
    std::vector<uint32_t> index_;
    size_t mask_ = 0, used_ = 0;
    int shift_ = 0;
    std::vector<std::string> names_;
    std::vector<FileKind> kinds_;
    std::vector<Sums> sums_;
    std::unordered_map<std::string, uint32_t> long_;
};

// Years 0..9999 in a flat array, others (damaged clocks) in a map.
class YearTable {
  public:
    YearTable() : flat_(kYears) {}
    Sums& at(int64_t year) {
        if (year >= 0 && year < kYears) return flat_[static_cast<size_t>(year)];
        return other_[year];
    }
    std::vector<YearSums> rows() const {
        std::vector<YearSums> out;
        for (const auto& [y, s] : other_)
            if (y < 0) out.push_back({y, s});
        for (size_t y = 0; y < flat_.size(); ++y)
            if (!(flat_[y] == Sums{})) out.push_back({static_cast<int64_t>(y), flat_[y]});
        for (const auto& [y, s] : other_)
            if (y >= kYears) out.push_back({y, s});
        return out;
    }

    void add(const YearTable& o) {
        for (size_t y = 0; y < flat_.size(); ++y) flat_[y].add(o.flat_[y]);
        for (const auto& [y, s] : o.other_) other_[y].add(s);
    }

  private:
    static constexpr int64_t kYears = 10000;
    std::vector<Sums> flat_;
    std::map<int64_t, Sums> other_;
};

// Folder numbers found by path: an open table of numbers with each path's hash kept beside it.
class FolderIndex {
  public:
    explicit FolderIndex(size_t folders) {
        size_t n = 16;
        while (n < folders * 2) n *= 2;
        slots_.assign(n, Slot{0, SizeTree::kNone});
        mask_ = n - 1;
        paths_.resize(folders);
    }
    // Adds folder k under `path` unless the path is there: the number the path has then.
    uint32_t insert(std::string_view path, uint32_t k) { return insert(path, k, hash(path)); }
    uint32_t insert(std::string_view path, uint32_t k, uint64_t h) {
        for (size_t i = h & mask_;; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.folder == SizeTree::kNone) {
                s = {h, k};
                paths_[k] = path;
                return k;
            }
            if (s.hash == h && paths_[s.folder] == path) return s.folder;
        }
    }
    uint32_t find(std::string_view path) const {
        const uint64_t h = hash(path);
        for (size_t i = h & mask_;; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.folder == SizeTree::kNone) return SizeTree::kNone;
            if (s.hash == h && paths_[s.folder] == path) return s.folder;
        }
    }

    // Asks the processor for the slot a hash starts at, ahead of its insert.
    void prefetch(uint64_t h) const { __builtin_prefetch(&slots_[h & mask_]); }

    static uint64_t hash(std::string_view s) {  // eight bytes a step, then mixed so the low bits spread
        uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
        size_t i = 0;
        for (; i + 8 <= s.size(); i += 8) {
            uint64_t w;
            std::memcpy(&w, s.data() + i, 8);
            h = (h ^ w) * 0xff51afd7ed558ccdull;
            h ^= h >> 32;
        }
        uint64_t tail = 0;
        std::memcpy(&tail, s.data() + i, s.size() - i);
        h = (h ^ tail) * 0xc4ceb9fe1a85ec53ull;
        return h ^ (h >> 29);
    }

  private:
    struct Slot {
        uint64_t hash;
        uint32_t folder;
    };
    std::vector<Slot> slots_;
    size_t mask_;
    std::vector<std::string_view> paths_;
};

struct TopFile {
    int64_t bytes;
    size_t database;
    uint32_t folder;
    std::string name;
};
inline bool largerFirst(const TopFile& a, const TopFile& b) { return a.bytes > b.bytes; }

// What one reader of a piece of an item file sums; the pieces are added together at the end.
struct Partial {
    ExtensionTable extensions;
    YearTable years;
    Sums total, folderEntries;
    std::vector<Sums> direct;                                      // by folder number
    std::vector<std::array<int64_t, kFileKindCount>> directKinds;  // by folder number, for the tree
    std::vector<TopFile> topFiles;                                 // a heap, smallest first
    int64_t skippedLines = 0;
    bool readError = false;
    int error = 0;
};

// Sums the lines of an item file that begin in [from, to) into a Partial. The item file's first line
// (its header) is passed over; a line longer than kMaxDatabaseLineLength is damage, skipped and counted
// by the piece it begins in.
class PieceReader {
  public:
    PieceReader(const StatsOptions& opt, Partial& out, size_t database, size_t folders,
                StatsProgress* progress, const std::stop_token& stop)
        : opt_(opt), out_(out), database_(database), folderCount_(folders), progress_(progress), stop_(stop) {
        needExtension_ = opt.byKind || opt.byExtension || opt.folderTree;
        needFolder_ = opt.byFolder || opt.top > 0 || opt.folderTree;
        if (needFolder_) out_.direct.assign(folders, Sums{});
        if (opt.folderTree) out_.directKinds.assign(folders, {});
    }

    void read(int fd, int64_t from, int64_t to) {
        constexpr size_t kRead = size_t(256)
                                 << 10;  // stays in the processor's cache between the read and the scan
        constexpr size_t kLong = kMaxDatabaseLineLength;
        std::vector<char> buf(kLong + kRead + 1);
        int64_t pos = from > 0 ? from - 1 : 0;  // from the byte before: is `from` a line's start?
        int64_t bufStart = pos;                 // file offset of buf[0]
        size_t have = 0;
        bool drop = true;  // the first line: the header, or the end of the piece before's last line
        bool dropCounts = false;
        for (;;) {
            if (stop_.stop_requested()) return;
            ssize_t n;
            do n = ::pread(fd, buf.data() + have, kRead, pos);
            while (n < 0 && errno == EINTR);
            if (n < 0) {
                out_.readError = true;
                out_.error = errno;
                return;
            }
            if (progress_) {  // only the bytes of this piece
                const int64_t counted = std::min<int64_t>(pos + n, to) - std::max<int64_t>(pos, from);
                if (counted > 0) progress_->done.fetch_add(counted, std::memory_order_relaxed);
            }
            pos += n;
            have += static_cast<size_t>(n);
            const bool atEnd = n == 0;
            size_t begin = 0;
            if (drop) {
                const void* nl = std::memchr(buf.data(), '\n', have);
                if (!nl) {
                    if (atEnd) return;
                    bufStart += static_cast<int64_t>(have);
                    have = 0;
                    continue;
                }
                if (dropCounts) ++out_.skippedLines;
                drop = dropCounts = false;
                begin = static_cast<size_t>(static_cast<const char*>(nl) - buf.data()) + 1;
            }
            if (atEnd && have > begin && buf[have - 1] != '\n') buf[have++] = '\n';  // a last line without LF
            const void* last = have > begin ? memrchr(buf.data() + begin, '\n', have - begin) : nullptr;
            const size_t upto =
                last ? static_cast<size_t>(static_cast<const char*>(last) - buf.data()) + 1 : begin;
            // Lines that begin before `to` are this piece's.
            const int64_t limitOffset = to - bufStart;
            const char* limit = buf.data() + std::clamp<int64_t>(limitOffset, 0, static_cast<int64_t>(upto));
            if (upto > begin) scanLines(buf.data() + begin, buf.data() + upto, limit);
            if (atEnd || bufStart + static_cast<int64_t>(upto) >= to) return;
            const size_t rest = have - upto;
            if (rest > kLong) {  // a line too long to be one: skipped to its LF
                drop = dropCounts = true;
                bufStart += static_cast<int64_t>(have);
                have = 0;
                continue;
            }
            std::memmove(buf.data(), buf.data() + upto, rest);
            bufStart += static_cast<int64_t>(upto);
            have = rest;
        }
    }

    // As read(), over the whole file mapped at `data` (`size` bytes): no copy of its bytes.
    void readMapped(const char* data, int64_t size, int64_t from, int64_t to) {
        to = std::min(to, size);
        const auto lineAfter = [&](int64_t at) {  // where the line after the one holding byte `at` begins
            const void* nl = std::memchr(data + at, '\n', static_cast<size_t>(size - at));
            return nl ? static_cast<int64_t>(static_cast<const char*>(nl) - data) + 1 : size;
        };
        // The first line: the header, or the end of the piece before's last line.
        int64_t pos = from == 0 ? lineAfter(0) : data[from - 1] == '\n' ? from : lineAfter(from);
        // Lines ended by an LF lie in [data, data + whole); a last line without one is read from a copy.
        const void* lastLf = size > 0 ? memrchr(data, '\n', static_cast<size_t>(size)) : nullptr;
        const int64_t whole = lastLf ? static_cast<int64_t>(static_cast<const char*>(lastLf) - data) + 1 : 0;
        constexpr int64_t kStep = int64_t(1) << 20;  // bytes between two looks at the stop and the progress
        int64_t counted = from;                      // the piece's bytes told to the progress
        const auto count = [&](int64_t upto) {
            if (progress_ && upto > counted)
                progress_->done.fetch_add(upto - counted, std::memory_order_relaxed);
            counted = std::max(counted, upto);
        };
        while (pos < to && pos < whole) {
            if (stop_.stop_requested()) return;
            const int64_t limit = std::min({pos + kStep, to, whole});
            pos = scanLines(data + pos, data + whole, data + limit) - data;
            count(std::min(pos, to));
        }
        if (whole < size && whole >= pos && whole < to) {
            std::string last(data + whole, static_cast<size_t>(size - whole));
            last += '\n';
            scanLines(last.data(), last.data() + last.size(), last.data() + last.size());
        }
        count(to);
    }

  private:
    // [p, end) holds whole lines, each ended by LF; those that begin before `limit` are taken. Returns
    // where the first line not taken begins.
    const char* scanLines(const char* p, const char* end, const char* limit) {
        while (p < limit) {
            const char* next = takeLine(p, end);
            if (!next) {
                ++out_.skippedLines;
                next = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p))) + 1;
            }
            p = next;
        }
        return p;
    }

    // One item line "folder[///]name[///]kind[///]size[///]time" read forward in one pass: the numbers
    // as they are met, the name up to the separator that ends it. Returns where the next line begins,
    // or null for a damaged line. Every test stops at the line's LF, which the block ends with.
    const char* takeLine(const char* p, const char* end) {
        const char* const folderBegin = p;
        p = skipDigits(p, end);
        if (p == folderBegin || !separatorAt(p)) return nullptr;
        const char* const nameBegin = p + kSepLen;
        const char* q = nameBegin;
        for (;;) {
            q = bracketOrLineEnd(q, end);
            if (*q == '\n') return nullptr;
            if (separatorAt(q)) break;
            ++q;
        }
        const char* const nameEnd = q;
        p = q + kSepLen;
        const char kind = *p;
        if (kind == '\n' || !separatorAt(p + 1)) return nullptr;
        p += 1 + kSepLen;
        int64_t size = 0;
        if (!takeNumber(p, end, size) || !separatorAt(p)) return nullptr;
        p += kSepLen;
        int64_t time = 0;
        if (opt_.byYear) {
            if (!takeNumber(p, end, time)) return nullptr;
        } else {  // looked at, not read
            if (*p == '-') ++p;
            const char* const digits = p;
            p = skipDigits(p, end);
            if (p == digits) return nullptr;
        }
        if (*p != '\n') return nullptr;
        const char* const next = p + 1;
        if (p - folderBegin > static_cast<ptrdiff_t>(kMaxDatabaseLineLength))
            return nullptr;  // as every reader

        Sums one;
        switch (kind) {
            case 'a':
                one.files = 1;
                one.bytes = size;
                break;
            case 'A':
            case 'F':
                one.links = 1;
                break;
            case 'f':
                one.folders = 1;
                break;
            default:
                return nullptr;
        }
        uint32_t folder = SizeTree::kNone;
        if (needFolder_) {
            int64_t f = 0;
            const char* q = folderBegin;
            if (!takeNumber(q, end, f)) return nullptr;
            if (static_cast<uint64_t>(f) < folderCount_) folder = static_cast<uint32_t>(f);
        }

        out_.total.add(one);
        if (opt_.byYear) out_.years.at(yearOfLocalSeconds(time)).add(one);
        FileKind fileKind = FileKind::Other;
        if (kind == 'a' || kind == 'A') {
            if (needExtension_) {
                const char* const dot = extensionOf(nameBegin, nameEnd);
                const uint32_t slot = out_.extensions.slotOfInLine(dot, static_cast<size_t>(nameEnd - dot));
                out_.extensions.sums(slot).add(one);
                fileKind = out_.extensions.kind(slot);
            }
        } else {
            out_.folderEntries.add(one);
        }
        if (folder != SizeTree::kNone) {
            out_.direct[folder].add(one);
            if (kind == 'a' && opt_.folderTree)
                out_.directKinds[folder][static_cast<size_t>(fileKind)] += size;
        }
        auto& top = out_.topFiles;
        if (kind == 'a' && opt_.top > 0 && (top.size() < opt_.top || size > top.front().bytes)) {
            if (top.size() == opt_.top) {
                std::pop_heap(top.begin(), top.end(), largerFirst);
                top.pop_back();
            }
            top.push_back(
                {size, database_, folder, std::string(nameBegin, static_cast<size_t>(nameEnd - nameBegin))});
            std::push_heap(top.begin(), top.end(), largerFirst);
        }
        return next;
    }

    const StatsOptions& opt_;
    Partial& out_;
    size_t database_;
    size_t folderCount_;
    StatsProgress* progress_;
    const std::stop_token& stop_;
    bool needExtension_ = false, needFolder_ = false;
};

// The whole run: the sums over every database.
class Gatherer {
  public:
    Gatherer(const StatsRequest& request, StatsProgress* progress, std::stop_token stop)
        : request_(request), opt_(request.options), progress_(progress), stop_(std::move(stop)) {
        needExtension_ = opt_.byKind || opt_.byExtension || opt_.folderTree;
        needFolder_ = opt_.byFolder || opt_.top > 0 || opt_.folderTree;
    }

    StatsResult run() {
        if (progress_) {
            int64_t total = 0;
            for (const auto& db : request_.databases) {
                struct stat st {};
                if (::stat(itemPath(db).c_str(), &st) == 0) total += st.st_size;
            }
            progress_->total = total;
        }
        for (size_t d = 0; d < request_.databases.size() && !result_.stopped; ++d) {
            if (progress_) progress_->database = static_cast<int>(d);
            readDatabase(d);
            if (stop_.stop_requested()) result_.stopped = true;
        }
        finish();
        return std::move(result_);
    }

  private:
    // A file of at least this size is read by two threads, each summing half.
    static constexpr int64_t kSplitFrom = int64_t(4) << 20;

    std::string itemPath(const StatsDatabase& db) const { return request_.folder + db.realName + ".dbt"; }

    void readDatabase(size_t d) {
        const StatsDatabase& db = request_.databases[d];
        paths_ = std::make_unique<PathTable>();
        folderCount_ = 0;
        if (needFolder_) {
            if (Status s = paths_->load(request_.folder + db.realName + ".prt"); !s) {
                result_.problems.push_back("database '" + db.title + "': " + s.message);
                return;
            }
            folderCount_ = paths_->lines();
        }
        const std::string path = itemPath(db);
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            result_.problems.push_back("database '" + db.title + "': cannot read " + path + ": " +
                                       (fd < 0 || errno ? std::strerror(errno) : "not a file"));
            if (fd >= 0) ::close(fd);
            return;
        }
        std::vector<Partial> parts(st.st_size >= kSplitFrom && severalProcessors() ? 2 : 1);
        const int64_t half = st.st_size / 2;
        // The file mapped, when it can be, is read where the page cache holds it; else it is copied in
        // blocks. Index runs replace item files by rename, never in place, so the mapped bytes stay.
        void* map = st.st_size > 0
                        ? ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0)
                        : MAP_FAILED;
        const auto readPiece = [&](Partial& part, int64_t from, int64_t to) {
            PieceReader reader(opt_, part, d, folderCount_, progress_, stop_);
            if (map != MAP_FAILED)
                reader.readMapped(static_cast<const char*>(map), st.st_size, from, to);
            else
                reader.read(fd, from, to);
        };
        {
            std::jthread second;
            if (parts.size() == 2) {
                try {
                    second = std::jthread([&] { readPiece(parts[1], half, INT64_MAX); });
                } catch (const std::system_error&) {
                    parts.resize(1);  // no thread to be had: one reader for the whole file
                }
            }
            readPiece(parts[0], 0, parts.size() == 2 ? half : INT64_MAX);
        }
        if (map != MAP_FAILED) ::munmap(map, static_cast<size_t>(st.st_size));
        ::close(fd);
        for (size_t i = 1; i < parts.size(); ++i) merge(parts[0], parts[i]);
        Partial& all = parts[0];
        if (all.readError) {
            result_.problems.push_back("database '" + db.title + "': read error in " + path + ": " +
                                       std::strerror(all.error));
            return;
        }
        if (stop_.stop_requested()) return;
        result_.total.add(all.total);
        result_.folderEntries.add(all.folderEntries);
        result_.skippedLines += all.skippedLines;
        for (uint32_t s = 0; s < all.extensions.size(); ++s) {
            const std::string& name = all.extensions.name(s);
            extensions_.sums(extensions_.slotOf(name.data(), name.size())).add(all.extensions.sums(s));
        }
        years_.add(all.years);
        direct_ = std::move(all.direct);
        directKinds_ = std::move(all.directKinds);
        for (TopFile& f : all.topFiles) addTopFile(std::move(f));
        if (needFolder_) sumFolders(d);
    }

    void merge(Partial& into, Partial& from) {
        into.total.add(from.total);
        into.folderEntries.add(from.folderEntries);
        into.skippedLines += from.skippedLines;
        if (from.readError && !into.readError) {
            into.readError = true;
            into.error = from.error;
        }
        for (uint32_t s = 0; s < from.extensions.size(); ++s) {
            const std::string& name = from.extensions.name(s);
            into.extensions.sums(into.extensions.slotOf(name.data(), name.size()))
                .add(from.extensions.sums(s));
        }
        into.years.add(from.years);
        for (size_t k = 0; k < into.direct.size(); ++k) into.direct[k].add(from.direct[k]);
        for (size_t k = 0; k < into.directKinds.size(); ++k)
            for (size_t i = 0; i < kFileKindCount; ++i) into.directKinds[k][i] += from.directKinds[k][i];
        for (TopFile& f : from.topFiles) into.topFiles.push_back(std::move(f));
    }

    void addTopFile(TopFile f) {
        if (topFiles_.size() == opt_.top) {
            if (f.bytes <= topFiles_.front().bytes) return;
            std::pop_heap(topFiles_.begin(), topFiles_.end(), largerFirst);
            topFiles_.pop_back();
        }
        topFiles_.push_back(std::move(f));
        std::push_heap(topFiles_.begin(), topFiles_.end(), largerFirst);
    }

    // Parents from the paths (a folder whose parent has no line is an include folder), then each
    // folder's sums added to its parent's, deepest first.
    void sumFolders(size_t d) {
        const size_t n = folderCount_;
        FolderIndex byPath(n);
        std::vector<std::string_view> path(n);
        std::vector<uint64_t> hashes(n);
        for (size_t k = 0; k < n; ++k) {
            if (!paths_->folder(k, path[k])) path[k] = {};
            hashes[k] = FolderIndex::hash(path[k]);
        }
        constexpr size_t kAhead = 8;  // slots asked for ahead: the table is larger than the cache
        for (size_t k = 0; k < n; ++k) {
            if (k + kAhead < n) byPath.prefetch(hashes[k + kAhead]);
            if (path[k].empty()) continue;
            // A path on two lines (the index run never writes one) counts once, at its first line.
            const uint32_t first = byPath.insert(path[k], static_cast<uint32_t>(k), hashes[k]);
            if (first == k) continue;
            direct_[first].add(direct_[k]);
            direct_[k] = Sums{};
            if (opt_.folderTree)
                for (size_t i = 0; i < kFileKindCount; ++i) {
                    directKinds_[first][i] += directKinds_[k][i];
                    directKinds_[k][i] = 0;
                }
            path[k] = {};
        }
        // The index run writes a folder after the folders that lead to it: the parent is most often the
        // folder on top of the chain of the folders before, and the table is asked only when it is not.
        std::vector<uint32_t> parent(n, SizeTree::kNone);
        std::vector<uint32_t> chain;  // the folders that lead to the last one
        for (size_t k = 0; k < n; ++k) {
            std::string_view p = path[k];
            if (p.size() < 2) continue;
            const size_t slash = p.rfind('/', p.size() - 2);
            if (slash == std::string_view::npos) continue;
            const std::string_view up = p.substr(0, slash + 1);
            while (!chain.empty() && !p.starts_with(path[chain.back()])) chain.pop_back();
            uint32_t found = !chain.empty() && path[chain.back()] == up ? chain.back() : byPath.find(up);
            if (found != SizeTree::kNone && found != k) parent[k] = found;
            chain.push_back(static_cast<uint32_t>(k));
        }
        // Depths; a loop in the parents (two lines with one path) cannot happen, as byPath keeps one line
        // per path and a parent's path is shorter.
        std::vector<int> depth(n, -1);
        chain.clear();
        for (size_t k = 0; k < n; ++k) {
            uint32_t c = static_cast<uint32_t>(k);
            while (c != SizeTree::kNone && depth[c] < 0) {
                chain.push_back(c);
                c = parent[c];
            }
            int base = c == SizeTree::kNone ? -1 : depth[c];
            while (!chain.empty()) {
                depth[chain.back()] = ++base;
                chain.pop_back();
            }
        }
        int maxDepth = 0;
        for (int v : depth) maxDepth = std::max(maxDepth, v);
        std::vector<std::vector<uint32_t>> byDepth(static_cast<size_t>(maxDepth) + 1);
        for (size_t k = 0; k < n; ++k)
            byDepth[static_cast<size_t>(depth[k])].push_back(static_cast<uint32_t>(k));

        std::vector<Sums> total = direct_;
        std::vector<std::array<int64_t, kFileKindCount>> kindBytes = directKinds_;
        for (size_t lvl = byDepth.size(); lvl-- > 1;)
            for (uint32_t k : byDepth[lvl]) {
                total[parent[k]].add(total[k]);
                if (opt_.folderTree)
                    for (size_t i = 0; i < kFileKindCount; ++i) kindBytes[parent[k]][i] += kindBytes[k][i];
            }

        if (opt_.byFolder)
            for (size_t k = 0; k < n; ++k)
                if (depth[k] <= opt_.depth && !path[k].empty())
                    result_.folders.push_back({d, std::string(path[k]), depth[k], total[k]});
        if (opt_.top > 0) {
            std::vector<uint32_t> order(n);
            for (size_t k = 0; k < n; ++k) order[k] = static_cast<uint32_t>(k);
            const size_t keep = std::min(opt_.top, n);
            std::partial_sort(order.begin(), order.begin() + static_cast<ptrdiff_t>(keep), order.end(),
                              [&](uint32_t a, uint32_t b) { return total[a].bytes > total[b].bytes; });
            for (size_t i = 0; i < keep; ++i)
                if (!path[order[i]].empty())
                    topFolders_.push_back({d, std::string(path[order[i]]), total[order[i]].bytes});
        }
        if (opt_.folderTree) {
            SizeTree t;
            t.paths.reserve(n);
            for (size_t k = 0; k < n; ++k) t.paths.emplace_back(path[k]);
            std::vector<uint32_t> count(n + 1, 0);
            for (size_t k = 0; k < n; ++k)
                if (parent[k] != SizeTree::kNone) ++count[parent[k]];
            t.childBegin.assign(n + 1, 0);
            for (size_t k = 0; k < n; ++k) t.childBegin[k + 1] = t.childBegin[k] + count[k];
            t.children.assign(t.childBegin[n], 0);
            std::vector<uint32_t> fill(t.childBegin.begin(), t.childBegin.end() - 1);
            for (size_t k = 0; k < n; ++k) {
                if (parent[k] != SizeTree::kNone)
                    t.children[fill[parent[k]]++] = static_cast<uint32_t>(k);
                else if (!path[k].empty())
                    t.roots.push_back(static_cast<uint32_t>(k));
            }
            auto moreBytes = [&](uint32_t a, uint32_t b) {
                return total[a].bytes != total[b].bytes ? total[a].bytes > total[b].bytes : a < b;
            };
            for (size_t k = 0; k < n; ++k)
                std::sort(t.children.begin() + t.childBegin[k], t.children.begin() + t.childBegin[k + 1],
                          moreBytes);
            std::sort(t.roots.begin(), t.roots.end(), moreBytes);
            t.parent = std::move(parent);
            t.ownBytes.resize(n);
            for (size_t k = 0; k < n; ++k) t.ownBytes[k] = direct_[k].bytes;
            t.total = std::move(total);
            t.kindBytes = std::move(kindBytes);
            result_.trees.push_back(std::move(t));
        }
        // The largest files of this database get their paths while its path table is at hand.
        for (TopFile& f : topFiles_) {
            if (f.database != d || f.folder == SizeTree::kNone) continue;
            std::string_view folder;
            if (paths_->folder(f.folder, folder)) f.name.insert(0, folder);
            f.folder = SizeTree::kNone;
        }
    }

    void finish() {
        if (needExtension_) {
            for (uint32_t s = 0; s < extensions_.size(); ++s) {
                result_.kinds[static_cast<size_t>(extensions_.kind(s))].add(extensions_.sums(s));
                if (opt_.byExtension)
                    result_.extensions.push_back({extensions_.name(s), extensions_.sums(s)});
            }
            // Slot 0 (no extension) is there from the start; leave it out when no name lacked one.
            std::erase_if(result_.extensions, [](const ExtensionSums& e) { return e.sums == Sums{}; });
            std::sort(result_.extensions.begin(), result_.extensions.end(),
                      [](const ExtensionSums& a, const ExtensionSums& b) {
                          return a.sums.bytes != b.sums.bytes ? a.sums.bytes > b.sums.bytes
                                                              : a.extension < b.extension;
                      });
        }
        if (opt_.byYear) result_.years = years_.rows();
        std::sort(result_.folders.begin(), result_.folders.end(),
                  [](const FolderSums& a, const FolderSums& b) {
                      return a.database != b.database ? a.database < b.database : a.path < b.path;
                  });
        std::sort_heap(topFiles_.begin(), topFiles_.end(), largerFirst);
        for (TopFile& f : topFiles_) result_.largestFiles.push_back({f.database, std::move(f.name), f.bytes});
        std::stable_sort(topFolders_.begin(), topFolders_.end(),
                         [](const LargeEntry& a, const LargeEntry& b) { return a.bytes > b.bytes; });
        if (topFolders_.size() > opt_.top) topFolders_.resize(opt_.top);
        result_.largestFolders = std::move(topFolders_);
    }

    const StatsRequest& request_;
    const StatsOptions& opt_;
    StatsProgress* progress_;
    std::stop_token stop_;
    bool needExtension_ = false, needFolder_ = false;
    StatsResult result_;
    std::unique_ptr<PathTable> paths_;
    size_t folderCount_ = 0;
    std::vector<Sums> direct_;
    std::vector<std::array<int64_t, kFileKindCount>> directKinds_;
    ExtensionTable extensions_;
    YearTable years_;
    std::vector<TopFile> topFiles_;
    std::vector<LargeEntry> topFolders_;
};

}  // namespace

StatsResult gatherStats(const StatsRequest& request, StatsProgress* progress, std::stop_token stop) {
    return Gatherer(request, progress, std::move(stop)).run();
}

}  // namespace tolvik
