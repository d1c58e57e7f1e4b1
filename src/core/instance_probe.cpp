// The probe side of the single-instance channel, on a plain local socket: the command line asks it on
// every catalogue change and should not load Qt's network library for one connect and one line.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "core/instance_name.h"
#include "core/path_helpers.h"
#include "core/single_instance.h"
#include "core/window_lock.h"

namespace tolvik {

namespace {

// Where the window's channel listens: a name that is not a path lives in Qt's temp folder.
std::string channelPath() {
    std::string name = singleInstanceName();
    if (!name.empty() && name[0] == '/') return name;
    return QDir::tempPath().toStdString() + "/" + name;
}

// Waits for `events` on fd until the deadline; false on timeout or error.
bool waitFor(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd, events, 0};
        int r = ::poll(&p, 1, static_cast<int>(std::max<int64_t>(0, left.count())));
        if (r < 0 && errno == EINTR) continue;
        return r > 0;
    }
}

}  // namespace

RunningInstance probeRunningInstance(int timeoutMs) {
    RunningInstance out;
    const std::string path = channelPath();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return out;  // no channel can listen there
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return out;
    auto step = [timeoutMs] {
        return std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    };
    int r = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    if (r != 0 && (errno == EINPROGRESS || errno == EAGAIN)) {
        // A full backlog: wait for the window to take the connection.
        int err = 0;
        socklen_t len = sizeof err;
        r = waitFor(fd, POLLOUT, step()) && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 &&
                    err == 0
                ? 0
                : -1;
    }
    if (r != 0) {
        ::close(fd);
        return out;
    }
    out.running = true;
    // The answer is the folder and a line feed; an older copy closes without a word.
    std::string answer;
    char buf[4096];
    while (answer.find('\n') == std::string::npos && answer.size() < 65536) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            answer.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN && waitFor(fd, POLLIN, step())) continue;
        break;  // closed, an error, or no word within the wait
    }
    ::close(fd);
    if (size_t nl = answer.find('\n'); nl != std::string::npos && nl > 0)
        out.folder = withSlash(answer.substr(0, nl));
    return out;
}

bool sameFolder(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    std::error_code ea, eb;
    fs::path pa = fs::weakly_canonical(fs::absolute(a), ea), pb = fs::weakly_canonical(fs::absolute(b), eb);
    std::string sa = withSlash(ea ? a : pa.string()), sb = withSlash(eb ? b : pb.string());
    return sa == sb;
}

bool windowOwnsFolder(const std::string& programFolder, int timeoutMs) {
    // The lock beside tolvik.ini answers whatever the environment (a cron job has no XDG_RUNTIME_DIR).
    if (windowHoldsFolder(programFolder)) return true;
    RunningInstance window = probeRunningInstance(timeoutMs);
    if (!window.running) return false;
    return window.folder.empty() || sameFolder(window.folder, programFolder);
}

}  // namespace tolvik
