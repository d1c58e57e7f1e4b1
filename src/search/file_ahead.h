// Small files of a list read ahead by a thread of its own, while the caller works on the ones before: a
// search over thousands of small databases then copies their bytes on the second processor, as a large
// database's second reader does. A file is handed over whole, in a buffer with a free byte after it.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "search/literal_finder.h"
#include "search/page_block.h"

namespace tolvik {

class FileAhead {
  public:
    // Files of fewer bytes than this are read ahead; larger ones are left to the caller.
    static constexpr size_t kMostBytes = size_t(256) << 10;
    static constexpr size_t kNoHit = ~size_t(0);

    struct File {
        char* data = nullptr;  // null: not read ahead (too large, not a regular file, a read error)
        size_t size = 0;
        bool searched = false;     // firstHit is known
        size_t firstHit = kNoHit;  // the literal's first occurrence in [data, data + size)
    };

    FileAhead() = default;
    FileAhead(const FileAhead&) = delete;
    FileAhead& operator=(const FileAhead&) = delete;
    ~FileAhead() { stop(); }

    // Begins reading `paths` in order on a thread (nothing when the process has one processor or the list
    // fewer than two files). With a literal (kept by the caller until stop()) that holds no LF, each file
    // read comes searched for it.
    void start(std::vector<std::string> paths, const LiteralFinder* literal = nullptr);
    // File k, once read ahead; each k at most once, in ascending order; nothing when `path` is not file k.
    // A file the thread has not begun is left to the caller (and passed over by the thread). The buffer is
    // the caller's until done(k).
    File take(size_t k, const std::string& path);
    void done(size_t k);
    // Ends the reading and waits for the thread; safe to call more than once.
    void stop();

  private:
    static constexpr size_t kBuffers = 4;
    struct Slot {
        size_t file = SIZE_MAX;  // the file it holds, SIZE_MAX when free
        bool ready = false;
        File got;
    };
    void work();
    char* buffer(size_t slot) const { return block_.data() + slot * (kMostBytes + 64); }

    std::vector<std::string> paths_;
    const LiteralFinder* literal_ = nullptr;
    PageBlock block_;
    std::mutex mutex_;
    std::condition_variable changed_;
    Slot slots_[kBuffers];
    size_t claimed_ = 0;  // files below are taken by the thread or left to the caller
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace tolvik
