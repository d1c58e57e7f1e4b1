#include "search/chunk_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/processors.h"

namespace tolvik {

void ChunkReader::readChunk(int64_t chunk, Slot& slot) const {
    char* const buf = slotData(static_cast<size_t>(chunk) % kSlots);
    const off_t offset = static_cast<off_t>(chunk) * static_cast<off_t>(kChunk);
    size_t got = 0;
    int error = 0;
    while (got < kChunk) {
        ssize_t n = ::pread(fd_, buf + got, kChunk - got, offset + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            break;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    slot.size = got;
    slot.error = error;
}

void ChunkReader::start(int fd, const LiteralFinder* literal) {
    stop();
    // Only a literal within one line can be looked for in a chunk apart from the lines around it.
    literal_ = literal && !literal->empty() && !literal->holdsLineFeed() ? literal : nullptr;
    if (!block_.data()) block_ = PageBlock(kSlots * kSlotBytes);
    fd_ = fd;
    nextChunk_ = 0;
    released_ = 0;
    stopping_ = false;
    for (auto& s : slots_) s = Slot{};
    struct stat st {};
    if (severalProcessors() && ::fstat(fd, &st) == 0 && st.st_size >= kTwoReadersFrom) {
        try {
            worker_ = std::thread([this] { work(); });
        } catch (const std::system_error&) {
            // No thread to be had (a limit on processes): the caller reads every chunk itself.
        }
    }
}

// The second reader: chunks 1, 3, 5, ... each into its slot once the caller has let go of the chunk the
// slot held, up to the end of the file or the first error.
void ChunkReader::work() {
    for (int64_t chunk = 1;; chunk += 2) {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock,
                          [&] { return stopping_ || chunk < released_ + static_cast<int64_t>(kSlots); });
            if (stopping_) return;
        }
        Slot read;
        readChunk(chunk, read);
        read.chunk = chunk;
        if (literal_ && read.error == 0) {
            const char* data = slotData(static_cast<size_t>(chunk) % kSlots);
            const char* hit = literal_->find(data, read.size);
            read.searched = true;
            read.firstHit = hit ? static_cast<size_t>(hit - data) : kNoHit;
        }
        const bool end = read.error != 0 || read.size < kChunk;
        {
            std::lock_guard lock(mutex_);
            slots_[static_cast<size_t>(chunk) % kSlots] = read;
        }
        changed_.notify_all();
        if (end) return;
    }
}

ChunkReader::Chunk ChunkReader::next() {
    const int64_t chunk = nextChunk_++;
    const size_t index = static_cast<size_t>(chunk) % kSlots;
    Slot slot;
    if (worker_.joinable()) {
        std::unique_lock lock(mutex_);
        // The chunk two before this one is no longer needed: its slot may be read into again.
        if (chunk - 1 > released_) {
            released_ = chunk - 1;
            lock.unlock();
            changed_.notify_all();
            lock.lock();
        }
        if (chunk % 2 == 1) {
            changed_.wait(lock, [&] { return slots_[index].chunk == chunk; });
            slot = slots_[index];
        }
    }
    if (!worker_.joinable() || chunk % 2 == 0) readChunk(chunk, slot);
    Chunk c;
    c.data = slotData(index);
    c.size = slot.size;
    c.error = slot.error;
    c.last = slot.error != 0 || slot.size < kChunk;
    c.searched = slot.searched;
    c.firstHit = slot.firstHit;
    return c;
}

void ChunkReader::stop() {
    if (!worker_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

}  // namespace tolvik
