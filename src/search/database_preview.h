// The folder-tree preview of one database, without drawing: the guards, the tree file and folder tree
// made from the path file, and the listing of a chosen folder from the item file.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "search/folder_listing.h"
#include "search/folder_tree.h"
#include "search/tree_file.h"
#include "store/state.h"

namespace tolvik {

// What a change of the focused database (or turning the preview on) does to the two views.
enum class PreviewAction {
    Keep,   // leave the views as they are
    Clear,  // empty both views
    Build,  // empty both views and build the tree of the focused database
};

// `focusedRow` is the focused row of the index list (-1 for none); `anySelected` tells whether the list
// has a selected row; `switchOn` is the preview switch. A database an index run is writing is never read.
PreviewAction previewActionFor(const TolvikState& state, int focusedRow, bool anySelected, bool switchOn);

// True while an index run is active and `entry` is the database it works on.
bool isBeingIndexed(const TolvikState& state, const DatabaseEntry& entry);

// Folder numbers by path: the number of the first path-file line holding each path. Flat and sorted by
// hash, so making it allocates nothing per folder. Paths are views into the caller's text.
class FolderNumberIndex {
  public:
    void build(const std::vector<std::string_view>& pathLines, std::string_view fieldSeparator);
    void clear() { entries_.clear(); }
    // False when no line holds `path`, or the first one that does has a damaged number.
    bool find(std::string_view path, uint64_t& number) const;

  private:
    struct Entry {
        size_t hash;
        uint32_t line;
        bool numberOk;
        uint64_t number;
        std::string_view path;
    };
    std::vector<Entry> entries_;  // by (hash, line)
};

// The preview data of one database. Not copyable; the tree and listing hold views into its buffers.
class DatabasePreview {
  public:
    enum class Outcome {
        Done,          // the tree was built, or the folder listed
        NotIndexed,    // a database file is missing (or the path file is 2 bytes or shorter): nothing shown
        BeingIndexed,  // the index run is writing this database: nothing is read
    };

    DatabasePreview() = default;
    DatabasePreview(const DatabasePreview&) = delete;
    DatabasePreview& operator=(const DatabasePreview&) = delete;

    // Reads the path file of `entry`, writes the tree file ("tree.txt" in the databases folder), builds
    // the folder tree and the item file's offset table. Resets `state.TreeExpandCollapse`. An unreadable
    // path file leaves the preview empty; a tree file that cannot be written is reported in the status
    // while the tree is still built from memory (the file is only a scratch copy).
    Status build(TolvikState& state, const DatabaseEntry& entry, Outcome& outcome);
    void clear();

    const FolderTree& tree() const { return tree_; }
    const TreeOutline& outline() const { return outline_; }
    bool empty() const { return tree_.empty(); }
    const std::string& realName() const { return realName_; }
    const std::string& title() const { return title_; }

    // The folder path a node stands for: the path of the path-file line it was made from.
    std::string_view folderPath(uint32_t node) const;

    // Lists the entries the item file records for `node`'s folder into `out` (emptied first): the folder
    // number is that of the first line of the current path file holding the node's path; a path no longer
    // there lists nothing, as do missing database files (NotIndexed). Files changed since the build are
    // read again. Reads nothing (BeingIndexed) while the index run writes this database.
    Status list(TolvikState& state, uint32_t node, FolderListing& out, Outcome& outcome);

  private:
    Status loadPathIndex(const std::string& path, const std::string& separator);

    std::string realName_, title_, separator_;
    std::string pathFile_, itemFile_;
    std::string pathText_;                     // the path file as read for the tree
    std::vector<std::string_view> pathLines_;  // its lines
    TreeOutline outline_;
    FolderTree tree_;
    ItemOffsetTable offsets_;
    // The path file the folder numbers are looked up in: the one read for the tree, or a newer one.
    FileStamp pathStamp_;
    std::string lookupText_;  // a newer path file's text, empty while the tree's own is used
    FolderNumberIndex numbers_;
};

}  // namespace tolvik
