/*
 * Writes and reads the text lines of the item and path files. Writing drops CR and LF from names
 * and folders, so that neither can split a line in two. Reading goes through LineReader: open()
 * sizes a buffer, next() returns views into it, and fill() moves the unfinished tail to the front
 * before reading more. A view from next() therefore holds only until the following call, and
 * readPathFile() copies each folder into a string of its own.
 */
#include "index/database_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "core/regular_file.h"

namespace tolvik {

namespace {

void putNumber(LineFileWriter& out, int64_t v) {
    // The longest int64_t takes 20 characters with its minus sign, so the conversion cannot run
    // out of room and ec needs no check.
    char buf[24];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.write(std::string_view(buf, static_cast<size_t>(p - buf)));
}

// Writes `text` without its CR and LF characters.
void putWithoutLineBreaks(LineFileWriter& out, std::string_view text) {
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            out.write(text.substr(start, i - start));
            start = i + 1;
        }
    }
    out.write(text.substr(start));
}

bool hasLineBreak(std::string_view s) {
    if (s.empty()) return false;  // an empty view may have no data pointer
    return std::memchr(s.data(), '\n', s.size()) || std::memchr(s.data(), '\r', s.size());
}

}  // namespace

void writeItemLine(LineFileWriter& out, int32_t folder, std::string_view name, char kind, int64_t size,
                   int64_t time) {
    putNumber(out, folder);
    out.write(kFieldSeparator);
    if (hasLineBreak(name))
        putWithoutLineBreaks(out, name);
    else
        out.write(name);
    out.write(kFieldSeparator);
    out.put(kind);
    out.write(kFieldSeparator);
    putNumber(out, size);
    out.write(kFieldSeparator);
    putNumber(out, time);
    out.put('\n');
}

void writePathLine(LineFileWriter& out, int32_t number, std::string_view folder) {
    putNumber(out, number);
    out.write(kFieldSeparator);
    if (hasLineBreak(folder))
        putWithoutLineBreaks(out, folder);
    else
        out.write(folder);
    out.put('\n');
}

bool splitItemLine(std::string_view line, ItemLine& out) {
    const size_t first = findFieldSeparator(line, 0);
    if (first == std::string_view::npos) return false;
    const size_t second = findFieldSeparator(line, first + kFieldSeparator.size());
    if (second == std::string_view::npos) return false;
    return splitItemLineAfter(line, first, second, out);
}

// Only the first separator splits the line: the folder is all that follows and may hold the
// separator itself. The number is returned as text, unchecked.
bool splitPathLine(std::string_view line, std::string_view& number, std::string_view& folder) {
    size_t sep = line.find(kFieldSeparator);
    if (sep == std::string_view::npos) return false;
    number = line.substr(0, sep);
    folder = line.substr(sep + kFieldSeparator.size());
    return true;
}

LineReader::~LineReader() { close(); }

Status LineReader::open(const std::string& path) {
    close();
    Status opened = openRegularFile(path, fd_);
    if (!opened) return opened;
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    // No larger than the file needs: readers of thousands of small files would clear a whole block each.
    struct stat st {};
    // The extra byte leaves room after the whole file, so the read that finds its end does not
    // first double the buffer. A file of 5000 bytes gets 5001, if the block size allows that much.
    size_t want = blockSize_;
    if (::fstat(fd_, &st) == 0 && st.st_size >= 0)
        want = std::min(want, std::max<size_t>(static_cast<size_t>(st.st_size) + 1, 4096));
    buf_.resize(want);
    begin_ = end_ = 0;
    eof_ = false;
    skipping_ = false;
    lastWasLong_ = false;
    longLines_ = 0;
    error_ = Status::success();
    return error_;
}

void LineReader::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// True means that some bytes arrived, not that a whole line did, so next() searches again. Both
// the end of the file and a read error return false and set eof_; only error_ tells them apart.
bool LineReader::fill() {
    // Keep the unfinished line, grow when one line is longer than the buffer.
    if (begin_ > 0) {
        std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == buf_.size()) buf_.resize(buf_.size() * 2);
    for (;;) {
        ssize_t n = ::read(fd_, buf_.data() + end_, buf_.size() - end_);
        if (n < 0) {
            if (errno == EINTR) continue;
            error_ = Status::error(std::string("Read error: ") + std::strerror(errno));
            eof_ = true;
            return false;
        }
        if (n == 0) {
            eof_ = true;
            return false;
        }
        end_ += static_cast<size_t>(n);
        return true;
    }
}

bool LineReader::next(std::string_view& line) {
    if (fd_ < 0) return false;
    for (;;) {
        const char* start = buf_.data() + begin_;
        const char* nl = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
        if (nl) {
            const size_t length = static_cast<size_t>(nl - start);
            begin_ += length + 1;
            lastWasLong_ = false;
            // Two cases meet here: the tail of a line whose start was already dropped, and a line
            // held in full but over the limit. Only the second is counted here, as the first was
            // counted when skipping began.
            if (skipping_ || length > maxLine_) {  // the end of an over-long line
                if (!skipping_) ++longLines_;
                skipping_ = false;
                if (!keepPlace_) continue;
                lastWasLong_ = true;
                line = std::string_view();
                return true;
            }
            line = std::string_view(start, length);
            return true;
        }
        if (end_ - begin_ > maxLine_) {  // over-long: drop what is held and read on to its end
            if (!skipping_) ++longLines_;
            skipping_ = true;
            // Emptying the buffer keeps it from growing with the line. This can happen several
            // times for one line, so longLines_ rises only the first time.
            begin_ = end_ = 0;
        }
        if (eof_ || !fill()) {
            if (skipping_ && keepPlace_) {  // an over-long last line without LF
                // Clearing the flag and the held bytes makes the next call return false, so the
                // line takes its place just once.
                skipping_ = false;
                begin_ = end_;
                lastWasLong_ = true;
                line = std::string_view();
                return true;
            }
            if (begin_ < end_ && !skipping_) {  // last line without LF
                line = std::string_view(buf_.data() + begin_, end_ - begin_);
                begin_ = end_;
                return true;
            }
            return false;
        }
    }
}

Status readPathFile(const std::string& path, std::vector<std::string>& folders, size_t* longLines) {
    folders.clear();
    LineReader r;
    r.keepPlaceOfLongLines(true);  // line k is folder k: an over-long line still takes its number
    Status s = r.open(path);
    if (!s) return s;
    std::string_view line, number, folder;
    while (r.next(line)) {
        // Folders are written without CR, so one at the end of a line can only belong to a CRLF
        // line ending.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A line without a separator adds an empty folder instead of being passed over. If the
        // third line is bad, folders[2] is empty and the fourth line still lands in folders[3].
        if (splitPathLine(line, number, folder))
            folders.emplace_back(folder);
        else
            folders.emplace_back();
    }
    if (longLines) *longLines = r.longLines();
    // The loop also ends on a read error, with the folders read so far left in place, so the
    // caller has to check this status.
    return r.error();
}

}  // namespace tolvik
