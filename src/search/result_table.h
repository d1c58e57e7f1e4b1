// The rows of one search run, kept compact: a 32-byte record per row, names in one growing arena,
// folders looked up in the databases' path files. Cell texts are made only when asked for, and every
// sort is stable and moves 4-byte row numbers, so a million rows cost little memory and sort quickly.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "search/page_block.h"
#include "search/result_entry.h"
#include "search/search_run.h"

namespace tolvik {

// The results list's columns, in their initial order; 7 to 10 are hidden.
enum class Column : int {
    Number = 0,  // the row's position: never sorts
    Name,
    Folder,
    Extension,  // sorts by the extension key
    Size,       // sorts by the stored size
    Modified,   // sorts by the stored time
    Database,
    RawSize,  // hidden columns: never sort
    ExtensionKey,
    TypeFile,
    RawModified,
};
inline constexpr int kColumnCount = 11;

// Room for a 64-bit number written in decimal.
using NumberText = std::array<char, 24>;

class ResultTable : public ResultSink {
  public:
    explicit ResultTable(const Captions& captions);

    void add(const FoundItem& item) override;
    // The run's final order: stable by extension key.
    void finished(const SearchSummary& summary) override { sortByExtensionKey(); }

    size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    void clear();

    std::string_view name(size_t i) const { return {row(i).rec + kHeader, row(i).nameLen}; }
    std::string_view folder(size_t i) const;
    // For a reader that goes through the rows in order, so that the name and folder of each row come
    // from cache (after a sort they lie anywhere in memory): while at row i, stage 0 for row i + 16 (its
    // name and path-table entry), stage 1 for row i + 8 (its folder text, found through that entry).
    void prefetch(size_t i, int stage) const;
    std::string_view extension(size_t i) const;
    std::string_view extensionKey(size_t i) const;
    std::string_view database(size_t i) const { return sources_[folders_[row(i).folder].source].title; }
    // The file stem of the row's database (empty when the run did not name it).
    std::string_view databaseName(size_t i) const {
        return sources_[folders_[row(i).folder].source].realName;
    }
    char kind(size_t i) const { return row(i).rec[0]; }
    int64_t sizeBytes(size_t i) const { return row(i).size; }
    int64_t modifiedSeconds(size_t i) const { return row(i).time; }
    // The size and time texts exactly as the item file holds them; `buf` holds the text when it is the
    // plain decimal form of the number (nearly always, so it is not kept).
    std::string_view rawSize(size_t i, NumberText& buf) const;
    std::string_view rawModified(size_t i, NumberText& buf) const;
    // True when the raw text is the plain decimal form of sizeBytes(i) (resp. modifiedSeconds(i)), so a
    // writer may print the number itself.
    bool rawSizePlain(size_t i) const { return !(static_cast<uint8_t>(row(i).rec[1]) & kOddSize); }
    bool rawModifiedPlain(size_t i) const { return !(static_cast<uint8_t>(row(i).rec[1]) & kOddTime); }
    // True for a member of an archive (its folder is the archive's path and the member's folder).
    bool inArchive(size_t i) const { return static_cast<uint8_t>(row(i).rec[1]) & kInArchive; }
    std::string sizeText(size_t i) const;      // "0 Bytes" for a raw "0", else FormatSize
    std::string modifiedText(size_t i) const;  // short date and long time, the date alone at midnight

    // Text of a cell as the list shows it; column 0 is the position counted from 1 ("#,##0").
    std::string cellText(size_t i, Column column) const;
    // The whole record of row i, every field as text.
    ResultEntry entry(size_t i) const;
    std::vector<ResultEntry> entries() const;

    // Stable sort by a column, ascending or descending, with the list's comparisons: texts with A-Z
    // folded, sizes and times as 64-bit numbers; columns that do not sort leave the order alone.
    void sort(Column column, bool descending = false);
    void sortByExtensionKey() { sort(Column::Extension); }
    // Stable sort by any order of row numbers: `less(a, b)` compares rows a and b.
    template <typename Less>
    void sortRows(Less&& less);

    // Gives row i the folder text `folder` (the change-path dialog); the database files are untouched.
    void setFolder(size_t i, const std::string& folder);

    // Bytes held by the table (rows, arena, folder and path tables): what a search keeps in memory.
    size_t bytes() const;

