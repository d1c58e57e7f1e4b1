/*
 * Computes a content hash for the regular files listed in a catalogue, saves the hashes in a
 * checksummed side file and reads them back. computeFingerprints takes the still-valid hashes of
 * the previous side file through ReuseVisitor, turns the other files into jobs and lets worker
 * threads run fingerprintOneFile on them. writeFingerprintFile stores the resulting set together
 * with a tie, the size and hash of the item file, so the item file must be final before its tie is
 * taken. Slots are found by item line number alone, which is why readers compare that tie before
 * they match hashes to lines.
 */
#include "index/fingerprints.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <thread>

#include "core/file_names.h"
#include "core/line_file.h"
#include "core/regular_file.h"
#include "core/run_progress.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace tolvik {

namespace {

// Eight bytes with no terminating zero, so it is written and compared by explicit length and never
// as a C string.
constexpr char kMagic[8] = {'T', 'V', 'K', 'F', 'P', '0', '1', '\n'};
// Five 8-byte fields, 40 bytes in all, at offsets 0, 8, 16, 24 and 32. The checksum in the last
// field covers the 32 bytes before it.
constexpr size_t kHeaderSize = 8 + 8 + 8 + 8 + 8;  // magic, records, item size, item hash, checksum
constexpr size_t kReadBlock = size_t(1) << 20;

// Shared by all worker threads. It is a plain tally that orders no other data, so relaxed access
// is enough.
std::atomic<int64_t> gOpened{0};

// Numbers go out in the machine's own byte order and getU64 reads them the same way, so the two
// must change together.
void putU64(std::string& out, uint64_t v) { out.append(reinterpret_cast<const char*>(&v), 8); }
uint64_t getU64(const char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Size of a block of n records: bitmap rounded up to whole bytes, 16 bytes per value, 8 for the
// checksum. Ten records take 2 + 160 + 8 = 170 bytes, a full block of 4096 takes 512 + 65536 + 8 =
// 66056. Readers derive block positions from this, as no length is stored in the file.
size_t blockBytes(size_t n) { return (n + 7) / 8 + n * 16 + 8; }

bool isRegularFileKind(char kind) { return kind == 'a'; }

// One file to read. The path is a string of its own, and `line` is the slot of the result set that
// the worker fills.
struct Job {
    std::string path;
    int64_t line;
    int64_t size;
};

// Collects what must be read and copies what may be kept, from the pairing of the old and new catalogue.
class ReuseVisitor : public CatalogueVisitor {
  public:
    // Keeps references only. `old` may still be empty here, but it has to be loaded before the
    // first matched() call, or nothing is reused.
    ReuseVisitor(const FingerprintSet& old, FingerprintSet& out, std::vector<Job>& jobs, FingerprintCounts& c)
        : old_(old), out_(out), jobs_(jobs), c_(c) {}
    // Keeps the old hash only if size and time are equal and the old slot really holds one; a slot
    // lost to a damaged block therefore leads to a new read. The hash moves from the old line
    // number to the new one, since the same path may stand on another line now.
    void matched(const EntryView& old, const EntryView& now) override {
        if (!isRegularFileKind(now.kind)) return;
        if (old.size == now.size && old.time == now.time && old_.has(old.line) && inRange(now.line)) {
            ++c_.files;
            ++c_.reused;
            const auto k = static_cast<size_t>(now.line);
            out_.values[k] = old_.values[static_cast<size_t>(old.line)];
            out_.present[k] = 1;
            return;
        }
        // added() does its own counting, so `files` must not be raised before this point or the
        // entry would count twice.
        added(now);
    }
    // Also called directly by computeFingerprints when there is nothing to reuse. An entry whose
    // line lies outside the result set is dropped without being counted, so no job can write past
    // the vectors.
    void added(const EntryView& now) override {
        if (!isRegularFileKind(now.kind) || !inRange(now.line)) return;
        ++c_.files;
        c_.bytesToRead += now.size;
        // Folder and name are joined with nothing between them, so the folder has to bring its own
        // trailing slash.
        std::string path(now.folder);
        path.append(now.name);
        jobs_.push_back({std::move(path), now.line, now.size});
    }
    // An entry that is gone has no line in the new catalogue, hence no slot to fill.
    void removed(const EntryView&) override {}

  private:
    bool inRange(int64_t line) const { return line >= 0 && static_cast<size_t>(line) < out_.present.size(); }
    const FingerprintSet& old_;
    FingerprintSet& out_;
    std::vector<Job>& jobs_;
    FingerprintCounts& c_;
};

}  // namespace

std::string fingerprintPath(const std::string& folder, const std::string& realName) {
    return folder + realName + std::string(kFingerprintFileExtension);
}

// Hashes the file as a stream, so the result does not depend on how the reads cut it up;
// readTiedItemLines uses a larger buffer and still gets the same value. After a read error `out`
// describes only the part that was read, so use it only on success.
Status tieOfItemFile(const std::string& itemPath, ItemFileTie& out) {
    int fd = -1;
    Status st = openRegularFile(itemPath, fd);
    if (!st) return st;
    XXH3_state_t* state = XXH3_createState();
    XXH3_64bits_reset(state);
    std::string buf(kReadBlock, '\0');
    uint64_t size = 0;
    for (;;) {
        ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            st = Status::error("Cannot read " + itemPath + ": " + std::strerror(errno));
            break;
        }
        if (n == 0) break;
        XXH3_64bits_update(state, buf.data(), static_cast<size_t>(n));
        size += static_cast<uint64_t>(n);
    }
    ::close(fd);
    out.size = size;
    out.hash = XXH3_64bits_digest(state);
    XXH3_freeState(state);
    return st;
}

