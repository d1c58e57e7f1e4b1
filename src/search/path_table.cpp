#include "search/path_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/regular_file.h"
#include "index/database_files.h"

namespace tolvik {

PathTable::~PathTable() {
    if (fd_ >= 0) ::close(fd_);
}

Status PathTable::open(const std::string& path) {
    if (fd_ >= 0) ::close(fd_);
    path_ = path;
    read_ = false;
    text_.clear();
    starts_.clear();
    lengths_.clear();
    int fd = -1;
    Status opened = openRegularFile(path, fd);  // no FIFO, no device
    fd_ = fd;
    return opened;
}

Status PathTable::load(const std::string& path) {
    Status s = open(path);
    return s ? readOpened() : s;
}

Status PathTable::readOpened() {
    if (read_) return readStatus_;
    read_ = true;
    int fd = fd_;
    fd_ = -1;
    const std::string& path = path_;
    if (fd < 0) return readStatus_ = Status::error(path + ": not open");
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        int e = errno;
        ::close(fd);
        return readStatus_ = Status::error(path + ": " + std::strerror(e));
    }
    // Read, not mapped: copying the file into huge pages costs far less than mapping its page-cache
    // pages one by one. The size is the one seen at open; database files are replaced by rename, never
    // rewritten in place.
    const size_t want = static_cast<size_t>(st.st_size);
    text_.resize(want);
    size_t have = 0;
    while (have < want) {
        ssize_t n = ::read(fd, text_.data() + have, want - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int e = errno;
            ::close(fd);
            text_.clear();
            return readStatus_ = Status::error(path + ": " + std::strerror(e));
        }
        if (n == 0) break;
        have += static_cast<size_t>(n);
    }
    ::close(fd);
    text_.resize(have);
    const char* text = text_.data();
    // One pass: the separator normally follows the line number directly, so it is looked for there
    // first; then one memchr finds the line end.
    starts_.reserve(have / 32 + 16);
    lengths_.reserve(have / 32 + 16);
    size_t pos = 0;
    while (pos < have) {
        const char* b = text + pos;
        const size_t rest = have - pos;
        size_t digits = 0;
        while (digits < rest && b[digits] >= '0' && b[digits] <= '9') ++digits;
        size_t sep = digits + kSepLen <= rest && std::memcmp(b + digits, kFieldSeparator.data(), kSepLen) == 0
                         ? digits
                         : std::string_view::npos;
        const char* nl = static_cast<const char*>(
            std::memchr(sep == std::string_view::npos ? b : b + sep + kSepLen, '\n',
                        sep == std::string_view::npos ? rest : rest - sep - kSepLen));
        const size_t len = nl ? static_cast<size_t>(nl - b) : rest;
        if (sep == std::string_view::npos) sep = std::string_view(b, len).find(kFieldSeparator);
        size_t end = len;
        if (end > 0 && b[end - 1] == '\r') --end;
        // A line beyond the line bound is a damaged line, not a folder.
        const bool usable = sep != std::string_view::npos && len <= kMaxDatabaseLineLength;
        starts_.push_back(usable ? pos + sep + kSepLen : kNone);
        lengths_.push_back(usable ? static_cast<uint32_t>(end - sep - kSepLen) : 0);
        pos += len + 1;
    }
    // The line table was sized by a guess: give back what the file did not need (kept tables add up
    // when databases stay loaded for searching as one types).
    text_.shrinkToFit();
    starts_.shrinkToFit();
    lengths_.shrinkToFit();
    return readStatus_ = Status::success();
}

uint32_t PathTable::append(std::string_view folder) {
    const size_t at = text_.size();
    text_.resize(at + folder.size() + 1);
    starts_.push_back(at);
    lengths_.push_back(static_cast<uint32_t>(folder.size()));
    if (!folder.empty()) std::memcpy(text_.data() + at, folder.data(), folder.size());
    text_[at + folder.size()] = '\n';
    return static_cast<uint32_t>(starts_.size() - 1);
}

}  // namespace tolvik
