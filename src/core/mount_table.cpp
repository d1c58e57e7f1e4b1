#include "core/mount_table.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace tolvik {

MountTableChanges::MountTableChanges() : fd_(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC)) {}

MountTableChanges::~MountTableChanges() {
    if (fd_ >= 0) ::close(fd_);
}

bool MountTableChanges::changed(std::chrono::milliseconds wait, const sigset_t* signalMask) {
    if (fd_ < 0) return false;
    // Only the priority event is asked for: the file is always readable. The kernel reports POLLERR with it.
    pollfd p{fd_, POLLPRI, 0};
    const auto ms = wait.count() < 0 ? 0 : wait.count();
    timespec limit{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    const int n = ::ppoll(&p, 1, &limit, signalMask);
    return n > 0 && (p.revents & (POLLPRI | POLLERR)) != 0;
}

}  // namespace tolvik