// `set.present` must be as long as `set.values`, because the length of `values` alone decides how
// many records are written. Slots without a hash are written too, which keeps each block's size a
// function of its record count.
Status writeFingerprintFile(const std::string& path, const FingerprintSet& set, const ItemFileTie& tie) {
    const size_t n = set.values.size();
    std::string out;
    // An upper bound that avoids regrowth: at most one bitmap byte and 16 value bytes per record,
    // plus a checksum per block. For 5000 records it reserves 85056 bytes, while the file takes 40
    // + 66056 + 14585 = 80681.
    out.reserve(kHeaderSize + n * 17 + (n / kFingerprintBlockRecords + 1) * 8);
    out.append(kMagic, 8);
    putU64(out, n);
    putU64(out, tie.size);
    putU64(out, tie.hash);
    // The hash is taken before putU64 appends it, so it covers exactly the 32 bytes written so
    // far.
    putU64(out, XXH3_64bits(out.data(), out.size()));
    for (size_t first = 0; first < n; first += kFingerprintBlockRecords) {
        const size_t count = std::min(kFingerprintBlockRecords, n - first);
        const size_t start = out.size();
        std::string bits((count + 7) / 8, '\0');
        // Lowest bit first: record 10 of a block is bit 2 of byte 1. Both readers unpack with the
        // same shift.
        for (size_t i = 0; i < count; ++i)
            if (set.present[first + i]) bits[i / 8] = static_cast<char>(bits[i / 8] | (1 << (i % 8)));
        out += bits;
        for (size_t i = 0; i < count; ++i) {
            putU64(out, set.values[first + i].low);
            putU64(out, set.values[first + i].high);
        }
        // Covers this block's bitmap and values only, so damage in one block leaves the others
        // readable.
        putU64(out, XXH3_64bits(out.data() + start, out.size() - start));
    }
    return writeFileAtomic(path, out);
}

