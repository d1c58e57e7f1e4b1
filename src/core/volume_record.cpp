/*
 * Remembers which volume each indexed folder was on, so that a later run can compare it with what
 * is mounted now. recordVolumesNow queries the volumes, recordOfFolders matches each folder to one
 * through volumeUnder, and the identities are written as text, one line per folder.
 * readVolumeRecord reverses this; recordedVolume then finds a folder's identity and sameVolume
 * compares it with a current one.
 */
#include "core/volume_record.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>

#include "core/line_file.h"
#include "core/text.h"

namespace tolvik {

namespace {

constexpr std::string_view kHeader = "Tolvik volumes 1";

// After escaping, a raw tab or line feed can only be a separator, which lets parseVolumeRecord
// split the text before it unescapes the fields.
void appendEscaped(std::string& out, std::string_view field) {
    for (char c : field) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
}

// Strict inverse of appendEscaped: a backslash at the end or before an unknown letter returns
// false, and `out` then holds just the part decoded so far.
bool unescape(std::string_view field, std::string& out) {
    out.clear();
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            out += field[i];
            continue;
        }
        if (++i == field.size()) return false;
        switch (field[i]) {
            case '\\':
                out += '\\';
                break;
            case 't':
                out += '\t';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            default:
                return false;
        }
    }
    return true;
}

// Whether `path` is `mountPoint` or lies below it, by whole path components.
bool under(std::string_view mountPoint, std::string_view path) {
    // The byte after the prefix decides: "/mnt/a" covers "/mnt/a/b" but not "/mnt/ab", where that
    // byte is "b". A mount point that ends in "/", such as the root, needs no such check.
    if (mountPoint.empty() || path.compare(0, mountPoint.size(), mountPoint) != 0) return false;
    return path.size() == mountPoint.size() || mountPoint.back() == '/' || path[mountPoint.size()] == '/';
}

}  // namespace

VolumeIdentity identityOf(const Volume& v) {
    VolumeIdentity id;
    // A null volume identifier is left empty, which makes sameVolume fall back on the other
    // fields.
    if (v.uuid != kNullVolume) id.uuid = v.uuid;
    id.source = v.source;
    id.fsType = v.fsType;
    id.mountPoint = v.mountPoint;
    return id;
}

// A recorded uuid decides alone, so a changed device name or mount point does not matter. Without
// one, the current volume must have none either, and source, type and mount point must all agree.
bool sameVolume(const VolumeIdentity& recorded, const VolumeIdentity& now) {
    if (!recorded.uuid.empty()) return equalsIgnoringAsciiCase(recorded.uuid, now.uuid);
    return now.uuid.empty() && recorded.source == now.source && recorded.fsType == now.fsType &&
           recorded.mountPoint == now.mountPoint;
}

// The result points into `volumes` and lives no longer than that list; null when no volume
// matches.
const Volume* volumeUnder(const std::string& folder, const VolumeList& volumes) {
    // The kernel knows the mount of a file, whatever links and bind mounts lead to it.
    struct statx sx {};
    // The mask tells whether the kernel really filled in the mount id. Without it, or when no
    // listed volume has that id, the search goes on by path.
    if (::statx(AT_FDCWD, folder.c_str(), 0, STATX_MNT_ID, &sx) == 0 && (sx.stx_mask & STATX_MNT_ID)) {
        for (const Volume& v : volumes)
            if (v.mountId >= 0 && static_cast<uint64_t>(v.mountId) == sx.stx_mnt_id) return &v;
    }
    std::string path = folder;
    // Links are resolved before comparing paths; if that fails, for instance because the folder is
    // gone, the path is used as given.
    if (char* r = ::realpath(folder.c_str(), nullptr)) {
        path = r;
        std::free(r);
    }
    // The longest mount point wins: for "/home/x", "/home" beats "/". Between equal ones the later
    // entry in the list is taken.
    const Volume* best = nullptr;
    for (const Volume& v : volumes)
        if (under(v.mountPoint, path) && (!best || v.mountPoint.size() >= best->mountPoint.size())) best = &v;
    return best;
}

VolumeRecord recordOfFolders(const std::vector<std::string>& folders, const VolumeList& volumes) {
    VolumeRecord record;
    for (const std::string& folder : folders) {
        if (folder.empty()) continue;
        // A folder with no matching volume gets no entry, so recordedVolume later returns null for
        // it.
        if (const Volume* v = volumeUnder(folder, volumes)) record.push_back({folder, identityOf(*v)});
    }
    return record;
}

// Folders are compared byte for byte, so "/a" and "/a/" differ. The pointer is into `record`.
const VolumeIdentity* recordedVolume(const VolumeRecord& record, std::string_view folder) {
    for (const FolderVolume& f : record)
        if (f.folder == folder) return &f.volume;
    return nullptr;
}

std::string volumeRecordPath(const std::string& dbFolder, const std::string& realName) {
    return dbFolder + realName + std::string(kVolumeFileExtension);
}

std::string formatVolumeRecord(const VolumeRecord& record) {
    std::string out(kHeader);
    out += '\n';
    for (const FolderVolume& f : record) {
        const VolumeIdentity& v = f.volume;
        for (const std::string* field : {&f.folder, &v.uuid, &v.source, &v.fsType, &v.mountPoint}) {
            // Compares addresses, not contents: a tab goes before every field except the first,
            // even when a later field has the same text.
            if (field != &f.folder) out += '\t';
            appendEscaped(out, *field);
        }
        out += '\n';
    }
    return out;
}

// All or nothing: one malformed line rejects the whole text. A header with no lines after it is a
// valid, empty record.
std::optional<VolumeRecord> parseVolumeRecord(std::string_view text) {
    size_t nl = text.find('\n');
    if (nl == std::string_view::npos || text.substr(0, nl) != kHeader) return std::nullopt;
    text.remove_prefix(nl + 1);
    VolumeRecord record;
    while (!text.empty()) {
        nl = text.find('\n');
        if (nl == std::string_view::npos) return std::nullopt;  // cut short
        std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl + 1);
        std::string fields[5];
        for (int i = 0; i < 5; ++i) {
            const size_t tab = line.find('\t');
            // Exactly four tabs per line: the first four fields must be followed by one and the
            // fifth must not.
            if ((tab == std::string_view::npos) != (i == 4)) return std::nullopt;
            if (!unescape(line.substr(0, tab), fields[i])) return std::nullopt;
            line.remove_prefix(tab == std::string_view::npos ? line.size() : tab + 1);
        }
        if (fields[0].empty()) return std::nullopt;
        record.push_back({fields[0], {fields[1], fields[2], fields[3], fields[4]}});
    }
    return record;
}

Status writeVolumeRecord(const std::string& path, const VolumeRecord& record) {
    return writeFileAtomic(path, formatVolumeRecord(record));
}

// An unreadable or malformed file gives an empty record, the same result as a valid file without
// folders.
VolumeRecord readVolumeRecord(const std::string& path) {
    std::string text;
    if (!readWholeFile(path, text)) return {};
    std::optional<VolumeRecord> record = parseVolumeRecord(text);
    return record ? std::move(*record) : VolumeRecord{};
}

Status recordVolumesNow(const std::string& dbFolder, const std::string& realName,
                        const std::vector<std::string>& includeFolders) {
    return writeVolumeRecord(volumeRecordPath(dbFolder, realName),
                             recordOfFolders(includeFolders, queryVolumes()));
}

}  // namespace tolvik
