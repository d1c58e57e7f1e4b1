#include "search/loaded_database.h"

#include <emmintrin.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <thread>

#include "core/file_names.h"
#include "core/processors.h"
#include "core/regular_file.h"
#include "index/database_files.h"
#include "search/decimal_field.h"
#include "search/item_fields.h"

namespace tolvik {

namespace {

constexpr size_t kReadBytes = size_t(1) << 18;

bool isFolderKind(char kind) { return kind == 'f' || kind == 'F'; }

Status stopped() { return Status::error("stopped"); }

// The extension keys of one block, found again by a hash of their bytes: most keys fit in 8 bytes,
// which are hashed and compared as one number kept in the slot itself.
class KeyIndex {
  public:
    KeyIndex() : slots_(size_t(1) << bits_) {}

    // The number of `key` in `keys`, added when new. `value`: the key's first 8 bytes, zero-filled.
    uint16_t find(std::string_view key, uint64_t value, std::vector<std::string>& keys) {
        const size_t mask = slots_.size() - 1;
        for (size_t at = home(key, value);; at = (at + 1) & mask) {
            const Slot& slot = slots_[at];
            if (slot.key == 0) {
                if (keys.size() >= LoadedDatabase::kMaxKeys) return LoadedDatabase::kUnlistedKey;
                keys.emplace_back(key);
                slots_[at] =
                    Slot{value, static_cast<uint32_t>(key.size()), static_cast<uint32_t>(keys.size())};
                if (keys.size() * 2 > slots_.size()) grow(keys);
                return static_cast<uint16_t>(keys.size() - 1);
            }
            if (slot.length == key.size() && slot.value == value &&
                (key.size() <= 8 || keys[slot.key - 1] == key))
                return static_cast<uint16_t>(slot.key - 1);
        }
    }

    // The extension key of a file named `name`. The name lies in its item line, which goes on for at
    // least eleven bytes after it (a separator, the kind, a separator): its last bytes are read as one
    // word (a copy of fewer bytes into a word would make the processor wait for the bytes to be stored).
    uint16_t keyOfName(std::string_view name, std::vector<std::string>& keys) {
        const std::string_view key = fileExtension(name);
        if (key.empty()) {  // the key of a name without an extension, a text of its own
            const std::string_view none = ResultTable::fileExtensionKey(key);
            return find(none, shortValue(none), keys);
        }
        uint64_t v;
        std::memcpy(&v, key.data(), 8);
        if (key.size() < 8) v &= (uint64_t(1) << (8 * key.size())) - 1;
        return find(key, v, keys);
    }

  private:
    struct Slot {
        uint64_t value = 0;   // the key's first 8 bytes, zero-filled
        uint32_t length = 0;  // the key's length
        uint32_t key = 0;     // key number + 1; 0 is a free slot
    };
    static uint64_t shortValue(std::string_view key) {
        uint64_t v = 0;
        if (!key.empty()) std::memcpy(&v, key.data(), std::min<size_t>(key.size(), 8));
        return v;
    }
    size_t home(std::string_view key, uint64_t v) const {
        const uint64_t h = key.size() <= 8 ? (v ^ key.size()) * 0x9E3779B97F4A7C15ull
                                           : std::hash<std::string_view>()(key) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(h >> (64 - bits_));
    }
    void grow(const std::vector<std::string>& keys) {
        ++bits_;
        slots_.assign(size_t(1) << bits_, Slot{});
        const size_t mask = slots_.size() - 1;
        for (size_t k = 0; k < keys.size(); ++k) {
            const uint64_t v = shortValue(keys[k]);
            size_t at = home(keys[k], v);
            while (slots_[at].key != 0) at = (at + 1) & mask;
            slots_[at] = Slot{v, static_cast<uint32_t>(keys[k].size()), static_cast<uint32_t>(k + 1)};
        }
    }
    unsigned bits_ = 8;
    std::vector<Slot> slots_;
};

// Turns the item lines of one part of the file into blocks, leaving out the lines a search skips as
// damaged: those its split rule, its number reading or the path table reject. Without a path table
// (not read yet) it keeps every line the other rules keep; folderChecked() then tells whether a table
// accepts all of them.
class Parser {
  public:
    // `bytes`: the size of the part of the item file it reads, which bounds what it will hold.
    Parser(const PathTable* paths, size_t bytes) : paths_(paths) { startBlock(bytes); }

