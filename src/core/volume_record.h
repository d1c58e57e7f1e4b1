// The volume each include folder of a database lay on when it was last indexed (or made, or given its
// folders again), kept in a side file of the database, and the rule that tells whether it is that volume now.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_names.h"
#include "core/result.h"
#include "core/volumes.h"

namespace tolvik {

// A volume as a database remembers it: its UUID where it has one; else (tmpfs, network shares, FUSE) its
// mount source, file-system type and mount point, which are all the mount table knows of it.
struct VolumeIdentity {
    std::string uuid;  // empty when the volume has none
    std::string source;
    std::string fsType;
    std::string mountPoint;
    bool operator==(const VolumeIdentity&) const = default;
};

VolumeIdentity identityOf(const Volume& volume);

// Whether `now` is the volume `recorded` names: the same UUID when one was recorded (wherever it is
// mounted), else the same source, type and mount point.
bool sameVolume(const VolumeIdentity& recorded, const VolumeIdentity& now);

// The volume `folder` lies on now: the mount the kernel names for it, else (an older kernel) the deepest
// mount point of the list that holds its resolved path. Null when the list has none for it.
const Volume* volumeUnder(const std::string& folder, const VolumeList& volumes);

struct FolderVolume {
    std::string folder;  // as the database stores it
    VolumeIdentity volume;
    bool operator==(const FolderVolume&) const = default;
};
using VolumeRecord = std::vector<FolderVolume>;

// What the folders lie on now, one entry per folder the list places.
VolumeRecord recordOfFolders(const std::vector<std::string>& folders, const VolumeList& volumes);

// The identity recorded for `folder` (compared byte for byte); null when the record has none.
const VolumeIdentity* recordedVolume(const VolumeRecord& record, std::string_view folder);

// The side file of a database: dbFolder (with its "/") + realName + kVolumeFileExtension (".dbv").
std::string volumeRecordPath(const std::string& dbFolder, const std::string& realName);

// The file's text: a header line, then one line per folder, its five fields separated by TAB (a TAB, line
// break or backslash in a field written as \t, \n, \r, \\).
std::string formatVolumeRecord(const VolumeRecord& record);
// No value for a text that is not such a file (a damaged one): it counts as no record at all.
std::optional<VolumeRecord> parseVolumeRecord(std::string_view text);

// Writes the file whole (temporary file, fsync, rename).
Status writeVolumeRecord(const std::string& path, const VolumeRecord& record);
// The record in the file; empty when there is none or it is damaged.
VolumeRecord readVolumeRecord(const std::string& path);

// Records what the include folders of a database lie on now (reads the mount table).
Status recordVolumesNow(const std::string& dbFolder, const std::string& realName,
                        const std::vector<std::string>& includeFolders);

}  // namespace tolvik
