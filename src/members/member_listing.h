// The listing run of one database's archives: lists every candidate (a file entry whose name is an archive's)
// on a few threads and writes the side file in candidate order; an archive unchanged since the previous side
// file (same path, size and time) keeps its listing without being read again.
#pragma once
#include <atomic>
#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

#include "core/result.h"
#include "members/archive_lister.h"
#include "members/member_file.h"

namespace tolvik {

// A file entry of the new catalogue whose contents may be an archive.
struct ArchiveCandidate {
    std::string path;  // folder + name as the catalogue holds them
    int64_t itemLine = -1;
    int64_t size = 0, time = 0;
};

struct MemberListingRequest {
    std::vector<ArchiveCandidate> candidates;
    std::string previous;  // the database's side file before this run (missing or damaged: all are read)
    ListBounds bounds;
    int threads = 2;
};

// What the run did; listed + partly + unreadable are the archives the side file describes.
struct MemberListingCounts {
    int64_t listed = 0;      // every member listed
    int64_t partly = 0;      // a bound, damage or truncation stopped the listing
    int64_t unreadable = 0;  // no member could be listed
    int64_t reused = 0;      // of the above, kept from the previous side file
    int64_t plain = 0;       // candidates whose contents are no archive
    int64_t members = 0;
};

// Read by a timer on any thread while the run works.
struct MemberListingProgress {
    std::atomic<int64_t> done{0}, total{0};
};

// Lists the request's candidates into `out` (open; the caller finishes and publishes it). Fails only when
// stopped: the caller then drops what was written, so the previous side file stays.
Status listDatabaseArchives(const MemberListingRequest& request, MemberFileWriter& out,
                            MemberListingCounts& counts, MemberListingProgress* progress = nullptr,
                            std::stop_token stop = {});

}  // namespace tolvik
