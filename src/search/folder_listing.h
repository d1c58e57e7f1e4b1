// Listing one folder of a database from its item file: an offset table made in one pass finds the
// folder's first line at once, with exactly the entries a read from the file's start would keep.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"

namespace tolvik {

// Identity of a file's contents as far as stat tells: a rename over it or a rewrite changes it.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    int64_t modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};
bool stampOfFile(int fd, FileStamp& out);
bool stampOfPath(const std::string& path, FileStamp& out);

// The folder number of an item or path line: its leading decimal digits, which must be followed by
// `fieldSeparator`. False for a damaged line.
bool folderNumberOf(std::string_view line, std::string_view fieldSeparator, uint64_t& out);

// Where reading starts for each folder of an item file. Reading for folder k from the file's start
// keeps the lines numbered k and ends at the first line with a greater number; so it can start at the
// first line numbered k, provided no greater number came before it, and finds nothing otherwise.
// Damaged lines are passed over.
class ItemOffsetTable {
  public:
    // One pass over the item file (its header line skipped). Replaces the table.
    Status build(const std::string& itemPath, std::string_view fieldSeparator);
    Status build(int fd, std::string_view fieldSeparator);  // from the start of an open file
    void clear();

    // Offset of the line where reading for `folder` starts; false when that read keeps nothing.
    bool find(uint64_t folder, uint64_t& offset) const;
    const FileStamp& stamp() const { return stamp_; }
    size_t size() const { return firsts_.size(); }

  private:
    std::vector<std::pair<uint64_t, uint64_t>> firsts_;  // (folder, offset), folders increasing
    FileStamp stamp_;
};

// One entry of a listed folder: views into the listing's buffer, numbers parsed once for sorting.
struct FolderEntry {
    std::string_view name;
    std::string_view size;          // as stored
    std::string_view time;          // as stored (local seconds)
    std::string_view extension;     // the name's extension, or the folder text for kinds "f" and "F"
    std::string_view extensionKey;  // extension, or ".~~~" when that is empty or blank
    int64_t sizeBytes = 0;
    int64_t timeSeconds = 0;
    uint32_t number = 0;  // position in file order
    char kind = 'a';
};

// Columns of the preview's item list; the comparisons of the sortable ones.
enum class FolderColumn : int {
    Icon = 0,
    Name = 1,
    Folder = 2,
    Extension = 3,
    Size = 4,
    Modified = 5,
    Database = 6,
    SizeHidden = 7,
    ExtensionHidden = 8,
    TypeFileHidden = 9,
    ModifiedHidden = 10,
};
inline constexpr int kFolderColumnCount = 11;

// The entries one folder holds, in the order shown.
class FolderListing {
  public:
    // `folderExtension` is the extension text of folder rows (a blank and the "Folder" caption).
    explicit FolderListing(std::string folderExtension = " Folder")
        : folderExtension_(std::move(folderExtension)) {}
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;
    void setFolderExtension(std::string text) { folderExtension_ = std::move(text); }

    // Reads the lines of folder `number` of the item file `itemPath`, starting where `table` says (the
    // table is rebuilt first when the file changed since it was made). Rows in file order, then sorted
    // by extension key. `folder` and `database` are what every row shows in those columns.
    Status read(const std::string& itemPath, ItemOffsetTable& table, uint64_t number, std::string folder,
                std::string database, std::string_view fieldSeparator);
    void clear();

    size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    const FolderEntry& operator[](size_t i) const { return rows_[i]; }
    const std::string& folder() const { return folder_; }
    const std::string& database() const { return database_; }

    // Stable sort by a column; columns without a comparison leave the order as it is.
    void sort(FolderColumn column, bool descending);
    // -1, 0 or 1: the order of two rows by a column (0 for columns without a comparison).
    int compare(const FolderEntry& a, const FolderEntry& b, FolderColumn column) const;

  private:
    std::string folderExtension_;
    std::string folder_, database_;
    std::string buffer_;  // the kept lines, one after the other
    std::vector<FolderEntry> rows_;
};

}  // namespace tolvik