// Loads the whole side file at once and checks it from the outside in: header, tie, record count,
// then each block. `out` is emptied first and sized only after the first three checks pass, so
// those failures leave it empty.
Status readFingerprintFile(const std::string& path, const std::string& itemPath, FingerprintSet& out) {
    out.resize(0);
    out.damaged = 0;
    std::string text;
    int fd = -1;
    Status st = openRegularFile(path, fd);
    if (!st) return st;
    ::close(fd);
    st = readWholeFile(path, text);
    if (!st) return st;
    if (text.size() < kHeaderSize || std::memcmp(text.data(), kMagic, 8) != 0 ||
        XXH3_64bits(text.data(), kHeaderSize - 8) != getU64(text.data() + kHeaderSize - 8))
        return Status::error("The fingerprint file " + path + " is damaged");
    const uint64_t n = getU64(text.data() + 8);
    ItemFileTie stored{getU64(text.data() + 16), getU64(text.data() + 24)}, actual;
    // Reads the entire item file, so it comes after the cheap header check: a damaged side file is
    // refused without that cost.
    st = tieOfItemFile(itemPath, actual);
    if (!st) return st;
    if (!(stored == actual))
        return Status::error("The fingerprint file " + path + " belongs to another state of the item file");
    // A count beyond what the file could hold is damage too (never allocate for it).
    if (n > (text.size() / 16) + kFingerprintBlockRecords)
        return Status::error("The fingerprint file " + path + " is damaged");
    out.resize(static_cast<size_t>(n));
    size_t at = kHeaderSize;
    // A block that fails its checksum is stepped over by its computed size, and the next one is
    // still tried. In a file cut short, the block that crosses the end and those after it count as
    // damaged, and their slots stay marked as absent.
    for (size_t first = 0; first < n; first += kFingerprintBlockRecords) {
        const size_t count = std::min<size_t>(kFingerprintBlockRecords, n - first);
        const size_t bytes = blockBytes(count);
        if (at + bytes > text.size() ||
            XXH3_64bits(text.data() + at, bytes - 8) != getU64(text.data() + at + bytes - 8)) {
            out.damaged += static_cast<int64_t>(count);
            at += bytes;
            continue;
        }
        const char* bits = text.data() + at;
        const char* values = bits + (count + 7) / 8;
        for (size_t i = 0; i < count; ++i) {
            out.present[first + i] = (static_cast<unsigned char>(bits[i / 8]) >> (i % 8)) & 1;
            out.values[first + i] = {getU64(values + i * 16), getU64(values + i * 16 + 8)};
        }
        at += bytes;
    }
    return Status::success();
}

