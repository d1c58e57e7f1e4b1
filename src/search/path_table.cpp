#include "search/path_table.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "core/regular_file.h"
#include "index/database_files.h"

namespace tolvik {

namespace {

constexpr size_t kSepLen = kFieldSeparator.size();

}  // namespace

PathTable::~PathTable() {
    if (fd_ >= 0) ::close(fd_);
    if (text_) ::munmap(text_, capacity_);
}

// The buffer is mapped with its pages populated in one call: far cheaper than a page fault for
// every 4 KB of a large path file.
bool PathTable::reserve(size_t bytes) {
    if (bytes <= capacity_) return true;
    const size_t page = 4096;
    bytes = (bytes + page - 1) / page * page;
    void* p = text_ ? ::mremap(text_, capacity_, bytes, MREMAP_MAYMOVE)
                    : ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (p == MAP_FAILED) return false;
    text_ = static_cast<char*>(p);
    capacity_ = bytes;
    return true;
}

Status PathTable::open(const std::string& path) {
    if (fd_ >= 0) ::close(fd_);
    path_ = path;
    read_ = false;
    size_ = 0;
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
    // The file is mapped, not copied: the index run replaces database files by rename, so the mapped
    // text stays the file that was opened.
    size_t have = static_cast<size_t>(st.st_size);
    if (have > 0) {
        void* m = ::mmap(nullptr, have, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (m == MAP_FAILED) {
            int e = errno;
            ::close(fd);
            return readStatus_ = Status::error(path + ": " + std::strerror(e));
        }
        text_ = static_cast<char*>(m);
        capacity_ = have;
    }
    ::close(fd);
    size_ = have;
    // One pass: the separator normally follows the line number directly, so it is looked for there
    // first; then one memchr finds the line end.
    starts_.reserve(have / 48 + 16);
    lengths_.reserve(have / 48 + 16);
    size_t pos = 0;
    while (pos < have) {
        const char* b = text_ + pos;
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
    return readStatus_ = Status::success();
}

uint32_t PathTable::append(std::string_view folder) {
    if (size_ + folder.size() + 1 > capacity_ &&
        !reserve(std::max(capacity_ * 2, size_ + folder.size() + 4096)))
        throw std::bad_alloc();
    starts_.push_back(size_);
    lengths_.push_back(static_cast<uint32_t>(folder.size()));
    if (!folder.empty()) std::memcpy(text_ + size_, folder.data(), folder.size());
    size_ += folder.size();
    text_[size_++] = '\n';
    return static_cast<uint32_t>(starts_.size() - 1);
}

}  // namespace tolvik
