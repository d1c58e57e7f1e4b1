#include "core/connected.h"

#include <sys/stat.h>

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

Connection connectionOf(const DatabaseEntry& entry, const VolumeList& volumes) {
    const std::vector<std::string> folders = includeFolders(entry.Include);
    std::vector<std::string> groups = diskIdGroups(entry.DiskId);
    if (groups.size() != folders.size()) groups.clear();  // cannot be paired: only the folders count
    for (size_t i = 0; i < folders.size(); ++i) {
        const std::string& folder = folders[i];
        std::string path = folder;
        if (path.back() != '/') path += '/';
        if (!isFolder(path)) return {false, folder};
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

std::vector<Connection> connectionOfDatabases(const std::vector<IndexRow>& rows, const VolumeList& volumes) {
    std::vector<Connection> out;
    out.reserve(rows.size());
    for (const IndexRow& row : rows) out.push_back(connectionOf(row.entry, volumes));
    return out;
}

std::vector<Connection> connectionOfDatabases(const std::vector<IndexRow>& rows) {
    return connectionOfDatabases(rows, queryVolumes());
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
