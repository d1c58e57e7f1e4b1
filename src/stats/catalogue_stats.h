// Where the space of catalogued databases goes: counts and bytes by kind of file, extension, year of
// modification and folder (a folder with everything below it), and the largest files and folders, read
// from the item and path files alone, on any thread, with a stop token.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

#include "search/file_icon_index.h"

namespace tolvik {

struct StatsDatabase {
    std::string realName;  // file stem of the item and path files
    std::string title;     // shown name
};

struct StatsOptions {
    bool byKind = true, byExtension = true, byYear = true, byFolder = true;
    int depth = 1;            // folder rows: the include folders and this many levels below them
    size_t top = 0;           // the N largest files and folders
    bool folderTree = false;  // every folder with its sums and bytes by kind, for the treemap
};

// The databases folder ("/" ended), the databases and what to gather.
struct StatsRequest {
    std::string folder;
    std::vector<StatsDatabase> databases;
    StatsOptions options;
};

// Counts of a group. Files are the entries of kind "a"; bytes are their sizes. Links ("A", "F") and
// folders ("f") are counted apart and add no bytes: their own sizes are the file system's, not content.
struct Sums {
    int64_t files = 0, bytes = 0, links = 0, folders = 0;
    void add(const Sums& o) {
        files += o.files;
        bytes += o.bytes;
        links += o.links;
        folders += o.folders;
    }
    bool operator==(const Sums&) const = default;
};

struct ExtensionSums {
    std::string extension;  // with its dot, A-Z lower-cased; "" for names without one
    Sums sums;
};

struct YearSums {
    int64_t year;
    Sums sums;
};

struct FolderSums {
    size_t database;   // index into the request's databases
    std::string path;  // "/" ended, as in the path file
    int depth;         // 0 for an include folder
    Sums sums;         // everything below it
};

struct LargeEntry {
    size_t database;
    std::string path;  // a file's full path, a folder's path ("/" ended)
    int64_t bytes;
};

// Every folder of one database with its sums, for drawing. Folder k is the path file's line k.
struct SizeTree {
    static constexpr uint32_t kNone = UINT32_MAX;
    std::vector<std::string> paths;
    std::vector<uint32_t> parent;                                // kNone for an include folder
    std::vector<uint32_t> childBegin;                            // children of k: children[childBegin[k] ..
    std::vector<uint32_t> children;                              //   childBegin[k + 1]), most bytes first
    std::vector<Sums> total;                                     // everything below the folder
    std::vector<int64_t> ownBytes;                               // the files directly in it
    std::vector<std::array<int64_t, kFileKindCount>> kindBytes;  // bytes below it by kind
    std::vector<uint32_t> roots;                                 // include folders, most bytes first

    size_t size() const { return paths.size(); }
    const uint32_t* childrenOf(uint32_t k) const { return children.data() + childBegin[k]; }
    size_t childCount(uint32_t k) const { return childBegin[k + 1] - childBegin[k]; }
    // The kind with the most bytes below folder k (Other when it holds no bytes).
    FileKind mainKind(uint32_t k) const;
};

struct StatsResult {
    std::array<Sums, kFileKindCount> kinds{};  // files and file links by the kind of their extension
    Sums folderEntries;                        // folders and folder links: they have no kind
    std::vector<ExtensionSums> extensions;     // most bytes first; folders and folder links not here
    std::vector<YearSums> years;               // ascending; every entry by its modification time
    std::vector<FolderSums> folders;           // by database, then path
    std::vector<LargeEntry> largestFiles, largestFolders;  // most bytes first
    std::vector<SizeTree> trees;                           // by database, when asked for
    Sums total;
    int64_t skippedLines = 0;           // damaged lines, left out
    std::vector<std::string> problems;  // files that could not be read
    bool stopped = false;
};

// Bytes of item files read so far and in all: a snapshot any thread may read.
struct StatsProgress {
    std::atomic<int64_t> done{0}, total{0};
    std::atomic<int> database{0};  // the one being read, from 0
};

// Reads the databases' files and sums them. A database whose files cannot be read is named in
// `problems`; the others are still summed. A stop ends the reading soon, with `stopped` set.
StatsResult gatherStats(const StatsRequest& request, StatsProgress* progress = nullptr,
                        std::stop_token stop = {});

// The year of a moment in local seconds (the program's stored time), proleptic Gregorian.
int64_t yearOfLocalSeconds(int64_t localSeconds);

}  // namespace tolvik
