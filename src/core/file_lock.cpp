/*
 * Ties one flock lock to one descriptor: fd_ is either -1 or an open descriptor whose lock this
 * object holds. The calls that take a path give up the current lock before they try, so their
 * failure leaves nothing held, while tryLockDescriptor lets go of it only once the new lock is
 * gained.
 */
#include "core/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tolvik {

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        unlock();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

Status FileLock::lock(const std::string& path) {
    // flock counts a second open of the same file as another holder, so a lock kept here would
    // make the call wait for itself.
    unlock();
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd < 0) return Status::error("Cannot open the lock file " + path + ": " + std::strerror(errno));
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        // close may overwrite errno, so the reason is saved first.
        int err = errno;
        ::close(fd);
        return Status::error("Cannot lock " + path + ": " + std::strerror(err));
    }
    fd_ = fd;
    return Status::success();
}

bool FileLock::tryLock(const std::string& path) {
    unlock();
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd < 0) return false;
    if (!tryLockDescriptor(fd)) {
        ::close(fd);
        return false;
    }
    return true;
}

bool FileLock::tryLockDescriptor(int fd) {
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
    unlock();
    fd_ = fd;
    return true;
}

void FileLock::unlock() {
    if (fd_ >= 0) ::close(fd_);  // closing the last descriptor of the open file drops the lock
    fd_ = -1;
}

bool fileLockedByAnyone(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    // A shared request conflicts only with an exclusive lock, so simultaneous probes do not report
    // each other.
    bool locked = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

}  // namespace tolvik
