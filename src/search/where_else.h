// "Where else is this?": the files under some local paths are fingerprinted (nothing is written) and looked
// up among the fingerprints the catalogued databases keep, disks unplugged or not. The side files stream
// past a table of the local fingerprints: the catalogues are never held in memory.
#pragma once
#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

#include "core/result.h"
#include "search/duplicates.h"  // CopySource

namespace tolvik {

struct WhereRequest {
    std::string dbFolder;               // databases folder, ends with "/"
    std::vector<CopySource> databases;  // the databases to look in
    std::vector<std::string> paths;     // files, and folders whose files (at any depth) are looked up
    int threads = 2;                    // reading the local files
};

// A catalogued file with the same contents.
struct WhereCopy {
    size_t database = 0;  // index into request.databases
    std::string path;     // folder and name as catalogued
};

struct WhereFile {
    std::string path;
    int64_t size = 0;
    bool readable = true;  // false: it could not be read whole (or changed while read); no copies looked for
    std::vector<WhereCopy> copies;  // in the order of request.databases, then of their item files
};

// Receives every local file, in the order of request.paths (a folder's files by path), on the caller's
// thread.
class WhereSink {
  public:
    virtual ~WhereSink() = default;
    virtual void file(const WhereFile& file) = 0;
};

struct WhereSummary {
    int64_t files = 0, withCopy = 0, withoutCopy = 0, unreadable = 0;
    int64_t catalogued = 0;  // fingerprints read from the databases' side files
    // Databases without (whole, current) fingerprints, which took no part; problems met reading the rest.
    std::vector<std::string> withoutFingerprints, problems;
};

// Fails when a path is not there (nothing is then read), or when stopped.
Status findWhere(const WhereRequest& request, WhereSink& sink, WhereSummary& summary,
                 std::stop_token stop = {});

}  // namespace tolvik
