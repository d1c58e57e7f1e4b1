/*
 * Runs one worker thread that reads files in list order into four fixed buffers while the caller
 * fetches the results in the same order. claimed_ divides the list: the thread raises it to claim
 * a file, and take() raises it past files not yet begun, so the thread does not start a file
 * already handed back there. The slots and claimed_ are guarded by mutex_, and changed_ wakes
 * whichever side waits. A buffer returns to the thread through done(), or when take() moves on to
 * a later file.
 */
#include "search/file_ahead.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/processors.h"
#include "core/regular_file.h"

namespace tolvik {

void FileAhead::start(std::vector<std::string> paths, const LiteralFinder* literal) {
    // The old thread must be joined first, because paths_, literal_ and the slots are then written
    // without the lock.
    stop();
    paths_ = std::move(paths);
    // Only a literal within one line can be looked for in a file apart from the lines around it.
    literal_ = literal && !literal->empty() && !literal->holdsLineFeed() ? literal : nullptr;
    claimed_ = 0;
    stopping_ = false;
    for (Slot& s : slots_) s = Slot{};
    if (!severalProcessors() || paths_.size() < 2) return;
    if (!block_.data()) block_ = PageBlock(kBuffers * (kMostBytes + 64));
    try {
        worker_ = std::thread([this] { work(); });
    } catch (const std::system_error&) {
        // No thread to be had: the caller reads every file itself.
    }
}

void FileAhead::work() {
    for (;;) {
        size_t k = 0, slot = 0;
        {
            std::unique_lock lock(mutex_);
            auto freeSlot = [&] {
                for (size_t s = 0; s < kBuffers; ++s)
                    if (slots_[s].file == SIZE_MAX) return s;
                return kBuffers;
            };
            changed_.wait(lock,
                          [&] { return stopping_ || claimed_ >= paths_.size() || freeSlot() < kBuffers; });
            if (stopping_ || claimed_ >= paths_.size()) return;
            k = claimed_++;
            slot = freeSlot();
            slots_[slot].file = k;
            // A slot that take() frees during its read still gets ready set afterwards, so the
            // flag has to be cleared at each claim.
            slots_[slot].ready = false;
        }
        File got;
        int fd = -1;
        if (openRegularFile(paths_[k], fd)) {
            char* const buf = buffer(slot);
            size_t have = 0;
            bool whole = false;
            for (;;) {
                // The end shows only as a read of 0, which needs room left: 262143 bytes leave one
                // byte to ask for and count as whole, while 262144 fill the buffer and do not.
                const ssize_t n = ::read(fd, buf + have, kMostBytes - have);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) break;
                if (n == 0) {
                    whole = true;
                    break;
                }
                have += static_cast<size_t>(n);
                if (have == kMostBytes) break;  // as large as the buffer: left to the caller
            }
            ::close(fd);
            if (whole) {
                got.data = buf;
                got.size = have;
                if (literal_) {
                    const char* hit = literal_->find(buf, have);
                    got.searched = true;
                    got.firstHit = hit ? static_cast<size_t>(hit - buf) : kNoHit;
                }
            }
        }
        {
            std::lock_guard lock(mutex_);
            // A file that could not be read is published too, with null data, or a take() waiting
            // for it would not wake.
            slots_[slot].got = got;
            slots_[slot].ready = true;
        }
        changed_.notify_all();
    }
}

FileAhead::File FileAhead::take(size_t k, const std::string& path) {
    if (!worker_.joinable() || k >= paths_.size() || paths_[k] != path) return {};
    std::unique_lock lock(mutex_);
    bool freed = false;
    for (Slot& s : slots_) {
        if (s.file != SIZE_MAX && s.file < k) {  // passed over by the caller
            s = Slot{};
            freed = true;
        }
    }
    if (freed) changed_.notify_all();
    if (claimed_ <= k) {  // not begun: the caller reads it, the thread goes on after it
        // With claimed_ at 5, take(7) sets it to 8, and the thread goes on with file 8.
        claimed_ = k + 1;
        return {};
    }
    for (Slot& s : slots_) {
        if (s.file != k) continue;
        changed_.wait(lock, [&] { return s.ready || stopping_; });
        return s.ready ? s.got : File{};
    }
    return {};
}

void FileAhead::done(size_t k) {
    if (!worker_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        for (Slot& s : slots_)
            if (s.file == k) s = Slot{};
    }
    changed_.notify_all();
}

void FileAhead::stop() {
    if (!worker_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

}  // namespace tolvik
