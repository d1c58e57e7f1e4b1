// Whether each catalogued database's disk is connected now: every include folder is there and, where the
// database recorded its volume's UUID, that folder's mount point has that UUID now. One mount-table read.
#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/database_entry.h"
#include "core/text.h"
#include "core/volumes.h"

namespace tolvik {

// The DiskId group that imports of the oldest archive generation give every database: no volume known.
inline constexpr std::string_view kUnknownDiskId = "<0000-0000>";

struct Connection {
    bool connected = true;
    // The first include folder that is missing or lies on another volume than the recorded one (as stored,
    // without its separator); empty while connected. Shown as "Not connected: FOLDER".
    std::string folder;
};

// The groups of a DiskId in order, each with its angle brackets ("<UUID>", "<null>"). Empty when the text
// is not a run of such groups (a hand-edited catalogue), so that no group is paired with a folder.
std::vector<std::string> diskIdGroups(std::string_view diskId);

// The answer for one database against a volume list. A group is paired with an include folder by position,
// and only when the groups and the non-empty include folders are as many; a group that names no UUID
// ("<null>", "<0000-0000>") or a DiskId that cannot be paired asks only that the folder exists.
Connection connectionOf(const DatabaseEntry& entry, const VolumeList& volumes);

// One answer per row, in order, against `volumes` (for tests and for callers that hold a fresh list).
std::vector<Connection> connectionOfDatabases(const std::vector<IndexRow>& rows, const VolumeList& volumes);

// One answer per row, in order, from one read of the mount table (queryVolumes).
std::vector<Connection> connectionOfDatabases(const std::vector<IndexRow>& rows);

// Follows the answers from one look to the next, by RealName, so that a caller acts on a disk that went from
// not connected to connected (or back), whatever rows were added, removed or moved between the looks.
class ConnectionTracker {
  public:
    // The rows whose answer differs from the previous look, in row order. A database seen for the first
    // time (the first look, or one made since) is only recorded: there is nothing to compare with. One
    // no longer in `rows` is forgotten. `connections` holds one answer per row.
    std::vector<int> update(const std::vector<IndexRow>& rows, const std::vector<Connection>& connections);

  private:
    std::unordered_map<std::string, bool> last_;
};

}  // namespace tolvik