    void line(std::string_view l) {
        if (l.size() > kMaxDatabaseLineLength) {
            ++skipped_;
            return;
        }
        ItemLine item;
        ItemNumbers n;
        if (!readItemFields(l, item, n) || !knownFolder(n.folder)) {
            ++skipped_;
            return;
        }
        append(n.folder, item, n.size, n.plainSize, n.time, n.plainTime);
    }

    // Whether `paths` has a folder for every entry kept, when they were kept without a table.
    bool folderChecked(const PathTable& paths) const {
        if (paths_) return true;
        if (maxFolder_ >= paths.lines()) return false;
        std::string_view folder;
        for (const auto& b : blocks_) {
            uint64_t last = UINT64_MAX;  // entries of one folder come together
            for (size_t i = 0; i < b.folder.size(); ++i) {
                if (b.folder[i] == last) continue;
                last = b.folder[i];
                if (!paths.folder(last, folder)) return false;
            }
        }
        return true;
    }

    // The whole lines in [p, end) (the last one ends with an LF; at least 16 readable bytes follow
    // `end`). The usual line (a folder number, the separators where the writer puts them, plain
    // numbers) is read in one pass, eight bytes at a time; any other goes to line(), the rule itself, so
    // both give the same.
    void lines(const char* p, const char* const end) {
        while (p < end) {
            const char* sep = nullptr;  // the line's LF once it is known to be a usual one
            uint64_t folderNo = 0;
            std::string_view name, sizeText, timeText;
            char kind = 0;
            int64_t size = 0, time = 0;
            bool plainSize = true, plainTime = true;
            const unsigned folderDigits = leadingDigits(load8(p));
            if (folderDigits > 0 && folderDigits < 8 && isSeparator(p + folderDigits)) {
                folderNo = eightDigits(load8(p), folderDigits);
                const char* n = p + folderDigits + kSepLen;
                const char* c = bracketOrLf(n);
                while (*c == '[' && !isSeparator(c)) c = bracketOrLf(c + 1);
                if (*c == '[' && c[kSepLen] != '\n' && isSeparator(c + kSepLen + 1)) {
                    name = std::string_view(n, static_cast<size_t>(c - n));
                    kind = c[kSepLen];
                    const char* s = c + 2 * kSepLen + 1;
                    const char* t = readPlain(s, size, plainSize);
                    if (t && isSeparator(t)) {
                        sizeText = std::string_view(s, static_cast<size_t>(t - s));
                        const char* u = t + kSepLen;
                        const char* v = readPlain(u, time, plainTime);
                        if (v && (*v == '\n' || (*v == '\r' && v[1] == '\n'))) {
                            timeText = std::string_view(u, static_cast<size_t>(v - u));
                            sep = v + (*v == '\r' ? 1 : 0);
                        }
                    }
                }
            }
            if (sep && static_cast<size_t>(sep - p) <= kMaxDatabaseLineLength && knownFolder(folderNo)) {
                if (plainSize && plainTime)
                    appendPlain(folderNo, kind, name, size, time);
                else
                    append(folderNo, ItemLine{{}, name, kind, sizeText, timeText}, size, plainSize, time,
                           plainTime);
                p = sep + 1;
                continue;
            }
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
            line(std::string_view(p, static_cast<size_t>(nl - p)));
            p = nl + 1;
        }
    }

  private:
    bool knownFolder(uint64_t k) {
        if (k == lastKnown_) return true;  // entries of one folder come together
        if (!paths_) {
            maxFolder_ = std::max(maxFolder_, k);
            return true;
        }
        std::string_view folder;
        if (!paths_->folder(k, folder)) return false;
        lastKnown_ = k;
        return true;
    }

    // Byte by byte, so that nothing after a byte that differs is read (an LF ends every line here).
    static_assert(kFieldSeparator == "[///]");
    static bool isSeparator(const char* p) {
        return p[0] == '[' && p[1] == '/' && p[2] == '/' && p[3] == '/' && p[4] == ']';
    }

    static uint64_t load8(const char* p) {
        uint64_t x;
        std::memcpy(&x, p, 8);
        return x;  // little-endian: p[0] is the lowest byte
    }
    static constexpr uint64_t kOnes = 0x0101010101010101ull;

