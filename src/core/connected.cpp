#include "core/connected.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "core/file_names.h"
#include "core/path_helpers.h"
#include "core/text.h"

namespace tolvik {

namespace {

// The non-empty folders of a stored list (each folder followed by the field separator; a last folder
// without one is taken too).
std::vector<std::string> includeFolders(std::string_view list) {
    std::vector<std::string> out;
    while (!list.empty()) {
        size_t end = list.find(kFieldSeparator);
        std::string_view folder = list.substr(0, end);
        if (!trimView(folder).empty()) out.emplace_back(folder);
        if (end == std::string_view::npos) break;
        list.remove_prefix(end + kFieldSeparator.size());
    }
    return out;
}

}  // namespace

std::vector<std::string> diskIdGroups(std::string_view diskId) {
    std::vector<std::string> groups;
    diskId = trimView(diskId);
    while (!diskId.empty()) {
        if (diskId.front() != '<') return {};
        size_t close = diskId.find('>');
        if (close == std::string_view::npos) return {};
        groups.emplace_back(diskId.substr(0, close + 1));
        diskId.remove_prefix(close + 1);
    }
    return groups;
}

Connection connectionOfFolders(const std::vector<std::string>& folders, std::string_view diskId,
                               const VolumeList& volumes, const VolumeRecord& record) {
    std::vector<std::string> groups = diskIdGroups(diskId);
    if (groups.size() != folders.size()) groups.clear();  // cannot be paired: only the folders count
    for (size_t i = 0; i < folders.size(); ++i) {
        const std::string& folder = folders[i];
        const std::string path = withSlash(folder);
        if (!isFolder(path)) return {false, folder};
        // The volume recorded at the last index (or at New and Edit) is the one the folder must lie on.
        if (const VolumeIdentity* recorded = recordedVolume(record, folder)) {
            const Volume* now = volumeUnder(path, volumes);
            if (!now || !sameVolume(*recorded, identityOf(*now))) return {false, folder};
            continue;
        }
        // No UUID recorded (or an old import's placeholder): the folder being there is all that counts.
        if (groups.empty() || groups[i].size() <= 2 || groups[i] == kNullVolume ||
            groups[i] == kUnknownDiskId)
            continue;
        // The folder's volume now, found as the DiskId was composed: its deepest mount point.
        const std::string mount = mountPointOf(folder, volumes);
        const Volume* now = nullptr;
        for (const Volume& v : volumes) {
            if (equalsIgnoringAsciiCase(v.mountPoint, mount)) {
                now = &v;
                break;
            }
        }
        const std::string_view uuid = std::string_view(groups[i]).substr(1, groups[i].size() - 2);
        if (!now || !equalsIgnoringAsciiCase(now->uuid, uuid)) return {false, folder};
    }
    return {};
}

Connection connectionOf(const DatabaseEntry& entry, const VolumeList& volumes, const VolumeRecord& record) {
    return connectionOfFolders(includeFolders(entry.Include), entry.DiskId, volumes, record);
}

std::vector<Connection> connectionOfDatabases(const std::vector<IndexRow>& rows, const VolumeList& volumes,
                                              const std::string& dbFolder) {
    std::vector<Connection> out;
    out.reserve(rows.size());
    for (const IndexRow& row : rows) {
        const std::string& name = row.entry.RealName;
        const VolumeRecord record = dbFolder.empty() || !isPlainFileStem(name)
                                        ? VolumeRecord{}
                                        : readVolumeRecord(volumeRecordPath(dbFolder, name));
        out.push_back(connectionOf(row.entry, volumes, record));
    }
    return out;
}

std::vector<Connection> connectionOfDatabases(const std::vector<IndexRow>& rows,
                                              const std::string& dbFolder) {
    return connectionOfDatabases(rows, queryVolumes(), dbFolder);
}

namespace {

FolderPlace placeOf(const std::string& folder) {
    FolderPlace p;
    p.folder = folder;
    struct statx sx {};
    if (::statx(AT_FDCWD, withSlash(folder).c_str(), 0, STATX_BASIC_STATS | STATX_MNT_ID, &sx) != 0) return p;
    p.known = true;
    p.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    if (sx.stx_mask & STATX_MNT_ID) p.mountId = sx.stx_mnt_id;
    return p;
}

}  // namespace

WalkStartCheck checkBeforeWalk(const std::vector<std::string>& folders, std::string_view diskId,
                               const std::string& dbFolder, const std::string& realName) {
    WalkStartCheck out;
    // Where the folders are first, then the mount table: a volume that leaves between the two is seen by
    // the table (not connected) or by the end check (another place), never missed.
    for (const std::string& folder : folders) out.places.push_back(placeOf(folder));
    const VolumeList volumes = queryVolumes();
    const VolumeRecord record =
        isPlainFileStem(realName) ? readVolumeRecord(volumeRecordPath(dbFolder, realName)) : VolumeRecord{};
    out.connection = connectionOfFolders(folders, diskId, volumes, record);
    if (out.connection.connected) out.volumes = recordOfFolders(folders, volumes);
    return out;
}

std::string folderMovedSince(const std::vector<FolderPlace>& places) {
    for (const FolderPlace& before : places) {
        const FolderPlace now = placeOf(before.folder);
        if (!now.known || !before.known || now.device != before.device || now.mountId != before.mountId)
            return before.folder;
    }
    return {};
}

std::vector<int> ConnectionTracker::update(const std::vector<IndexRow>& rows,
                                           const std::vector<Connection>& connections) {
    std::vector<int> changed;
    std::unordered_map<std::string, bool> now;
    now.reserve(rows.size());
    for (size_t r = 0; r < rows.size() && r < connections.size(); ++r) {
        const std::string& name = rows[r].entry.RealName;
        const bool connected = connections[r].connected;
        auto before = last_.find(name);
        if (before != last_.end() && before->second != connected) changed.push_back(static_cast<int>(r));
        now[name] = connected;
    }
    last_ = std::move(now);
    return changed;
}

}  // namespace tolvik
