// The progress a run on a worker thread publishes for the window's timers (and the command line's
// progress line) to read: the count as an atomic, the last path under a small lock; never torn.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace tolvik {

class IndexProgress {
  public:
    // Back to nothing written, before the walk of the database titled `title` that starts at `startMs`.
    void reset(std::string_view title = {}, int64_t startMs = 0) {
        items_.store(0, std::memory_order_relaxed);
        bytesRead_.store(0, std::memory_order_relaxed);
        bytesToRead_.store(0, std::memory_order_relaxed);
        startMs_.store(startMs, std::memory_order_relaxed);
        std::lock_guard<std::mutex> lock(mutex_);
        path_.clear();
        title_.assign(title);
    }
    // Written by the walk.
    void setItems(int64_t items) { items_.store(items, std::memory_order_relaxed); }
    void setPath(std::string_view folder, std::string_view name) {
        std::lock_guard<std::mutex> lock(mutex_);
        path_.assign(folder);
        path_.append(name);
    }
    // Written while fingerprints are taken: bytes read so far, and of how many (a negative total leaves it).
    void setFingerprintBytes(int64_t read, int64_t total) {
        bytesRead_.store(read, std::memory_order_relaxed);
        if (total >= 0) bytesToRead_.store(total, std::memory_order_relaxed);
    }
    // Read by any thread.
    int64_t fingerprintBytesRead() const { return bytesRead_.load(std::memory_order_relaxed); }
    int64_t fingerprintBytesToRead() const { return bytesToRead_.load(std::memory_order_relaxed); }
    int64_t items() const { return items_.load(std::memory_order_relaxed); }
    std::string path() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return path_;
    }
    std::string title() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return title_;
    }
    int64_t startMs() const { return startMs_.load(std::memory_order_relaxed); }

  private:
    std::atomic<int64_t> items_{0};
    std::atomic<int64_t> startMs_{0};
    std::atomic<int64_t> bytesRead_{0}, bytesToRead_{0};
    mutable std::mutex mutex_;
    std::string path_;
    std::string title_;
};

}  // namespace tolvik