// Streams the records through a fixed buffer, so memory does not grow with the file. A read error
// can come after fn has already received records, so a caller must be ready to discard them when
// the status is a failure.
Status readFingerprintRecords(const std::string& path, ItemFileTie& tie, int64_t& records,
                              FingerprintRecordFn& fn, int64_t& damaged) {
    damaged = 0;
    records = 0;
    int fd = -1;
    if (Status st = openRegularFile(path, fd); !st) return st;
    // Whole blocks are taken from a buffer of many; what a read leaves of a block moves to the front.
    const size_t most = blockBytes(kFingerprintBlockRecords);
    // Must hold at least one whole block, or the loop below could never complete one. With 1 MiB
    // the first fill gives the header and 15 full blocks, leaving 57696 bytes of the sixteenth.
    std::string buf(std::max<size_t>(kReadBlock, 2 * most), '\0');
    size_t have = 0;
    bool end = false;
    // Fills the free tail of the buffer, looping because a read may return less than asked. `end`
    // stays set once the file is exhausted, so later calls return at once.
    auto fill = [&]() -> Status {
        while (!end && have < buf.size()) {
            const ssize_t n = ::read(fd, buf.data() + have, buf.size() - have);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return Status::error("Cannot read " + path + ": " + std::strerror(errno));
            if (n == 0) end = true;
            have += static_cast<size_t>(n);
        }
        return Status::success();
    };
    Status st = fill();
    if (st && (have < kHeaderSize || std::memcmp(buf.data(), kMagic, 8) != 0 ||
               XXH3_64bits(buf.data(), kHeaderSize - 8) != getU64(buf.data() + kHeaderSize - 8)))
        st = Status::error("The fingerprint file " + path + " is damaged");
    if (!st) {
        ::close(fd);
        return st;
    }
    const uint64_t n = getU64(buf.data() + 8);
    tie = {getU64(buf.data() + 16), getU64(buf.data() + 24)};
    // The stored count is unsigned, so it is capped to fit the signed result.
    records = static_cast<int64_t>(std::min<uint64_t>(n, INT64_MAX));
    size_t at = kHeaderSize;
    for (uint64_t first = 0; first < n; first += kFingerprintBlockRecords) {
        const size_t count = static_cast<size_t>(std::min<uint64_t>(kFingerprintBlockRecords, n - first));
        const size_t bytes = blockBytes(count);
        // The started block moves to the front and the rest of the buffer is refilled behind it.
        // memmove is needed because the two ranges may overlap.
        if (at + bytes > have) {
            std::memmove(buf.data(), buf.data() + at, have - at);
            have -= at;
            at = 0;
            if (st = fill(); !st) break;
        }
        if (at + bytes > have) {  // cut short: the rest is damaged
            damaged += static_cast<int64_t>(n - first);
            break;
        }
        const char* bits = buf.data() + at;
        if (XXH3_64bits(bits, bytes - 8) != getU64(bits + bytes - 8)) {
            damaged += static_cast<int64_t>(count);
        } else {
            const char* values = bits + (count + 7) / 8;
            for (size_t i = 0; i < count; ++i)
                if ((static_cast<unsigned char>(bits[i / 8]) >> (i % 8)) & 1)
                    fn.record(static_cast<int64_t>(first + i),
                              {getU64(values + i * 16), getU64(values + i * 16 + 8)});
        }
        at += bytes;
    }
    ::close(fd);
    return st;
}

// Extracts the lines and hashes the file in the same pass, so the text returned comes from the
// very bytes that were checked. The tie can be compared only at the end, so `out` may already hold
// text when this fails and must then be ignored.
Status readTiedItemLines(const std::string& itemPath, const ItemFileTie& tie,
                         const std::vector<int64_t>& lines, std::vector<std::string>& out) {
    out.assign(lines.size(), {});
    int fd = -1;
    if (Status st = openRegularFile(itemPath, fd); !st) return st;
    XXH3_state_t* state = XXH3_createState();
    XXH3_64bits_reset(state);
    std::string buf(4 * kReadBlock, '\0');
    uint64_t size = 0;
    int64_t line = -1;  // the header is line -1
    size_t next = 0;    // in lines
    // Wanted lines count from 0, so the header at -1 matches none of them and is passed over.
    bool inWanted = next < lines.size() && lines[next] == line;
    Status st;
    for (;;) {
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            st = Status::error("Cannot read " + itemPath + ": " + std::strerror(errno));
            break;
        }
        if (n == 0) break;
        XXH3_64bits_update(state, buf.data(), static_cast<size_t>(n));
        size += static_cast<uint64_t>(n);
        // Line ends: a wanted line's bytes are kept, the rest only counted.
        const char* p = buf.data();
        const char* end = p + n;
        // A line may span several reads: without an LF in the rest of the buffer its bytes are
        // appended and `inWanted` stays set, so the next read continues the same string. A last
        // line without an LF is kept as well.
        while (p < end) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
            const char* stop = nl ? nl : end;
            if (inWanted) out[next].append(p, static_cast<size_t>(stop - p));
            if (!nl) break;
            p = nl + 1;
            if (inWanted)
                while (next < lines.size() && lines[next] == line) ++next;
            ++line;
            inWanted = next < lines.size() && lines[next] == line;
        }
    }
    ::close(fd);
    const uint64_t hash = XXH3_64bits_digest(state);
    XXH3_freeState(state);
    if (!st) return st;
    if (!(ItemFileTie{size, hash} == tie))
        return Status::error(itemPath + " is not the item file its fingerprints are of");
    // A line asked for twice gets the text of its first place.
    for (size_t i = 1; i < lines.size(); ++i)
        if (lines[i] == lines[i - 1]) out[i] = out[i - 1];
    return Status::success();
}

