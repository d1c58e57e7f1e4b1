// One output buffer in front of a file descriptor (or an atomic file writer) and the cell writers the tables
// of both front ends share: tsv cells with \ TAB CR LF written as \\ \t \r \n, and decimal numbers, written
// straight into the buffer.
#pragma once
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/line_file.h"
#include "search/page_block.h"

namespace tolvik {

inline constexpr size_t kOutputFlushAt = 1 << 20;  // one write() per MB

// One buffer in front of a file descriptor, written into directly: a caller asks for room, writes, and
// says where it ended. A failed write stops all later ones.
class Output {
  public:
    explicit Output(int fd, size_t bytes = 2 * kOutputFlushAt) : fd_(fd), block_(bytes) {}
    // In front of an atomic file writer, which keeps the first error for its commit.
    explicit Output(LineFileWriter& file) : fd_(INT_MAX), file_(&file), block_(2 * kOutputFlushAt) {}
    // Room for n more bytes (written out first when the buffer cannot take them; without a file
    // descriptor, the buffer grows instead).
    char* room(size_t n) {
        if (used_ + n > block_.size()) {
            if (fd_ < 0) {
                PageBlock bigger(std::max(2 * block_.size(), used_ + n));
                std::memcpy(bigger.data(), block_.data(), used_);
                block_ = std::move(bigger);
                return block_.data() + used_;
            }
            flush();
            if (n > block_.size()) block_ = PageBlock(n);  // a cell far beyond any real one
        }
        return block_.data() + used_;
    }
    std::string_view written() const { return {block_.data(), used_}; }
    void clear() { used_ = 0; }
    void commit(char* end) { used_ = static_cast<size_t>(end - block_.data()); }
    void put(std::string_view s) {
        char* p = room(s.size());
        if (!s.empty()) std::memcpy(p, s.data(), s.size());
        used_ += s.size();
    }
    void put(char c) { *room(1) = c, ++used_; }
    void maybeFlush() {
        if (used_ >= kOutputFlushAt && fd_ >= 0) flush();
    }
    bool flush() {
        if (file_) {
            file_->write(written());
            used_ = 0;
            return ok_;
        }
        const char* p = block_.data();
        size_t left = used_;
        while (ok_ && left > 0) {
            ssize_t n = ::write(fd_, p, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ok_ = false;
                break;
            }
            p += n;
            left -= static_cast<size_t>(n);
        }
        used_ = 0;
        return ok_;
    }
    bool ok() const { return ok_; }

  private:
    int fd_;
    LineFileWriter* file_ = nullptr;
    bool ok_ = true;
    PageBlock block_;
    size_t used_ = 0;
};

// A tsv cell: \ TAB CR LF written as \\ \t \r \n (sixteen bytes looked at at once: names and folders
// almost never hold one of them).
void putTsvCell(Output& out, std::string_view s);

// The same escapes into a string of its own, for a cell written again and again.
std::string tsvEscaped(std::string_view s);

// A number in decimal: nothing in it to escape.
void putDecimal(Output& out, int64_t v);

}  // namespace tolvik
