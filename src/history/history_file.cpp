/*
 * Writes and reads the history of runs: a file of framed records, each holding a run's change
 * lines followed by its summary line. frameRecord() puts a mark, the payload length and an XXH3
 * checksum in front, and HistoryFile::parse() uses these to tell whole records from damaged ones
 * and to find the next frame after damage. appendHistoryRecord() reads the whole file first, then
 * either appends to it or rewrites it with the newest records that fit under the size limit.
 * readLastRun() looks only at the end of the file, which works because the summary is the last
 * line of a record.
 */
#include "history/history_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "core/line_file.h"
#include "core/regular_file.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace tolvik {

namespace {

constexpr std::string_view kFrameMark = "@R1 ";

void putNumber(std::string& out, int64_t v) {
    // The longest 64-bit value, with its sign, takes 20 characters, so the conversion cannot run
    // out of room and ec needs no test.
    char buf[24];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, static_cast<size_t>(p - buf));
}

// The next TAB-ended field of `rest` as a number; false when there is none or it does not parse.
bool takeNumber(std::string_view& rest, int64_t& v) {
    const size_t tab = rest.find('\t');
    if (tab == std::string_view::npos) return false;
    auto [p, ec] = std::from_chars(rest.data(), rest.data() + tab, v);
    if (ec != std::errc() || p != rest.data() + tab) return false;
    rest.remove_prefix(tab + 1);
    return true;
}

std::string hex16(uint64_t v) {
    static const char digits[] = "0123456789abcdef";
    std::string s(16, '0');
    // Fills from the right, one digit for each 4 bits, and keeps leading zeros: 255 becomes
    // fourteen zeros and "ff". parseHex16() insists on this fixed width.
    for (int i = 15; i >= 0; --i, v >>= 4) s[static_cast<size_t>(i)] = digits[v & 15];
    return s;
}

bool parseHex16(std::string_view s, uint64_t& v) {
    if (s.size() != 16) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + 16, v, 16);
    return ec == std::errc() && p == s.data() + 16;
}

// The frame at `at`: its payload's start and length; false when it is not a whole good frame.
bool readFrame(std::string_view text, size_t at, size_t& payload, size_t& length) {
    if (text.compare(at, kFrameMark.size(), kFrameMark) != 0) return false;
    size_t p = at + kFrameMark.size();
    const size_t space = text.find(' ', p);
    // Nineteen digits always fit into 64 bits, so the length cannot overflow. An empty length
    // passes this test but fails in from_chars.
    if (space == std::string_view::npos || space - p > 19) return false;
    uint64_t len = 0;
    auto [q, ec] = std::from_chars(text.data() + p, text.data() + space, len);
    if (ec != std::errc() || q != text.data() + space) return false;
    uint64_t sum = 0;
    // The 17 bytes after the space are the 16 checksum digits and an LF. This test also ensures
    // that payload is not past the end of the text, so the subtraction below cannot wrap.
    if (space + 1 + 17 > text.size() || !parseHex16(text.substr(space + 1, 16), sum) ||
        text[space + 17] != '\n')
        return false;
    payload = space + 18;
    if (len > text.size() - payload) return false;  // cut
    length = static_cast<size_t>(len);
    return XXH3_64bits(text.data() + payload, length) == sum;
}

}  // namespace

std::string_view changeWord(Change change) {
    switch (change) {
        case Change::Added:
            return "added";
        case Change::Removed:
            return "removed";
        case Change::Modified:
            return "modified";
        case Change::Moved:
            return "moved";
    }
    return {};
}

bool changeFromWord(std::string_view word, Change& change) {
    for (Change c : {Change::Added, Change::Removed, Change::Modified, Change::Moved})
        if (changeWord(c) == word) {
            change = c;
            return true;
        }
    return false;
}

// Fields are separated by TABs in a fixed order: number, time, the word for the kind of run, seven
// counts and a final 1 or 0 for `listed`. parseSummaryLine() reads them in the same order, so the
// two must change together.
void appendSummaryLine(std::string& out, const RunSummary& r) {
    out += "run\t";
    for (int64_t v : {r.number, r.time}) putNumber(out, v), out += '\t';
    out += r.first ? "first\t" : "changes\t";
    for (int64_t v : {r.entries, r.added, r.removed, r.modified, r.moved, r.bytesGained, r.bytesLost})
        putNumber(out, v), out += '\t';
    out += r.listed ? "1\n" : "0\n";
}

// Expects the line without its LF. On false, `r` may already be partly filled.
bool parseSummaryLine(std::string_view line, RunSummary& r) {
    if (line.substr(0, 4) != "run\t") return false;
    line.remove_prefix(4);
    if (!takeNumber(line, r.number) || !takeNumber(line, r.time)) return false;
    if (line.substr(0, 6) == "first\t") {
        r.first = true;
        line.remove_prefix(6);
    } else if (line.substr(0, 8) == "changes\t") {
        r.first = false;
        line.remove_prefix(8);
    } else {
        return false;
    }
    for (int64_t* v : {&r.entries, &r.added, &r.removed, &r.modified, &r.moved, &r.bytesGained, &r.bytesLost})
        if (!takeNumber(line, *v)) return false;
    if (line != "0" && line != "1") return false;
    r.listed = line == "1";
    return true;
}