int64_t fingerprintFilesOpened() { return gOpened.load(std::memory_order_relaxed); }

// `out` holds a usable hash only when the result is Read: early returns leave it alone, and
// Stopped, Changed or a failed read store the hash of whatever was read.
ReadOutcome fingerprintOneFile(const std::string& path, Fingerprint& out, std::string& buffer,
                               std::atomic<int64_t>* bytesRead, const std::stop_token& stop, int64_t* size,
                               int64_t* mtime) {
    // O_NONBLOCK: opening a FIFO never waits for a writer; O_NOATIME only where we own the file.
    // A FIFO, socket or device is never opened; the fstat after the open guards against a swap meanwhile.
    struct stat first;
    if (::lstat(path.c_str(), &first) != 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadOutcome::Missing : ReadOutcome::Unreadable;
    if (!S_ISREG(first.st_mode)) return ReadOutcome::NotRegular;
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    int fd = ::open(path.c_str(), flags | O_NOATIME);
    if (fd < 0 && errno == EPERM) fd = ::open(path.c_str(), flags);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? ReadOutcome::Missing : ReadOutcome::Unreadable;
    gOpened.fetch_add(1, std::memory_order_relaxed);
    struct stat before;
    if (::fstat(fd, &before) != 0) {
        ::close(fd);
        return ReadOutcome::Unreadable;
    }
    // Set as soon as the open file has been examined, so they are also filled for some outcomes
    // other than Read. If the file could not be opened they keep the caller's values.
    if (size) *size = static_cast<int64_t>(before.st_size);
    if (mtime) *mtime = static_cast<int64_t>(before.st_mtim.tv_sec);
    if (!S_ISREG(before.st_mode)) {
        ::close(fd);
        return ReadOutcome::NotRegular;
    }
    // O_NONBLOCK does nothing to a regular file's reads; a file of one block needs no read-ahead advice.
    if (before.st_size > static_cast<off_t>(kReadBlock)) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    // The buffer belongs to the caller and only grows, so a worker allocates it once for all its
    // files.
    if (buffer.size() < kReadBlock) buffer.resize(kReadBlock);
    XXH3_state_t* state = XXH3_createState();
    XXH3_128bits_reset(state);
    ReadOutcome result = ReadOutcome::Read;
    off_t done = 0;
    for (;;) {
        // Checked before each read, so a stop request waits for one block at most and not for the
        // rest of a large file.
        if (stop.stop_requested()) {
            result = ReadOutcome::Stopped;
            break;
        }
        ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result = ReadOutcome::Unreadable;
            break;
        }
        // The way out for an empty file, whose size of 0 never meets the early exit below, and for
        // one that shrank during the read.
        if (n == 0) break;
        XXH3_128bits_update(state, buffer.data(), static_cast<size_t>(n));
        ::posix_fadvise(fd, done, n, POSIX_FADV_DONTNEED);
        done += n;
        if (bytesRead) bytesRead->fetch_add(n, std::memory_order_relaxed);
        // All its bytes are read: no read for the end (a file that grew meanwhile shows in its size after).
        if (done >= before.st_size && before.st_size > 0) break;
    }
    struct stat after;
    // The byte count is compared as well as the two fstat results. If 100 bytes were expected and
    // read but the file has grown to 120, the size after differs and the hash is rejected.
    if (result == ReadOutcome::Read &&
        (::fstat(fd, &after) != 0 || after.st_size != before.st_size || after.st_size != done ||
         after.st_mtim.tv_sec != before.st_mtim.tv_sec || after.st_mtim.tv_nsec != before.st_mtim.tv_nsec))
        result = ReadOutcome::Changed;
    ::close(fd);
    const XXH128_hash_t h = XXH3_128bits_digest(state);
    XXH3_freeState(state);
    out = {h.low64, h.high64};
    return result;
}

