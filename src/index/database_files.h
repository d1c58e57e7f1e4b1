// The two files of a database: the item file (header, then one line per entry) and the path file
// (one line per folder that holds something). Writers and the readers' split rule live here.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/line_file.h"
#include "core/result.h"
#include "core/text.h"  // kDatabaseHeader, kFieldSeparator

namespace tolvik {

// A line of an item or path file longer than this is a damaged line: readers skip and count it, so
// memory stays bounded whatever a file holds.
inline constexpr size_t kMaxDatabaseLineLength = 64 * 1024;

// Appends one item line (with its LF) to `out`; CR and LF in the name are dropped.
void writeItemLine(LineFileWriter& out, int32_t folder, std::string_view name, char kind, int64_t size,
                   int64_t time);
// Appends one path line: number, separator, folder; CR and LF in the folder are dropped.
void writePathLine(LineFileWriter& out, int32_t number, std::string_view folder);

// One item line split as every reader splits it: the folder number is the text before the first
// separator, the name runs to the second, the kind is the one character after it, the size starts
// six characters later and runs to the next separator, the time is the rest.
struct ItemLine {
    std::string_view folder;
    std::string_view name;
    char kind = 0;
    std::string_view size;
    std::string_view time;
};
// False for a line too short or lacking separators for this rule (a damaged line).
bool splitItemLine(std::string_view line, ItemLine& out);

// Position of the next field separator at or after `from`, or npos (a memchr scan: readers call it for
// every line).
inline size_t findFieldSeparator(std::string_view line, size_t from) {
    constexpr size_t sepLen = kFieldSeparator.size();
    const char* p = line.data() + from;
    const char* end = line.data() + line.size();
    while (p + sepLen <= end) {
        p = static_cast<const char*>(std::memchr(p, kFieldSeparator[0], static_cast<size_t>(end - p)));
        if (!p || p + sepLen > end) return std::string_view::npos;
        if (std::memcmp(p, kFieldSeparator.data(), sepLen) == 0) return static_cast<size_t>(p - line.data());
        ++p;
    }
    return std::string_view::npos;
}

// splitItemLine for a reader that has already found the first two separators (at `first`, `second`).
inline bool splitItemLineAfter(std::string_view line, size_t first, size_t second, ItemLine& out) {
    constexpr size_t sepLen = kFieldSeparator.size();
    const size_t kindPos = second + sepLen;
    const size_t sizePos = kindPos + 1 + sepLen;
    if (sizePos > line.size()) return false;
    const size_t third = findFieldSeparator(line, sizePos);
    if (third == std::string_view::npos) return false;
    out.folder = line.substr(0, first);
    out.name = line.substr(first + sepLen, second - first - sepLen);
    out.kind = line[kindPos];
    out.size = line.substr(sizePos, third - sizePos);
    out.time = line.substr(third + sepLen);
    return true;
}

// A path line: "k[///]/folder/". False when there is no separator.
bool splitPathLine(std::string_view line, std::string_view& number, std::string_view& folder);

// Reads a path file into folder paths indexed by line number (the line's own number is not trusted).
// An over-long line keeps its number with an empty path; `longLines`, when given, counts them.
Status readPathFile(const std::string& path, std::vector<std::string>& folders, size_t* longLines = nullptr);

// Calls `fn(line)` for every line of the item file after the header; stops early when fn returns false.
// Lines are views into a reused buffer, valid during the call only. Over-long lines are skipped and
// counted in `longLines` when given.
template <typename Fn>
Status forEachItemLine(const std::string& path, Fn&& fn, size_t* longLines = nullptr);

// Reads a file in blocks and hands out its lines (without the LF, a trailing CR kept) as views. Only a
// regular file is opened (a FIFO or a device is refused). A line longer than `maxLine` is skipped and
// counted, never held whole.
class LineReader {
  public:
    explicit LineReader(size_t blockSize = 1 << 20, size_t maxLine = kMaxDatabaseLineLength)
        : blockSize_(blockSize), maxLine_(maxLine) {}
    ~LineReader();
    Status open(const std::string& path);
    // False at the end of the file or on a read error (see error()).
    bool next(std::string_view& line);
    const Status& error() const { return error_; }
    // Lines skipped so far for being longer than the limit.
    size_t longLines() const { return longLines_; }
    // With `keep`, an over-long line is handed out as an empty line with lastLineWasLong() true, so
    // line numbers stay right; without (the default), it is left out.
    void keepPlaceOfLongLines(bool keep) { keepPlace_ = keep; }
    bool lastLineWasLong() const { return lastWasLong_; }
    void close();

  private:
    bool fill();
    int fd_ = -1;
    size_t blockSize_;
    size_t maxLine_;
    std::string buf_;
    size_t begin_ = 0, end_ = 0;
    bool eof_ = false;
    bool skipping_ = false;  // inside an over-long line: everything up to its LF is dropped
    size_t longLines_ = 0;
    bool keepPlace_ = false;
    bool lastWasLong_ = false;
    Status error_;
};

template <typename Fn>
Status forEachItemLine(const std::string& path, Fn&& fn, size_t* longLines) {
    LineReader r;
    Status s = r.open(path);
    if (!s) return s;
    std::string_view line;
    bool first = true;
    while (r.next(line)) {
        if (first) {
            first = false;
            continue;
        }
        if (!fn(line)) break;
    }
    if (longLines) *longLines = r.longLines();
    return r.error();
}

}  // namespace tolvik
