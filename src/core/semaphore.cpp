#include "core/semaphore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/file_lock.h"

namespace tolvik {

namespace {

bool sameFile(int fd, const std::string& path) {
    struct stat a, b;
    return ::fstat(fd, &a) == 0 && ::lstat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// When nobody holds the semaphore at `path`, removes it (only the very file found unlocked) and returns
// true; false when a live holder has it or nothing is there.
bool removeIfStale(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        // A symbolic link in its place was never made by a run: the link itself goes (never its target).
        struct stat st;
        return errno == ELOOP && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
               ::unlink(path.c_str()) == 0;
    }
    bool stale = false;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // Holding its lock, nobody else can hold it: the run that made it has ended without removing it.
        if (sameFile(fd, path)) stale = ::unlink(path.c_str()) == 0 || errno == ENOENT;
    }
    ::close(fd);
    return stale;
}

}  // namespace

IndexSemaphore::Outcome IndexSemaphore::acquire(const std::string& path, std::string& message) {
    if (fd_ >= 0) return Outcome::Held;
    // A few rounds: between another process's create and its lock, or our removal of a stale file and
    // our create, the file may change hands.
    for (int attempt = 0; attempt < 20; ++attempt) {
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            if (errno != EEXIST) {
                message = "Cannot create " + path + ": " + std::strerror(errno);
                return Outcome::Failed;
            }
            if (removeIfStale(path)) continue;
            if (::access(path.c_str(), F_OK) != 0) continue;  // gone meanwhile
            // Just created by another run that has not locked it yet, or held: give it a moment.
            if (fileLockedByAnyone(path)) return Outcome::Busy;
            ::usleep(2000);
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !sameFile(fd, path)) {
            // Another process found it unlocked in the instant after our create and removed it.
            ::close(fd);
            continue;
        }
        ssize_t n;
        do n = ::write(fd, "\n", 1);
        while (n < 0 && errno == EINTR);
        if (n != 1 || ::fsync(fd) != 0) {
            message = "Cannot write " + path + ": " + std::strerror(n < 0 ? errno : ENOSPC);
            ::unlink(path.c_str());
            ::close(fd);
            return Outcome::Failed;
        }
        fd_ = fd;
        path_ = path;
        return Outcome::Held;
    }
    return Outcome::Busy;
}

void IndexSemaphore::release() {
    if (fd_ < 0) return;
    // Unlink while still locked, so nobody can take the file for stale and remove a newer one.
    if (sameFile(fd_, path_)) ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
}

bool semaphoreInUse(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return false;
    if (removeIfStale(path)) return false;
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace tolvik
