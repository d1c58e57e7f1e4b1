#include "core/line_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>

#include "core/regular_file.h"

namespace tolvik {

namespace {
std::string errorText(int err) { return std::strerror(err); }

// Random bits for temporary file names: a per-process random start, stepped on every call.
uint64_t nextTempBits() {
    static std::atomic<uint64_t> state{[] {
        std::random_device rd;
        return (static_cast<uint64_t>(rd()) << 32) ^ rd() ^ static_cast<uint64_t>(::getpid());
    }()};
    uint64_t x = state.fetch_add(0x9E3779B97F4A7C15ULL) + 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;  // splitmix64 finaliser
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}
}  // namespace

LineFileWriter::~LineFileWriter() {
    if (fd_ >= 0) abort();
    std::free(buf_);
}

Status LineFileWriter::open(const std::string& finalPath) {
    if (fd_ >= 0) abort();
    // The buffer first: without the memory for it no temporary file is left behind.
    if (!buf_) buf_ = static_cast<char*>(std::malloc(kBufferSize));
    if (!buf_) throw std::bad_alloc();
    finalPath_ = finalPath;
    // The temporary file is created with the mode 0666 that the kernel narrows by the user's umask, as
    // for any ordinary user file; the process-wide umask is never read or changed (a second thread
    // could otherwise create files while it is cleared).
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    int err = EEXIST;
    for (int attempt = 0; attempt < 100 && fd_ < 0 && err == EEXIST; ++attempt) {
        uint64_t bits = nextTempBits();
        tempPath_ = finalPath + ".";
        for (int i = 0; i < 6; ++i, bits /= 62) tempPath_ += kLetters[bits % 62];
        fd_ = ::open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0) err = errno;
    }
    if (fd_ < 0) {
        tempPath_.clear();
        return Status::error("Cannot create " + finalPath + ": " + errorText(err));
    }
    used_ = 0;
    error_ = 0;
    return Status::success();
}

void LineFileWriter::memcpyInto(std::string_view bytes) {
    if (bytes.empty()) return;  // an empty view may have no data pointer, which memcpy must never see
    std::memcpy(buf_ + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
}

void LineFileWriter::writeDirect(std::string_view bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0 && error_ == 0) {
        ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            error_ = errno;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
}

void LineFileWriter::flushBuffer() {
    if (used_ == 0 || fd_ < 0) return;
    writeDirect(std::string_view(buf_, used_));
    used_ = 0;
}

Status LineFileWriter::finish() {
    if (fd_ < 0) return Status::error("No file open for " + finalPath_);
    flushBuffer();
    if (error_ == 0 && ::fsync(fd_) != 0 && errno != EINVAL) error_ = errno;
    if (::close(fd_) != 0 && error_ == 0) error_ = errno;
    fd_ = -1;
    if (error_ != 0) {
        int err = error_;
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
        return Status::error("Cannot write " + finalPath_ + ": " + errorText(err));
    }
    return Status::success();
}

Status LineFileWriter::publish() {
    if (tempPath_.empty()) return Status::error("Nothing to rename for " + finalPath_);
    if (::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) {
        int err = errno;
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
        return Status::error("Cannot replace " + finalPath_ + ": " + errorText(err));
    }
    tempPath_.clear();
    return Status::success();
}

void LineFileWriter::abort() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    used_ = 0;
    if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
    tempPath_.clear();
}

Status writeFileAtomic(const std::string& path, std::string_view content) {
    LineFileWriter w;
    Status s = w.open(path);
    if (!s) return s;
    w.write(content);
    return w.commit();
}

Status readWholeFile(const std::string& path, std::string& out) {
    out.clear();
    int fd = -1;
    if (Status s = openRegularFile(path, fd); !s) return s;  // never block on a FIFO or read a device
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            return Status::error("Cannot read " + path + ": " + errorText(err));
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return Status::success();
}

}  // namespace tolvik