void appendChangeLine(std::string& out, const ChangeView& c) {
    out += static_cast<char>(c.change);
    out += '\t';
    out += c.kind;
    out += '\t';
    putNumber(out, c.size);
    out += '\t';
    putNumber(out, c.time);
    out += '\t';
    if (c.change == Change::Modified) {
        putNumber(out, c.oldSize);
        out += '\t';
        putNumber(out, c.oldTime);
        out += '\t';
    } else if (c.change == Change::Moved) {
        // Two paths stand side by side with no separator, so the length of the first is written
        // before them. Moving "/a/x" to "/b/x" gives the field 4, a TAB and then "/a/x/b/x".
        putNumber(out, static_cast<int64_t>(c.oldPath.size()));
        out += '\t';
        out += c.oldPath;
    }
    out += c.path;
    out += '\n';
}

bool parseChangeLine(std::string_view line, ChangeView& c) {
    // The mark and the kind are one character each with a TAB after it, which makes a prefix of
    // exactly 4 bytes. Both paths set below are views into `line`.
    if (line.size() < 4 || line[1] != '\t' || line[3] != '\t') return false;
    const char mark = line[0];
    if (mark != '+' && mark != '-' && mark != '~' && mark != '>') return false;
    c.change = static_cast<Change>(mark);
    c.kind = line[2];
    line.remove_prefix(4);
    if (!takeNumber(line, c.size) || !takeNumber(line, c.time)) return false;
    c.oldSize = c.oldTime = 0;
    c.oldPath = {};
    if (c.change == Change::Modified) {
        if (!takeNumber(line, c.oldSize) || !takeNumber(line, c.oldTime)) return false;
    } else if (c.change == Change::Moved) {
        int64_t length = 0;
        // The length comes from the file, so it is checked against what is left of the line before
        // it is used to cut.
        if (!takeNumber(line, length) || length < 0 || static_cast<uint64_t>(length) > line.size())
            return false;
        c.oldPath = line.substr(0, static_cast<size_t>(length));
        line.remove_prefix(static_cast<size_t>(length));
    }
    c.path = line;
    return true;
}

HistoryFile::~HistoryFile() { unmap(); }

void HistoryFile::unmap() {
    if (map_) ::munmap(map_, mapSize_);
    map_ = nullptr;
    mapSize_ = 0;
    text_ = {};
}

Status HistoryFile::read(const std::string& path) {
    unmap();
    struct stat st;
    // A file that does not exist counts as an empty history. parse() still runs, to reset the
    // lists and flags of an earlier read.
    if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) {
        parse();
        return Status::success();
    }
    int fd = -1;
    Status opened = openRegularFile(path, fd);
    if (!opened) return opened;
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        return Status::error("Cannot read " + path + ": " + std::strerror(e));
    }
    // mmap refuses a length of 0, so an empty file keeps the empty text_ set by unmap().
    if (st.st_size > 0) {
        mapSize_ = static_cast<size_t>(st.st_size);
        map_ = ::mmap(nullptr, mapSize_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (map_ == MAP_FAILED) {
            const int e = errno;
            // MAP_FAILED is not null, and unmap() would otherwise try to release it.
            map_ = nullptr;
            ::close(fd);
            return Status::error("Cannot read " + path + ": " + std::strerror(e));
        }
        text_ = std::string_view(static_cast<const char*>(map_), mapSize_);
    }
    ::close(fd);
    parse();
    return Status::success();
}

void HistoryFile::parse() {
    records_.clear();
    spans_.clear();
    damaged_ = 0;
    clean_ = true;
    const std::string_view all = text_;
    size_t at = 0;
    while (at < all.size()) {
        size_t payload = 0, length = 0;
        RunSummary summary;
        bool good = readFrame(all, at, payload, length);
        std::string_view body;
        if (good) {
            // The summary is the payload's last line: the changes come first.
            body = all.substr(payload, length);
            good = !body.empty() && body.back() == '\n';
            if (good) {
                // The search starts at size - 2 to step over the LF that ends the summary itself.
                // Without an earlier LF the summary is the whole payload and the body becomes
                // empty, as for a run recorded without change lines.
                const size_t start = body.rfind('\n', body.size() - 2);
                const size_t from = start == std::string_view::npos ? 0 : start + 1;
                good = parseSummaryLine(body.substr(from, body.size() - 1 - from), summary);
                body = body.substr(0, from);
            }
        }
        if (good) {
            records_.push_back({summary, body});
            spans_.emplace_back(at, payload + length);
            at = payload + length;
            continue;
        }
        // A damaged or cut record: look for the next frame after it.
        ++damaged_;
        clean_ = false;
        // Goes on one byte after the bad mark instead of using the damaged record's length. A mark
        // that merely occurs inside other text is tried too, and has to pass readFrame() like any
        // other.
        const size_t next = all.find(kFrameMark, at + 1);
        if (next == std::string_view::npos) break;
        at = next;
    }
}

