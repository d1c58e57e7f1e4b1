/*
 * Opens first and checks afterwards, on the descriptor itself, so the file tested is the one later
 * read even if the path is replaced meanwhile. Each failure leaves fd at -1.
 */
#include "core/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tolvik {

namespace {

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

}  // namespace

Status openRegularFile(const std::string& path, int& fd) {
    // Without O_NONBLOCK, opening a FIFO that has no writer would wait here. O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return Status::error("Cannot open " + path + ": " + std::strerror(errno));
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        // Kept before close, which may overwrite errno.
        int err = errno;
        ::close(fd);
        fd = -1;
        return Status::error("Cannot read " + path + ": " + std::strerror(err));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        fd = -1;
        return Status::error("Refused to read " + path + ": it is " + kindOf(st.st_mode) +
                             ", not a regular file");
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return Status::success();
}

}  // namespace tolvik