    // A row's record: kind, flags, the name, then the raw size and time texts when they are not the
    // plain decimal form of their numbers (each as a 4-byte length and the bytes). Other keepers of
    // entries (the loaded form of a database) write theirs the same way, so that a table can point at
    // them instead of copying (Placer). `oddSize` / `oddTime` say whether the raw text is kept.
    static constexpr size_t kRecordHeader = 2;
    static size_t recordBytes(size_t nameLen, bool oddSize, std::string_view rawSize, bool oddTime,
                              std::string_view rawTime);
    // Writes the record at p and returns the byte after it.
    static char* writeRecord(char* p, char kind, std::string_view name, bool oddSize,
                             std::string_view rawSize, bool oddTime, std::string_view rawTime);
    // True when the record at `rec` keeps a raw size or time text after its name.
    static bool recordHasRawTexts(const char* rec) { return (static_cast<uint8_t>(rec[1]) & 3) != 0; }

    // The extension key of an entry that is not a folder: its extension, or ".~~~" when it has none.
    static std::string_view fileExtensionKey(std::string_view name);
    // The extension key of folders and folder links, from this table's captions.
    std::string_view folderExtensionKey() const;

    // Fills an empty table with rows whose records lie in memory the table does not own, each put
    // straight at its final position. The table keeps every `owner` alive as long as it lives.
    class Placer {
      public:
        // Gives the table `rows` rows, each to be set once by set() before the table is read (until then
        // they hold anything).
        Placer(ResultTable& table, size_t rows);
        // A database the rows come from: its path table, its title, and what keeps the records alive.
        uint32_t source(std::shared_ptr<const PathTable> paths, std::string_view title,
                        std::shared_ptr<const void> owner, std::string_view realName = {});
        // The folder reference of the next row in the order the entries were found; rows of one folder
        // found one after the other share one.
        uint32_t folder(uint32_t source, uint32_t number) {
            auto& folders = table_.folders_;
            if (folders.empty() || folders.back().source != source || folders.back().number != number)
                folders.push_back({source, number});
            return static_cast<uint32_t>(folders.size() - 1);
        }
        void set(size_t position, const char* record, uint32_t nameLen, int64_t size, int64_t time,
                 uint32_t folder) {
            table_.rows_[position] = Row{record, size, time, nameLen, folder};
        }

      private:
        ResultTable& table_;
    };

  private:
    static constexpr size_t kHeader = kRecordHeader;
    enum : uint8_t { kOddSize = 1, kOddTime = 2, kInArchive = 4 };
    struct Row {
        const char* rec;
        int64_t size, time;
        uint32_t nameLen;
        uint32_t folder;  // index in folders_
    };
    static_assert(sizeof(Row) == 32);
    struct FolderRef {
        uint32_t source;  // index in sources_
        uint32_t number;  // line of its path table
    };
    struct Source {
        std::shared_ptr<const PathTable> paths;
        std::string title;
        std::string realName;
        std::shared_ptr<PathTable> own;   // the same table when this table fills it itself
        uint32_t rewritten = UINT32_MAX;  // the source holding this one's changed folders (setFolder)
    };
    const Row& row(size_t i) const { return rows_[i]; }
    Row& row(size_t i) { return rows_[i]; }
    char* allocate(size_t bytes);
    std::string_view oddText(const Row& r, uint8_t which) const;
    std::string_view keyOf(const Row& r) const;
    // Sorts by a rank per row (equal ranks keep their order) in one counting pass: `rank` is turned
    // into the destination of each row and consumed.
    void placeByRank(PageArray<uint32_t>& rank, uint32_t ranks);
    // Reorders the rows by `order` (order[k] = old row of new row k) in place, following its cycles.
    void permute(PageArray<uint32_t>& order);

    BlockList<Row> rows_;  // 65,536 rows (2 MB) per block
    std::vector<PageBlock> chunks_;
    size_t chunkUsed_ = 0, chunkSize_ = 0, arenaBytes_ = 0;
    BlockList<FolderRef> folders_;  // one per run of rows in the same folder of the same database
    std::vector<Source> sources_;
    const void* lastPaths_ = nullptr;
    size_t lastSearchRow_ = SIZE_MAX;
    std::string folderExtension_;
    mutable std::unique_ptr<ModifiedFormatter> modified_;  // made at the first date asked for
    std::vector<std::shared_ptr<const void>> owners_;      // keep the records of placed rows alive
};

// Sorts row numbers (4 bytes each), then moves the rows once: no second copy of the table.
template <typename Less>
void ResultTable::sortRows(Less&& less) {
    PageArray<uint32_t> order(rows_.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    // Ties broken by the row number keep the sort stable without a merge buffer.
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        if (less(size_t(a), size_t(b))) return true;
        if (less(size_t(b), size_t(a))) return false;
        return a < b;
    });
    permute(order);
}

}  // namespace tolvik
