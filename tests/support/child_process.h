// Runs a piece of a test in a child process with a time limit, so that a call that would block for
// ever (a FIFO opened for reading) fails the test instead of hanging it.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace tolvik::test {

// Exit status of `body()` run in a child, or -1 when it did not end within `limit` (it is killed).
inline int runWithTimeLimit(const std::function<int()>& body, std::chrono::milliseconds limit) {
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts tolvik-cli with `args` (no shell), its output going to the two files; returns its pid.
inline pid_t startCli(const std::vector<std::string>& args, const std::string& outPath,
                      const std::string& errPath) {
    pid_t pid = ::fork();
    if (pid == 0) {
        int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::dup2(err, 2);
        std::vector<std::string> copy = args;
        std::vector<char*> argv;
        std::string exe = TOLVIK_CLI_PATH;
        argv.push_back(exe.data());
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

// Exit status of a started process (-1 when a signal ended it).
inline int waitExit(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Commands started from here look for a window program in a folder of their own, so one that runs
// on this machine for the same user (another checkout, a desktop session) cannot refuse them.
inline void isolateFromWindowPrograms(const std::string& privateFolder) {
    ::setenv("TMPDIR", privateFolder.c_str(), 1);
}

}  // namespace tolvik::test