    // How many of the eight bytes in x, from the lowest, are decimal digits.
    static unsigned leadingDigits(uint64_t x) {
        // A byte is a digit when its high half is 3 and adding 6 keeps it so; a carry out of a byte
        // only reaches bytes after one that is not a digit, which are not looked at.
        const uint64_t high = 0xF0 * kOnes;
        const uint64_t off = ((x & high) ^ (0x30 * kOnes)) | (((x + 0x06 * kOnes) & high) ^ (0x30 * kOnes));
        return off ? static_cast<unsigned>(__builtin_ctzll(off)) / 8 : 8;
    }

    // The number the first n (1 to 8) bytes of x spell, all of them digits.
    static uint64_t eightDigits(uint64_t x, unsigned n) {
        x -= 0x30 * kOnes;
        x <<= 8 * (8 - n);  // the bytes shifted in read as leading zeros
        x = x * 10 + (x >> 8);
        return (((x & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
                (((x >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
               32;
    }

    // The first "[" or LF at or after p (sixteen bytes at a time; it reads up to fifteen bytes beyond).
    static const char* bracketOrLf(const char* p) {
        const __m128i bracket = _mm_set1_epi8('['), lf = _mm_set1_epi8('\n');
        for (;; p += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const unsigned m = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, bracket), _mm_cmpeq_epi8(x, lf))));
            if (m) return p + __builtin_ctz(m);
        }
    }

    // Digits (1 to 18, so no overflow) as a number; the byte after them, or null when there are none or
    // too many. `plain`: no leading zero.
    static const char* readPlain(const char* p, int64_t& value, bool& plain) {
        const unsigned a = leadingDigits(load8(p));
        if (a == 0) return nullptr;
        uint64_t v = eightDigits(load8(p), a);
        const char* q = p + a;
        if (a == 8) {
            const unsigned b = leadingDigits(load8(q));
            if (b > 0) {
                static constexpr uint64_t kScale[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
                if (b == 8) {  // 16 digits or more: rare, byte by byte
                    while (q - p < 19 && static_cast<unsigned char>(*q - '0') < 10)
                        v = v * 10 + static_cast<uint64_t>(*q++ - '0');
                    if (q - p > 18) return nullptr;
                } else {
                    v = v * kScale[b] + eightDigits(load8(q), b);
                    q += b;
                }
            }
        }
        value = static_cast<int64_t>(v);
        plain = !(*p == '0' && q - p > 1);
        return q;
    }

    // append() for a line whose numbers are plain: no raw texts kept.
    void appendPlain(uint64_t folderValue, char kind, std::string_view name, int64_t size, int64_t time) {
        const size_t need = ResultTable::kRecordHeader + name.size() + 1;
        if (b_->arena.size() + need > UINT32_MAX) startBlock(0);
        const size_t at = b_->arena.size();
        b_->arena.resize(at + need);
        char* r = b_->arena.data() + at;
        r[0] = kind;
        r[1] = 0;
        std::memcpy(r + ResultTable::kRecordHeader, name.data(), name.size());
        r[need - 1] = '\n';
        const uint32_t index = static_cast<uint32_t>(b_->folder.size());
        b_->record.push_back(static_cast<uint32_t>(at));
        b_->folder.push_back(static_cast<uint32_t>(folderValue));
        pushNumbers(index, size, time);
        b_->key.push_back(isFolderKind(kind) ? LoadedDatabase::kFolderKey : keys_.keyOfName(name, b_->keys));
        nameBytes_ += name.size();
    }

    void pushNumbers(uint32_t index, int64_t size, int64_t time) {
        if (size >= 0 && size < int64_t(LoadedDatabase::kBigSize)) {
            b_->size.push_back(static_cast<uint32_t>(size));
        } else {
            b_->size.push_back(LoadedDatabase::kBigSize);
            b_->bigSizes.emplace_back(index, size);
        }
        if (time > INT32_MIN && time <= INT32_MAX) {
            b_->time.push_back(static_cast<int32_t>(time));
        } else {
            b_->time.push_back(LoadedDatabase::kBigTime);
            b_->bigTimes.emplace_back(index, time);
        }
    }

    void append(uint64_t folderValue, const ItemLine& item, int64_t size, bool plainSize, int64_t time,
                bool plainTime) {
        const bool oddSize = !plainSize, oddTime = !plainTime;
        const size_t need =
            ResultTable::recordBytes(item.name.size(), oddSize, item.size, oddTime, item.time) + 1;
        if (b_->arena.size() + need > UINT32_MAX) startBlock(0);
        const size_t at = b_->arena.size();
        b_->arena.resize(at + need);
        char* end = ResultTable::writeRecord(b_->arena.data() + at, item.kind, item.name, oddSize, item.size,
                                             oddTime, item.time);
        *end = '\n';
        const uint32_t index = static_cast<uint32_t>(b_->folder.size());
        b_->record.push_back(static_cast<uint32_t>(at));
        b_->folder.push_back(static_cast<uint32_t>(folderValue));
        pushNumbers(index, size, time);
        b_->key.push_back(isFolderKind(item.kind) ? LoadedDatabase::kFolderKey
                                                  : keys_.keyOfName(item.name, b_->keys));
        if (oddSize || oddTime)
            b_->rawNameLengths.emplace_back(index, static_cast<uint32_t>(item.name.size()));
        nameBytes_ += item.name.size();
    }

  public:
    void skipLine() { ++skipped_; }

    std::vector<LoadedDatabase::Block>& finish() {
        for (auto& b : blocks_) {
            b.record.push_back(static_cast<uint32_t>(b.arena.size()));
            b.arena.shrinkToFit();
            b.record.shrinkToFit();
            b.folder.shrinkToFit();
            b.size.shrinkToFit();
            b.time.shrinkToFit();
            b.key.shrinkToFit();
            b.bigSizes.shrink_to_fit();
            b.bigTimes.shrink_to_fit();
            b.rawNameLengths.shrink_to_fit();
            b.keys.shrink_to_fit();
        }
        return blocks_;
    }
    int64_t skipped() const { return skipped_; }
    size_t nameBytes() const { return nameBytes_; }

  private:
    // Room for what `bytes` of lines can give, taken at once: the columns then fill pages that are never
    // moved, most of them huge pages (one fault per 2 MB); finish() gives back what was not used. A
    // record is shorter than its line, and a line that is kept is at least kShortestLine bytes long.
    void startBlock(size_t bytes) {
        constexpr size_t kShortestLine = 4 * kSepLen + 4;
        blocks_.emplace_back();
        b_ = &blocks_.back();
        keys_ = KeyIndex();
        if (bytes == 0) return;
        const size_t lines = bytes / kShortestLine + 1;
        b_->arena.reserve(std::min<size_t>(bytes, UINT32_MAX));
        b_->record.reserve(lines + 1);
        b_->folder.reserve(lines);
        b_->size.reserve(lines);
        b_->time.reserve(lines);
        b_->key.reserve(lines);
    }

    const PathTable* paths_;
    uint64_t maxFolder_ = 0;           // without a table: the largest folder number kept
    uint64_t lastKnown_ = UINT64_MAX;  // the last folder number the table was found to have
    std::vector<LoadedDatabase::Block> blocks_;
    LoadedDatabase::Block* b_ = nullptr;
    KeyIndex keys_;
    int64_t skipped_ = 0;
    size_t nameBytes_ = 0;
};

// Reads the lines that begin in [begin, end) of the item file; `header`: the first of them is the
// header, passed over. A line longer than the limit is never held: it is skipped up to its LF.
Status readRange(int fd, const std::string& path, int64_t begin, int64_t end, bool header, Parser& parser,
                 const std::stop_token& stop) {
    constexpr size_t kRoom = kMaxDatabaseLineLength + 1;  // the unfinished line carried before a read
    constexpr size_t kSlack = 64;  // the line reader looks up to 16 bytes beyond the last LF
    // One buffer per thread for all the files it reads: thousands of small databases would otherwise
    // each pay for fresh pages.
    thread_local PageBlock buf(kRoom + kReadBytes + kSlack);
    size_t carry = 0;
    bool skipping = false;
    bool first = header;
    auto take = [&](std::string_view l) {
        if (first)
            first = false;
        else
            parser.line(l);
    };
    int64_t pos = begin;
    while (pos < end) {
        if (stop.stop_requested()) return stopped();
        const size_t want = static_cast<size_t>(std::min<int64_t>(int64_t(kReadBytes), end - pos));
        const ssize_t n = ::pread(fd, buf.data() + carry, want, pos);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Status::error(path + ": " + std::strerror(errno));
        if (n == 0) break;  // shorter than when it was opened: what was read counts
        pos += n;
        const char* p = buf.data();
        const char* const e = buf.data() + carry + static_cast<size_t>(n);
        if (skipping) {
            const void* nl = std::memchr(p, '\n', static_cast<size_t>(e - p));
            if (!nl) continue;
            p = static_cast<const char*>(nl) + 1;
            skipping = false;
        }
        if (first) {  // the header, whatever it holds
            const void* nl = std::memchr(p, '\n', static_cast<size_t>(e - p));
            if (nl) {
                first = false;
                p = static_cast<const char*>(nl) + 1;
            }
        }
        if (!first && p < e) {
            if (const void* last = memrchr(p, '\n', static_cast<size_t>(e - p))) {
                parser.lines(p, static_cast<const char*>(last) + 1);
                p = static_cast<const char*>(last) + 1;
            }
        }
        const size_t rest = static_cast<size_t>(e - p);
        if (rest > kMaxDatabaseLineLength) {
            if (first)
                first = false;
            else
                parser.skipLine();
            skipping = true;
            carry = 0;
        } else {
            std::memmove(buf.data(), p, rest);
            carry = rest;
        }
    }
    if (carry > 0 && !skipping) take(std::string_view(buf.data(), carry));  // a last line without LF
    return Status::success();
}

// The first line start at or after `pos`.
int64_t lineStartFrom(int fd, int64_t pos, int64_t size) {
    if (pos <= 0) return 0;
    char buf[1 << 16];
    for (int64_t at = pos - 1; at < size;) {
        const ssize_t n = ::pread(fd, buf, static_cast<size_t>(std::min<int64_t>(sizeof buf, size - at)), at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (const void* nl = std::memchr(buf, '\n', static_cast<size_t>(n)))
            return at + (static_cast<const char*>(nl) - buf) + 1;
        at += n;
    }
    return size;
}

}  // namespace

FileStamp fileStampOf(const std::string& path) {
    FileStamp s;
    if (!stampOfPath(path, s)) s = FileStamp{};
    return s;
}

uint32_t LoadedDatabase::Block::rawNameLength(size_t i) const {
    auto it =
        std::lower_bound(rawNameLengths.begin(), rawNameLengths.end(), std::pair<uint32_t, uint32_t>(i, 0));
    return it->second;
}

int64_t LoadedDatabase::Block::big(const std::vector<std::pair<uint32_t, int64_t>>& side, size_t i) {
    auto it = std::lower_bound(side.begin(), side.end(), std::pair<uint32_t, int64_t>(i, INT64_MIN));
    return it->second;
}

size_t LoadedDatabase::Block::bytes() const {
    size_t n = arena.capacityBytes() + record.capacityBytes() + folder.capacityBytes() +
               size.capacityBytes() + time.capacityBytes() + key.capacityBytes();
    n += (bigSizes.capacity() + bigTimes.capacity()) * sizeof(std::pair<uint32_t, int64_t>);
    n += rawNameLengths.capacity() * sizeof(std::pair<uint32_t, uint32_t>);
    for (const auto& k : keys) n += sizeof(std::string) + (k.capacity() > 15 ? k.capacity() + 1 : 0);
    return n + (keys.capacity() - keys.size()) * sizeof(std::string);
}

size_t LoadedDatabase::entryBytes() const {
    size_t n = sizeof(LoadedDatabase);
    for (const auto& b : blocks_) n += sizeof(Block) + b.bytes();
    return n;
}

bool LoadedDatabase::current() const {
    return fileStampOf(itemPath_) == itemStamp_ && fileStampOf(pathPath_) == pathStamp_;
}

Status LoadedDatabase::load(const std::string& folder, const std::string& realName,
                            std::shared_ptr<const LoadedDatabase>& out, std::stop_token stop,
                            LoadSplit split) {
    if (!isPlainFileStem(realName)) return Status::error("unusable file name '" + realName + "'");
    int threads = split.threads > 0 ? split.threads : severalProcessors() ? 2 : 1;
    std::shared_ptr<LoadedDatabase> db(new LoadedDatabase);
    db->realName_ = realName;
    db->pathPath_ = folder + realName + ".prt";
    db->itemPath_ = folder + realName + ".dbt";

    int fd = -1;
    if (Status s = openRegularFile(db->itemPath_, fd); !s) return s;
    // What was opened is what is read, whatever replaces the file meanwhile.
    if (!stampOfFile(fd, db->itemStamp_)) {
        Status s = Status::error(db->itemPath_ + ": " + std::strerror(errno));
        ::close(fd);
        return s;
    }
    const int64_t size = db->itemStamp_.size;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    // A large file is cut at line starts into pieces that the threads take in turn, so that a thread
    // the machine holds back leaves the rest to the other; the pieces are joined in file order.
    if (size < split.splitFrom) threads = 1;
    const int64_t pieceBytes = std::max<int64_t>(1, split.pieceBytes);
    const size_t pieces =
        threads == 1 ? 1
                     : static_cast<size_t>(std::max<int64_t>(threads, (size + pieceBytes - 1) / pieceBytes));
    struct Piece {
        int64_t begin = 0, end = 0;
        std::unique_ptr<Parser> parser;
    };
    std::vector<Piece> piece(pieces);
    for (size_t k = 0; k < pieces; ++k) {
        piece[k].begin = k == 0 ? 0 : piece[k - 1].end;
        piece[k].end =
            k + 1 == pieces
                ? size
                : std::max(piece[k].begin, lineStartFrom(fd, size / int64_t(pieces) * int64_t(k + 1), size));
    }

    // Any failure or the caller's stop ends every thread's reading.
    std::stop_source quit;
    std::stop_callback relay(stop, [&quit] { quit.request_stop(); });
    const std::stop_token quitting = quit.get_token();
    std::atomic<const PathTable*> table{nullptr};
    std::atomic<size_t> next{0};
    // The first failure: the one that made the others stop.
    std::mutex failureLock;
    Status failure;
    auto fail = [&](Status s) {
        {
            std::lock_guard lock(failureLock);
            if (failure) failure = std::move(s);
        }
        quit.request_stop();
    };
    // An allocation that fails on any thread ends every thread's reading and is thrown again by load().
    std::atomic<bool> outOfMemory{false};
    auto read = [&](bool readsPaths) {
        if (readsPaths) {
            // The path file as the search run reads it; one replaced while it was read is read again.
            for (int attempt = 0;; ++attempt) {
                const FileStamp before = fileStampOf(db->pathPath_);
                auto paths = std::make_shared<PathTable>();
                if (Status s = paths->load(db->pathPath_); !s) {
                    fail(s);
                    return;
                }
                if (fileStampOf(db->pathPath_) == before) {
                    db->pathStamp_ = before;
                    db->paths_ = std::move(paths);
                    table.store(db->paths_.get(), std::memory_order_release);
                    break;
                }
                if (attempt == 2) {
                    fail(Status::error(db->pathPath_ + ": changed while it was read"));
                    return;
                }
            }
        }
        for (size_t k; !quitting.stop_requested() && (k = next.fetch_add(1)) < pieces;) {
            Piece& p = piece[k];
            p.parser = std::make_unique<Parser>(table.load(std::memory_order_acquire),
                                                static_cast<size_t>(p.end - p.begin));
            if (Status s = readRange(fd, db->itemPath_, p.begin, p.end, k == 0, *p.parser, quitting); !s)
                fail(s);
        }
    };
    auto work = [&](bool readsPaths) {
        try {
            read(readsPaths);
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
            quit.request_stop();
        }
    };
    if (threads == 1) {
        work(true);
    } else {
        std::vector<std::jthread> helpers;
        for (int k = 1; k < threads; ++k)
            helpers.emplace_back(work, k == 1);  // the first reads the path file while this thread parses
        work(false);
    }
    if (outOfMemory) {
        ::close(fd);
        throw std::bad_alloc();
    }
    if (stop.stop_requested()) {
        ::close(fd);
        return stopped();
    }
    if (!failure) {
        ::close(fd);
        return failure;
    }
    for (Piece& p : piece) {
        // Read before the path table was: read again with it when it rejects a line the piece kept
        // (a damaged file; the usual one passes).
        if (!p.parser->folderChecked(*db->paths_)) {
            Status s;
            try {
                p.parser = std::make_unique<Parser>(db->paths_.get(), static_cast<size_t>(p.end - p.begin));
                s = readRange(fd, db->itemPath_, p.begin, p.end, &p == &piece[0], *p.parser, stop);
            } catch (const std::bad_alloc&) {
                ::close(fd);
                throw;
            }
            if (!s) {
                ::close(fd);
                return stop.stop_requested() ? stopped() : s;
            }
        }
    }
    ::close(fd);

    for (Piece& p : piece) {
        for (auto& b : p.parser->finish()) {
            if (b.count() == 0) continue;
            b.first = db->entries_;
            db->entries_ += b.count();
            db->blocks_.push_back(std::move(b));
        }
        db->skipped_ += p.parser->skipped();
        db->nameBytes_ += p.parser->nameBytes();
    }
    out = std::move(db);
    return Status::success();
}

}  // namespace tolvik
