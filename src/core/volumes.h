// The volume query: which mounted volumes exist, with their identifiers, and the DiskId of a
// database's include folders. Reads /proc/self/mountinfo and /dev/disk/by-uuid; never runs a shell.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tolvik {

// One mounted volume. `uuid` is "<null>" when the volume has no identifier (tmpfs, proc …).
struct Volume {
    std::string mountPoint;
    std::string uuid;
    std::string source{};  // the mount table's source: "/dev/sdb1", "tmpfs", "server:/share" …
    std::string fsType{};  // "ext4", "tmpfs", "nfs4" …
    int mountId = -1;      // the mount table's number of this mount; a new mount gets a new one
};
using VolumeList = std::vector<Volume>;

inline constexpr std::string_view kNullVolume = "<null>";

// The volumes of this machine: every mount point of /proc/self/mountinfo, with the UUID that
// /dev/disk/by-uuid gives its device. Empty when the mount table cannot be read.
VolumeList queryVolumes();

// Parsers of the two sources (kept apart so they can be tested on samples).
// `mountinfo`: text of /proc/self/mountinfo; `uuidOfDevice(major, minor, source)` names a device's
// UUID or returns the empty text.
struct MountInfoLine {
    std::string mountPoint;
    std::string source;
    std::string fsType;
    unsigned major = 0, minor = 0;
    int mountId = -1;
};
std::vector<MountInfoLine> parseMountInfo(std::string_view mountinfo);

// The text of the macOS disk utility's "info -all" listing: each "Mount Point:" line followed (at
// once or later) by a "Volume UUID:" line gives one volume; a mount point without one gives nothing.
VolumeList parseDiskUtilityInfo(std::string_view text);

// The mount point of an include line: "/Volumes/NAME" for a line under "/Volumes/" (up to the "/"
// after the volume name, or the whole line); otherwise the deepest mount point of the list that
// contains the folder (compared by whole path components), else "/" for an absolute path and
// "<null>" for any other.
std::string mountPointOf(std::string_view includeLine, const VolumeList& volumes);

// DiskId of include lines: one group per non-empty line, "<UUID>" when its mount point is in the
// list (a UUID that reads "<null>" gives "<null>"), "<null>" when not; joined without separators.
std::string composeDiskId(const std::vector<std::string>& includeLines, const VolumeList& volumes);

}  // namespace tolvik
