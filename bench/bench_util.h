// Helpers shared by the benchmark programs: timing, running a reference command with its output
// sent to a file (GNU grep stops early when it writes to /dev/null), medians, peak memory.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

inline double nowSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Runs argv with stdout to `outFile`; returns the wall time in seconds, or -1 on failure.
inline double timeCommand(const std::vector<std::string>& argv, const std::string& outFile) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    double t0 = nowSeconds();
    pid_t pid;
    if (posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ) != 0) return -1;
    int st = 0;
    waitpid(pid, &st, 0);
    double t = nowSeconds() - t0;
    posix_spawn_file_actions_destroy(&fa);
    return t;
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    if (v.empty()) return 0;
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Reads a file once so that its pages are in the cache right before a timed series.
inline void warm(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return;
    static char buf[1 << 20];
    while (::read(fd, buf, sizeof buf) > 0) {
    }
    ::close(fd);
}

// Peak resident memory of this process image in KiB (VmHWM: unlike ru_maxrss it is not carried over
// from the parent through a vfork-style spawn).
inline long peakKiBSelf() {
    FILE* fp = std::fopen("/proc/self/status", "r");
    if (!fp) return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, fp))
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
    std::fclose(fp);
    return kib;
}

}  // namespace bench
