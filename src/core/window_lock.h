// The window program's hold on its program folder: a lock on "tolvik.lock" beside tolvik.ini, taken at start
// and kept for the window's whole life, which dies with the process (a killed window blocks nothing).
#pragma once
#include <string>

#include "core/file_lock.h"

namespace tolvik {

inline constexpr const char* kWindowLockName = "tolvik.lock";

// programFolder + "tolvik.lock" (a "/" is put between them when missing).
std::string windowLockPath(const std::string& programFolder);

// Takes the program folder for this window. False when another window holds it: tried again for up to
// `waitMs`, so a command line that only tests the lock at the same moment does not turn a window away.
// True without `lock` held when the lock file cannot be opened at all (nothing to guard with).
bool holdProgramFolder(const std::string& programFolder, FileLock& lock, int waitMs = 500);

// True when a window program holds `programFolder`, whatever the environment the caller runs in.
bool windowHoldsFolder(const std::string& programFolder);

}  // namespace tolvik
