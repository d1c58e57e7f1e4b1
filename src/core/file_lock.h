// Advisory locks between processes (flock on an open file): a lock lives as long as its descriptor,
// so a process that dies, even by kill -9, never leaves a lock behind.
#pragma once
#include <string>

#include "core/result.h"

namespace tolvik {

class FileLock {
  public:
    FileLock() = default;
    ~FileLock() { unlock(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    FileLock(FileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileLock& operator=(FileLock&& other) noexcept;

    // Opens `path` (created when missing) and waits until this process holds its exclusive lock.
    Status lock(const std::string& path);
    // The same without waiting: false, holding nothing, when another holder has it or it cannot be opened.
    bool tryLock(const std::string& path);
    // Locks an already open descriptor (a folder's, for instance) without waiting; takes ownership of
    // `fd` only when it returns true.
    bool tryLockDescriptor(int fd);
    void unlock();
    bool held() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }

  private:
    int fd_ = -1;
};

// True when some open descriptor, in this process or another, holds the lock of the existing file
// `path`. False when nobody does or the file is gone.
bool fileLockedByAnyone(const std::string& path);

}  // namespace tolvik
