// Whether each catalogued database's disk is connected now: every include folder is there and lies on the
// volume the database recorded for it. One mount-table read. Also the checks an index run makes around a
// walk.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/database_entry.h"
#include "core/text.h"
#include "core/volume_record.h"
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

// The answer for one database against a volume list and its volume record (the side file). An include
// folder the record names must lie on the recorded volume (core/volume_record.h, sameVolume). For one it
// does not name, the DiskId decides: a group is paired with an include folder by position, and only when
// the groups and the non-empty include folders are as many; a group that names no UUID ("<null>",
// "<0000-0000>") or a DiskId that cannot be paired asks only that the folder exists.
Connection connectionOf(const DatabaseEntry& entry, const VolumeList& volumes,
                        const VolumeRecord& record = {});
// The same for include folders (as stored, without separators) and a DiskId.
Connection connectionOfFolders(const std::vector<std::string>& folders, std::string_view diskId,
                               const VolumeList& volumes, const VolumeRecord& record);

// One answer per row, in order, against `volumes` (for tests and for callers that hold a fresh list), with
// each row's volume record read from the databases folder `dbFolder` (none when it is empty).
std::vector<Connection> connectionOfDatabases(const std::vector<IndexRow>& rows, const VolumeList& volumes,
                                              const std::string& dbFolder = {});

// One answer per row, in order, from one read of the mount table (queryVolumes).
std::vector<Connection> connectionOfDatabases(const std::vector<IndexRow>& rows,
                                              const std::string& dbFolder = {});

// Where an include folder lay when a walk started: its device and the mount it was reached through.
struct FolderPlace {
    std::string folder;
    uint64_t device = 0;
    uint64_t mountId = 0;
    bool known = false;  // the folder could be looked at
};

// The look before a walk: the database's answer from a fresh read of the mount table and its volume
// record, where each include folder lies, and the volumes under them (recorded once the walk succeeded).
struct WalkStartCheck {
    Connection connection;
    std::vector<FolderPlace> places;
    VolumeRecord volumes;
};
WalkStartCheck checkBeforeWalk(const std::vector<std::string>& folders, std::string_view diskId,
                               const std::string& dbFolder, const std::string& realName);

// The look after a walk: the first folder that is no longer on the device and mount it was on at the start
// (unmounted, or another volume mounted there meanwhile); empty when every one still is.
std::string folderMovedSince(const std::vector<FolderPlace>& places);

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