bool readLastRun(const std::string& path, RunSummary& run) {
    int fd = -1;
    if (!openRegularFile(path, fd)) return false;
    struct stat st;
    char tail[512];
    // Stays -1 when the size cannot be read or the file is empty, which the length test below
    // turns into false.
    ssize_t n = -1;
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        const off_t from = st.st_size > static_cast<off_t>(sizeof tail) ? st.st_size - sizeof tail : 0;
        n = ::pread(fd, tail, static_cast<size_t>(st.st_size - from), from);
    }
    ::close(fd);
    if (n <= 1 || tail[n - 1] != '\n') return false;
    std::string_view text(tail, static_cast<size_t>(n - 1));
    const size_t nl = text.rfind('\n');
    // With the buffer full and no LF in it, the line may have begun before the tail, so it cannot
    // be used. A summary line is far shorter than 512 bytes: nine numbers of at most 20 characters
    // plus a few words.
    if (nl == std::string_view::npos && n == static_cast<ssize_t>(sizeof tail)) return false;
    text = text.substr(nl == std::string_view::npos ? 0 : nl + 1);
    return parseSummaryLine(text, run);
}

std::string frameRecord(const RunSummary& run, std::string_view changeLines) {
    std::string payload;
    payload.reserve(96 + changeLines.size());
    payload += changeLines;
    appendSummaryLine(payload, run);
    std::string out;
    out.reserve(payload.size() + 48);
    out += kFrameMark;
    putNumber(out, static_cast<int64_t>(payload.size()));
    out += ' ';
    out += hex16(XXH3_64bits(payload.data(), payload.size()));
    out += '\n';
    out += payload;
    return out;
}

Status appendHistoryRecord(const std::string& path, RunSummary& run, std::string_view changeLines,
                           int64_t maxBytes) {
    // A limit of zero or less turns the history off and removes the file that is there.
    if (maxBytes <= 0) {
        ::unlink(path.c_str());
        return Status::success();
    }
    HistoryFile history;
    Status st = history.read(path);
    if (!st) {
        // Unreadable as a file (a folder, a FIFO in its place): leave it, record nothing.
        return st;
    }
    // Counts on from the last record that could be read, and starts at 1 when there is none. The
    // number has to be set before framing, because it is part of the checksummed payload.
    run.number = history.records().empty() ? 1 : history.records().back().summary.number + 1;
    std::string record = frameRecord(run, changeLines);
    // Too big even for an empty file: the change lines are dropped and only the summary is kept.
    // Clearing `listed` tells the caller, through `run`, and later readers that the list is
    // absent.
    if (static_cast<int64_t>(record.size()) > maxBytes && run.listed) {
        run.listed = false;
        record = frameRecord(run, {});
    }
    const int64_t oldSize = static_cast<int64_t>(history.text().size());
    const bool fits = oldSize + static_cast<int64_t>(record.size()) <= maxBytes;
    // Appending is possible only behind a clean file. A missing or empty file goes through the
    // rewrite below, which creates it, and a damaged one loses its bad parts there.
    if (history.clean() && fits && oldSize > 0) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) return Status::error("Cannot open " + path + ": " + std::strerror(errno));
        const char* p = record.data();
        size_t left = record.size();
        int error = 0;
        while (left > 0) {
            const ssize_t n = ::write(fd, p, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // A write that returns 0 sets no errno; without a code of its own the failure
                // would pass for success.
                error = n < 0 ? errno : EIO;
                break;
            }
            p += n;
            left -= static_cast<size_t>(n);
        }
        // EINVAL is how fsync reports a file that does not support syncing, so it is not counted
        // as a failed write.
        if (!error && ::fsync(fd) != 0 && errno != EINVAL) error = errno;
        ::close(fd);
        if (error) {
            // A part written is a cut record: the next append finds the file unclean and rewrites it.
            return Status::error("Cannot write " + path + ": " + std::strerror(error));
        }
        return Status::success();
    }
    // Rewrite: the newest whole records that fit beside the new one.
    const int64_t target = fits ? maxBytes : maxBytes - maxBytes / 8;
    // When the limit is exceeded, an eighth is left free so that the next small runs can be
    // appended without another rewrite. With a limit of 800 and a record of 100, the room is 700 -
    // 100 = 600; old records of 250 bytes each then leave space for two. When only damage forces
    // the rewrite, the full limit applies and every good record still fits.
    int64_t room = target - static_cast<int64_t>(record.size());
    size_t keepFrom = history.spans().size();
    while (keepFrom > 0) {
        const auto& span = history.spans()[keepFrom - 1];
        const int64_t size = static_cast<int64_t>(span.second - span.first);
        // Stops at the first record that does not fit, even if an older and smaller one would, so
        // the kept runs have no gap between them.
        if (size > room) break;
        room -= size;
        --keepFrom;
    }
    std::string text;
    for (size_t i = keepFrom; i < history.spans().size(); ++i) {
        const auto& span = history.spans()[i];
        // Copies the frames byte for byte, so their checksums remain valid and nothing has to be
        // encoded again.
        text.append(history.text().substr(span.first, span.second - span.first));
    }
    text += record;
    return writeFileAtomic(path, text);
}

}  // namespace tolvik
