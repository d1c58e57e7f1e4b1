/*
 * Builds the lock file's path, takes the lock by trying again until a deadline, and tells whether
 * anyone holds it. Both questions go through windowLockPath(), so they concern the same file.
 */
#include "core/window_lock.h"

#include <chrono>
#include <thread>

namespace tolvik {

std::string windowLockPath(const std::string& programFolder) {
    std::string path = programFolder;
    if (!path.empty() && path.back() != '/') path += '/';
    return path + kWindowLockName;
}

bool holdProgramFolder(const std::string& programFolder, FileLock& lock, int waitMs) {
    const std::string path = windowLockPath(programFolder);
    // A steady clock keeps the wait right when the system time is changed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (lock.tryLock(path)) return true;
        // A lock file that cannot even be opened (a read-only folder) guards nothing: go ahead without it.
        if (!fileLockedByAnyone(path)) {
            // The holder may have let go between the two calls, so an unlocked file is tried again
            // until the deadline.
            if (std::chrono::steady_clock::now() >= deadline) return true;
        } else if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool windowHoldsFolder(const std::string& programFolder) {
    return fileLockedByAnyone(windowLockPath(programFolder));
}

}  // namespace tolvik
