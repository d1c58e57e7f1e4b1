// Buffered writer of a whole text file that appears under its final name only when committed:
// lines go to a temporary file in the same folder, which commit() flushes and renames into place.
#pragma once
#include <string>
#include <string_view>

#include "core/result.h"

namespace tolvik {

class LineFileWriter {
  public:
    LineFileWriter() = default;
    ~LineFileWriter();
    LineFileWriter(const LineFileWriter&) = delete;
    LineFileWriter& operator=(const LineFileWriter&) = delete;

    // Creates the temporary file beside `finalPath`. Fails when the folder cannot take it; throws
    // std::bad_alloc (creating nothing) when its buffer cannot be had.
    Status open(const std::string& finalPath);
    bool isOpen() const { return fd_ >= 0; }

    // Appends bytes; errors are remembered and reported by commit().
    void write(std::string_view bytes) {
        if (bytes.size() > kBufferSize - used_) flushBuffer();
        if (bytes.size() >= kBufferSize) {
            writeDirect(bytes);
            return;
        }
        memcpyInto(bytes);
    }
    void put(char c) {
        if (used_ == kBufferSize) flushBuffer();
        buf_[used_++] = c;
    }

    // Flushes, syncs and renames the temporary file over the final name.
    Status commit() {
        Status s = finish();
        return s ? publish() : s;
    }
    // The two halves of commit(), so that several files can all be finished before any is renamed.
    Status finish();
    Status publish();
    // Drops the temporary file; the final name keeps what it had.
    void abort();

    const std::string& finalPath() const { return finalPath_; }
    // Where the bytes are until publish() (empty when not open).
    const std::string& temporaryPath() const { return tempPath_; }

  private:
    static constexpr size_t kBufferSize = 1 << 20;
    void flushBuffer();
    void writeDirect(std::string_view bytes);
    void memcpyInto(std::string_view bytes);

    int fd_ = -1;
    char* buf_ = nullptr;
    size_t used_ = 0;
    int error_ = 0;
    std::string finalPath_;
    std::string tempPath_;
};

// Writes `content` as the whole file at `path` through a temporary file and a rename.
Status writeFileAtomic(const std::string& path, std::string_view content);

// Reads a whole file. Fails when it cannot be opened or read.
Status readWholeFile(const std::string& path, std::string& out);

}  // namespace tolvik
