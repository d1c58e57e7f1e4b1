// A database's path file held in memory for one search and the rows it found: folder number k gives
// the folder text of line k in one lookup. The file is read whole into memory in huge pages, once, at
// the first folder asked for; a search without hits never reads it.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "search/page_block.h"

namespace tolvik {

class PathTable {
  public:
    PathTable() = default;
    PathTable(const PathTable&) = delete;
    PathTable& operator=(const PathTable&) = delete;
    ~PathTable();

    // Opens the path file, so that a file that cannot be opened is known at once, and reads it
    // whole only when a folder is first needed (a search without hits never does).
    Status open(const std::string& path);
    // Reads the opened file whole, once; later calls give the first call's result. A line without a
    // field separator gives its number no folder.
    Status readOpened();
    bool read() const { return read_; }
    // open and readOpened.
    Status load(const std::string& path);

    // Adds a folder as the next line and returns its number (for rows that come without a path file).
    uint32_t append(std::string_view folder);

    // False for a number without a (well-formed) path line.
    bool folder(size_t k, std::string_view& out) const {
        if (k >= starts_.size() || starts_[k] == kNone) return false;
        out = std::string_view(text_.data() + starts_[k], lengths_[k]);
        return true;
    }
    size_t lines() const { return starts_.size(); }
    // Asks the processor to fetch line k's table entry (`stage` 0) or its text (`stage` 1, once the
    // entry is in cache): for readers that will look up folders in an order of their own.
    void prefetch(size_t k, int stage) const {
        if (k >= starts_.size()) return;
        if (stage == 0) {
            prefetchLine(&starts_[k]);
            prefetchLine(&lengths_[k]);
        } else if (starts_[k] != kNone) {
            prefetchLine(text_.data() + starts_[k]);
        }
    }
    // Bytes held: the text and the line table.
    size_t bytes() const {
        return text_.capacityBytes() + starts_.capacityBytes() + lengths_.capacityBytes();
    }

  private:
    static constexpr uint64_t kNone = UINT64_MAX;
    int fd_ = -1;
    std::string path_;
    bool read_ = false;
    Status readStatus_;
    PageVector<char> text_;
    PageVector<uint64_t> starts_;   // where the folder text of line k starts
    PageVector<uint32_t> lengths_;  // and its length, without the line end
};

}  // namespace tolvik
