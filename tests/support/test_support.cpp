/*
 * Gives tests their disk and process plumbing: a temporary folder that cleans up after itself,
 * whole-file reads and writes, text splitters, an immutable-file guard and a runner for the
 * command line program. The runner builds on the rest: it puts the child's three standard streams
 * in files inside its own TempDir, then reads the output back once the child has ended. Both guard
 * classes undo their effect in the destructor, so the order in which a test declares them matters.
 */
#include "support/test_support.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tolvik::test {

namespace fs = std::filesystem;

// mkdtemp replaces the XXXXXX in place, so it needs the string's own writable buffer. The path is
// made canonical, with links resolved, and ends in "/" because operator/ only concatenates: dir /
// "x" is path_ + "x".
TempDir::TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "tolvik-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = fs::canonical(tmpl).string() + "/";
}

TempDir::~TempDir() {
    std::error_code ec;
    // Folders made unreadable by a test must be opened again before they can be removed.
    for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // A separate error code: a failure on one entry must not land in `ec`, which would end the
        // loop.
        std::error_code e2;
        // Links are left out because fs::permissions follows them and could change a folder
        // outside this one. The iterator descends only on the next increment, so a folder opened
        // here can be entered.
        if (it->is_directory(e2) && !it->is_symlink(e2))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, e2);
    }
    ::chmod(path_.c_str(), 0700);
    fs::remove_all(path_, ec);
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) throw std::runtime_error("cannot write " + path);
    f << content;
}

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// "a\nb" gives only "a" here, while readLines gives "a" and "b" for a file with that text.
std::vector<std::string> splitLines(const std::string& s) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t nl; (nl = s.find('\n', start)) != std::string::npos; start = nl + 1)
        out.push_back(s.substr(start, nl - start));
    return out;
}

// There is one field more than there are TABs: "a\t" gives "a" and "", and an empty text gives one
// empty field.
std::vector<std::string> splitTabs(const std::string& s) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t t; (t = s.find('\t', start)) != std::string::npos; start = t + 1)
        out.push_back(s.substr(start, t - start));
    out.push_back(s.substr(start));
    return out;
}

std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> lines;
    std::string content = readFile(path), line;
    size_t pos = 0;
    while (pos < content.size()) {
        size_t nl = content.find('\n', pos);
        if (nl == std::string::npos) {
            lines.push_back(content.substr(pos));
            break;
        }
        lines.push_back(content.substr(pos, nl - pos));
        pos = nl + 1;
    }
    return lines;
}

void makeDirs(const std::string& path) { fs::create_directories(path); }

// Looks at the entry itself without following a link, so a dangling link exists.
bool exists(const std::string& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

namespace {
std::string drain(int fd) {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    return out;
}
}  // namespace

namespace {
// Reads the flags first and changes one bit, so the file's other attributes stay. The file is
// opened read-only because an immutable file cannot be opened for writing, which clearing the flag
// would otherwise need.
bool setImmutable(const std::string& path, bool on) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}
}  // namespace

ImmutableFile::ImmutableFile(std::string path) : path_(std::move(path)) {
    active_ = setImmutable(path_, true);
}

// Declare the guard after the TempDir that holds its file: it is then destroyed first, and the
// folder can be removed.
ImmutableFile::~ImmutableFile() {
    if (active_) setImmutable(path_, false);
}

// Files instead of pipes let the child write any amount while the parent just waits. Status 126
// means the limit could not be set, 127 that the program did not start, and -1 that a signal ended
// it.
CliResult runCli(const std::vector<std::string>& args, const std::string& stdinText, int64_t addressLimit) {
    TempDir io;
    std::string outPath = io / "out", errPath = io / "err", inPath = io / "in";
    writeFile(inPath, stdinText);
    pid_t pid = ::fork();
    if (pid == 0) {
        int in = ::open(inPath.c_str(), O_RDONLY);
        int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // Set in the child only, so the test process keeps its own limit; execv carries it over to
        // the program.
        if (addressLimit > 0) {
            const rlimit limit{static_cast<rlim_t>(addressLimit), static_cast<rlim_t>(addressLimit)};
            if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
        }
        // argv holds bare pointers into `exe` and `copy`, so both must stay unchanged until execv.
        std::vector<char*> argv;
        std::string exe = TOLVIK_CLI_PATH;
        argv.push_back(exe.data());
        std::vector<std::string> copy = args;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    CliResult r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    int fo = ::open(outPath.c_str(), O_RDONLY), fe = ::open(errPath.c_str(), O_RDONLY);
    r.out = drain(fo);
    r.err = drain(fe);
    ::close(fo);
    ::close(fe);
    return r;
}

}  // namespace tolvik::test
