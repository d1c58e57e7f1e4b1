// Pieces both folder walkers share: the raw directory record of getdents64, the exclusion test, the
// stop check and the errors that mean a disk went away. Internal to the walkers.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "index/walker.h"

namespace tolvik {

struct linux_dirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];  // really as long as the record
};

// True for "." and ".." (and an empty name, which a damaged file system may report): never listed.
// `fd` when it is still the folder recorded as (dev, ino); otherwise closed, and -1. A folder reopened
// through ".." or its path may have been moved or replaced meanwhile.
inline int keepIfSameFolder(int fd, dev_t dev, ino_t ino) {
    struct stat st;
    if (fd >= 0 && (::fstat(fd, &st) != 0 || st.st_dev != dev || st.st_ino != ino)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

inline bool isDotOrEmpty(const char* name) {
    return name[0] == 0 || (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)));
}

// The sub-folder `name` of `folder` (which ends with "/") is excluded when an entry of `excludes` is
// folder + name + "/" byte for byte.
inline bool isExcludedFolder(const std::vector<std::string>& excludes, std::string_view folder,
                             std::string_view name) {
    if (excludes.empty()) return false;
    const size_t len = folder.size() + name.size() + 1;
    for (const std::string& ex : excludes) {
        if (ex.size() != len || ex.back() != '/') continue;
        if (ex.compare(0, folder.size(), folder) == 0 &&
            ex.compare(folder.size(), name.size(), name.data(), name.size()) == 0)
            return true;
    }
    return false;
}

// Errors of listing or asking that say the disk itself is gone (unplugged, dead, disconnected), not
// that one entry is unreadable.
inline bool isDiskGoneError(int err) {
    return err == EIO || err == ENODEV || err == ENXIO || err == ENOTCONN;
}

// The walk's look at its stop token (the probe, when there is one, is told first).
inline bool walkStopRequested(const WalkOptions& options) {
    if (options.probe) options.probe->lookingAtStop();
    return options.stop.stop_requested();
}

}  // namespace tolvik
