#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include "search/literal_finder.h"
#include "search/page_block.h"

namespace tolvik {

// Reads a file in chunks of kChunk bytes, handed out in order. Copying the bytes out of the page cache is
// the largest cost of a search over a warm file, so a large file is read by two processors: a second
// thread reads every odd chunk while the caller reads the even ones and scans.
//
// A chunk stays valid until the chunk after the next one is asked for, and has kRoom free bytes before it
// (for the unfinished line of the chunk before) and one after it (for an LF the file lacks at its end).
//
// Given a literal, the second thread also looks for it in each chunk it reads, while the bytes are still
// in its processor's cache, so that the caller can pass over the lines before the first occurrence.
class ChunkReader {
  public:
    static constexpr size_t kChunk = size_t(256) << 10;
    static constexpr size_t kRoom = kChunk;
    // Files smaller than this are read by the caller alone: a thread would cost more than it saves.
    static constexpr int64_t kTwoReadersFrom = int64_t(4) * kChunk;

    struct Chunk {
        char* data = nullptr;
        size_t size = 0;
        bool last = false;         // the end of the file, or a read error
        int error = 0;             // errno of a failed read
        bool searched = false;     // firstHit is known
        size_t firstHit = kNoHit;  // the literal's first occurrence in [data, data + size)
    };
    static constexpr size_t kNoHit = ~size_t(0);

    ChunkReader() = default;
    ~ChunkReader() { stop(); }
    ChunkReader(const ChunkReader&) = delete;
    ChunkReader& operator=(const ChunkReader&) = delete;

    // Begins reading fd (left open by the reader) from its start; stops any earlier file first. With a
    // literal (kept by the caller until stop()) that holds no LF, the chunks the second thread reads come
    // searched.
    void start(int fd, const LiteralFinder* literal = nullptr);
    // The next chunk; not to be called again after a last one.
    Chunk next();
    // Ends the reading (the second thread finishes its read and exits); safe to call more than once.
    void stop();

    bool twoReaders() const { return worker_.joinable(); }

  private:
    static constexpr size_t kSlots = 4;
    static constexpr size_t kSlotBytes = kRoom + kChunk + 4096;

    struct Slot {
        int64_t chunk = -1;  // the chunk the slot holds, once read
        size_t size = 0;
        int error = 0;
        bool searched = false;
        size_t firstHit = kNoHit;
    };

    char* slotData(size_t slot) const { return block_.data() + slot * kSlotBytes + kRoom; }
    void readChunk(int64_t chunk, Slot& slot) const;
    void work();

    PageBlock block_;
    int fd_ = -1;
    const LiteralFinder* literal_ = nullptr;
    int64_t nextChunk_ = 0;  // the chunk next() hands out next
    std::mutex mutex_;
    std::condition_variable changed_;
    Slot slots_[kSlots];
    int64_t released_ = 0;  // chunks below this one are no longer used by the caller
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace tolvik
