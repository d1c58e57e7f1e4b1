/*
 * Collects the names that changed in one folder since the previous call, using a Linux inotify
 * watch kept open between calls. take() returns true only when the notices read give an unbroken
 * account; on false the caller cannot rely on names, which may already have been added to. The
 * first call for a folder sets the watch and returns false, and later calls drain the queue.
 */
#include "search/folder_changes.h"

#include <sys/inotify.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace tolvik {

namespace {

// File systems whose notices do not cover changes made elsewhere (another machine, a user-space server).
bool notifiesEveryChange(const std::string& folder) {
    struct statfs fs {};
    // A folder that cannot be examined is treated like one without full notices.
    if (::statfs(folder.c_str(), &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
        case 0x6969:      // NFS
        case 0x517B:      // SMB
        case 0xFE534D42:  // SMB2
        case 0xFF534D42:  // CIFS
        case 0x65735546:  // FUSE
        case 0x01021997:  // 9P
        case 0x00C36400:  // Ceph
        case 0x47504653:  // GPFS
        case 0x564C:      // NCP
        case 0x6B414653:  // AFS
        case 0x5346414F:  // OpenAFS
            return false;
        default:
            return true;
    }
}

}  // namespace

FolderChanges::~FolderChanges() { close(); }

void FolderChanges::close() {
    if (fd_ >= 0) ::close(fd_);
    // The reset lets close() run again harmlessly and makes the next take() set a new watch.
    fd_ = -1;
}

bool FolderChanges::take(const std::string& folder, std::vector<std::string>& names) {
    if (folder != folder_ || fd_ < 0) {
        close();
        folder_ = folder;
        if (!notifiesEveryChange(folder)) return false;
        // Non-blocking, so that the read loop ends with EAGAIN once the queue is empty instead of
        // waiting for a change.
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0) return false;
        constexpr uint32_t kMask = IN_CREATE | IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_DELETE |
                                   IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
        if (::inotify_add_watch(fd_, folder.c_str(), kMask) < 0) close();
        return false;  // what happened before the watch is not known
    }
    alignas(inotify_event) char buf[16384];
    bool whole = true;
    for (;;) {
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n < 0 && errno != EAGAIN) whole = false;
            break;
        }
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
            // Each event is followed by e->len bytes of name, so the step varies from one event to
            // the next.
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            // These report lost notices or the end of the watch, so the names gathered are not the
            // full account.
            if (e->mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT))
                whole = false;
            else if (e->len > 0)
                names.emplace_back(e->name);  // NUL-padded
        }
    }
    if (!whole) close();  // watched anew at the next call
    return whole;
}

}  // namespace tolvik