// Works in two stages: one thread first builds the complete job list, then the workers share it.
// `out` gets its final size before they start and must not be resized while they run, as they
// write into its slots without a lock.
Status computeFingerprints(const CatalogueFiles& now, int64_t entries, const CatalogueFiles& old,
                           const std::string& oldSide, FingerprintSet& out, FingerprintCounts& counts,
                           IndexProgress* progress, std::stop_token stop, int threads) {
    counts = {};
    out.resize(static_cast<size_t>(entries < 0 ? 0 : entries));
    out.damaged = 0;
    std::vector<Job> jobs;
    FingerprintSet previous;
    ReuseVisitor visitor(previous, out, jobs, counts);
    // Starts as a failure so that the full pass below runs unless the comparison succeeds. An old
    // side file that is absent, damaged or of another item file is thus no error; it only means
    // that more is read.
    Status st = Status::error("no previous fingerprints");
    if (!oldSide.empty() && readFingerprintFile(oldSide, old.items, previous).ok) {
        st = compareCatalogues(old, now, visitor, nullptr, stop);
        if (!st) {  // start again without the old side
            if (stop.stop_requested()) return st;
            // The comparison may have copied hashes and queued jobs before it failed. resize()
            // resets all slots even at the same length, and with jobs and counts cleared too, the
            // full pass counts nothing twice.
            out.resize(out.values.size());
            jobs.clear();
            counts = {};
        }
    }
    if (!st) {
        st = forEachCatalogueEntry(now, [&](const EntryView& e) { visitor.added(e); });
        if (!st) return st;
    }
    std::atomic<int64_t> bytesRead{0};
    if (progress) progress->setFingerprintBytes(0, counts.bytesToRead);
    std::atomic<size_t> next{0};
    std::atomic<int64_t> read{0}, failed{0};
    // Each worker takes the next free index until the list runs out, so one large file does not
    // hold up the rest. fetch_add gives an index to one worker only, and `present` has a byte per
    // slot, so neighbouring slots can be written at the same time.
    auto work = [&] {
        std::string buffer;
        for (;;) {
            const size_t i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= jobs.size() || stop.stop_requested()) return;
            Fingerprint fp;
            const ReadOutcome r = fingerprintOneFile(jobs[i].path, fp, buffer, &bytesRead, stop);
            if (r == ReadOutcome::Read) {
                const auto k = static_cast<size_t>(jobs[i].line);
                out.values[k] = fp;
                out.present[k] = 1;
                read.fetch_add(1, std::memory_order_relaxed);
            } else if (r != ReadOutcome::Stopped && r != ReadOutcome::NotRegular) {
                failed.fetch_add(1, std::memory_order_relaxed);
            }
            if (progress) progress->setFingerprintBytes(bytesRead.load(std::memory_order_relaxed), -1);
        }
    };
    std::vector<std::jthread> helpers;
    // The calling thread works too, so `threads` = 2 starts one helper. With a single job or none
    // no helper is started.
    for (int t = 1; t < threads && jobs.size() > 1; ++t) helpers.emplace_back(work);
    work();
    // The totals and slots are complete only after the joins, which also make the helpers' relaxed
    // writes visible here.
    for (auto& h : helpers) h.join();
    counts.read = read.load();
    counts.failed = failed.load();
    // A stop leaves some slots unfilled, so it is reported as a failure even though `out` and
    // `counts` hold partial results.
    if (stop.stop_requested()) return Status::error("Stopped");
    return Status::success();
}

}  // namespace tolvik
