// Mounts for tests that need a disk to come and go: the test process takes a mount namespace of its own,
// so its tmpfs mounts are seen only by it and the commands it starts, and vanish with it.
#pragma once
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace tolvik::test {

// Moves this process into a private mount namespace and checks that a tmpfs can be mounted there.
// False, with the reason in `why`, where the machine does not allow it (not root, no namespaces).
inline bool enterPrivateMounts(const std::string& probeFolder, std::string& why) {
    if (::geteuid() != 0) {
        why = "mounting needs root";
        return false;
    }
    if (::unshare(CLONE_NEWNS) != 0) {
        why = std::string("no mount namespace of its own (unshare: ") + std::strerror(errno) + ")";
        return false;
    }
    // Nothing mounted here reaches the namespace this one was copied from, nor the other way round.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        why = std::string("cannot make the mounts private: ") + std::strerror(errno);
        return false;
    }
    if (::mount("tolvik-probe", probeFolder.c_str(), "tmpfs", 0, "size=1m") != 0) {
        why = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
        return false;
    }
    ::umount2(probeFolder.c_str(), MNT_DETACH);
    return true;
}

// Mounts a tmpfs named `source` on `folder`; false when it fails.
inline bool mountTmpfs(const std::string& source, const std::string& folder) {
    return ::mount(source.c_str(), folder.c_str(), "tmpfs", 0, "size=64m") == 0;
}

inline bool unmount(const std::string& folder) { return ::umount2(folder.c_str(), 0) == 0; }

// Moves the mount at `from` onto `to`, as one change of the mount table.
inline bool moveMount(const std::string& from, const std::string& to) {
    return ::mount(from.c_str(), to.c_str(), nullptr, MS_MOVE, nullptr) == 0;
}

}  // namespace tolvik::test
