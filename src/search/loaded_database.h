// A database's entries held in memory for searches on every keystroke: names in one arena, numbers as
// numbers, the path table as the search run has it; the lines a search skips as damaged are left out.
// Immutable once loaded, so any number of threads may read one; loading runs on any thread (a large
// file read by two at once) and stops.
#pragma once
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"
#include "search/folder_listing.h"
#include "search/page_block.h"
#include "search/path_table.h"
#include "search/result_table.h"

namespace tolvik {

// The stamp of the file at `path` (device, inode, size, modification time; database files are replaced by
// rename, so a rewritten file differs at least in its inode); size -1 when it could not be looked at.
FileStamp fileStampOf(const std::string& path);

// How a load shares its work: an item file of at least `splitFrom` bytes is read by `threads`
// threads (0: two on a machine with several processors) in pieces of about `pieceBytes`, one of
// them reading the path file first; a smaller one by one thread after the path file.
struct LoadSplit {
    int threads = 0;
    int64_t splitFrom = int64_t(4) << 20;  // below, a second thread would cost more than it saves
    int64_t pieceBytes = int64_t(32) << 20;
};

class LoadedDatabase {
  public:
    // Extension-key numbers that name no text of a block's key list: folders and folder links, and an
    // entry whose key did not fit in the list (more than kMaxKeys different keys in one block).
    static constexpr uint16_t kFolderKey = 0xFFFF;
    static constexpr uint16_t kUnlistedKey = 0xFFFE;
    static constexpr size_t kMaxKeys = 0xFFFE;
    // Column values that stand for a number kept beside the columns.
    static constexpr uint32_t kBigSize = UINT32_MAX;
    static constexpr int32_t kBigTime = INT32_MIN;

    // A run of entries in file order with an arena of its own (its offsets are 32-bit).
    struct Block {
        // Each entry's record as ResultTable writes it (kind, flags, name, raw texts), then an LF, so
        // that a literal without LF found in the arena lies within one record.
        PageVector<char> arena;
        PageVector<uint32_t> record;  // where entry i's record starts; one more: the arena's end
        PageVector<uint32_t> folder;  // folder number: the line of the path table
        PageVector<uint32_t> size;    // the size, or kBigSize when it does not fit (then in bigSizes)
        PageVector<int32_t> time;     // the time, or kBigTime when it does not fit (then in bigTimes)
        PageVector<uint16_t> key;     // extension key: a number in `keys`, kFolderKey or kUnlistedKey
        std::vector<std::pair<uint32_t, int64_t>> bigSizes, bigTimes;  // by entry, ascending
        std::vector<std::pair<uint32_t, uint32_t>> rawNameLengths;  // name lengths of records with raw texts
        std::vector<std::string> keys;                              // the block's different extension keys
        size_t first = 0;  // its first entry's number in the database

        size_t count() const { return folder.size(); }
        const char* recordOf(size_t i) const { return arena.data() + record[i]; }
        uint32_t nameLength(size_t i) const {
            if (!rawNameLengths.empty() && ResultTable::recordHasRawTexts(recordOf(i)))
                return rawNameLength(i);
            return record[i + 1] - record[i] - 1 - static_cast<uint32_t>(ResultTable::kRecordHeader);
        }
        std::string_view name(size_t i) const {
            return {recordOf(i) + ResultTable::kRecordHeader, nameLength(i)};
        }
        int64_t sizeOf(size_t i) const { return size[i] != kBigSize ? int64_t(size[i]) : big(bigSizes, i); }
        int64_t timeOf(size_t i) const { return time[i] != kBigTime ? int64_t(time[i]) : big(bigTimes, i); }
        size_t bytes() const;

      private:
        uint32_t rawNameLength(size_t i) const;
        static int64_t big(const std::vector<std::pair<uint32_t, int64_t>>& side, size_t i);
    };

    // Loads database `realName` from `folder` (the databases folder, ending with "/"): its path file
    // and its item file. Fails when a file cannot be read or the stop was requested (then `out` is
    // left alone). An allocation that fails, on whichever of its threads, throws std::bad_alloc here.
    static Status load(const std::string& folder, const std::string& realName,
                       std::shared_ptr<const LoadedDatabase>& out, std::stop_token stop = {},
                       LoadSplit split = {});

    // True while both files are the ones loaded; two stat calls.
    bool current() const;

    const std::string& realName() const { return realName_; }
    // The item file it was read from (its side files lie beside it).
    const std::string& itemPath() const { return itemPath_; }
    size_t entries() const { return entries_; }
    const std::vector<Block>& blocks() const { return blocks_; }
    const std::shared_ptr<const PathTable>& paths() const { return paths_; }
    int64_t skippedLines() const { return skipped_; }
    // Memory: the entries (arena, columns, side lists), the names' own bytes, the path table.
    size_t entryBytes() const;
    size_t nameBytes() const { return nameBytes_; }
    size_t pathBytes() const { return paths_ ? paths_->bytes() : 0; }

  private:
    std::string realName_, itemPath_, pathPath_;
    FileStamp itemStamp_, pathStamp_;
    std::shared_ptr<const PathTable> paths_;
    std::vector<Block> blocks_;
    size_t entries_ = 0, nameBytes_ = 0;
    int64_t skipped_ = 0;
};

}  // namespace tolvik
