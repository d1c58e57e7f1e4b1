/*
 * Turns the system's mount table into a list of volumes with UUIDs, and derives from that list the
 * mount point and the disk id of include folders. queryVolumes() reads the table, has
 * parseMountInfo() split it and joins each mount with the links in /dev/disk/by-uuid.
 * parseDiskUtilityInfo() fills the same list type from another listing. composeDiskId() calls
 * mountPointOf() for each line and looks the answer up in the list. Nothing is cached here:
 * callers pass in the list, so an answer is as current as that list.
 */
#include "core/volumes.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "core/text.h"

namespace tolvik {

namespace {

// mountinfo writes blanks, tabs, line breaks and backslashes in paths as "\ooo" octal escapes.
std::string unescapeOctal(std::string_view s) {
    // For example, the four characters "\040" become 0*64 + 4*8 + 0 = 32, a blank. A backslash
    // without three octal digits after it is copied as it stands.
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size()) {
            auto oct = [](char c) { return c >= '0' && c <= '7'; };
            if (oct(s[i + 1]) && oct(s[i + 2]) && oct(s[i + 3])) {
                out.push_back(
                    static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

// Runs of blanks count as one separator, so no field is empty. The views point into the line and
// last only as long as its text.
std::vector<std::string_view> splitBlanks(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// Compares whole path components: "/mnt/a" holds "/mnt/a" and "/mnt/a/x" but not "/mnt/ab". The
// test for a final "/" lets the root "/" hold every absolute path.
bool contains(std::string_view mountPoint, std::string_view path) {
    if (mountPoint.empty() || path.size() < mountPoint.size()) return false;
    if (path.compare(0, mountPoint.size(), mountPoint) != 0) return false;
    return path.size() == mountPoint.size() || mountPoint.back() == '/' || path[mountPoint.size()] == '/';
}

// Follows symbolic links to an absolute path; empty when the path does not exist or cannot be
// resolved. realpath() allocates the result, so it is freed here.
std::string resolved(const std::string& path) {
    char* r = ::realpath(path.c_str(), nullptr);
    if (!r) return {};
    std::string out = r;
    std::free(r);
    return out;
}

}  // namespace

std::vector<MountInfoLine> parseMountInfo(std::string_view text) {
    std::vector<MountInfoLine> out;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // The last line may lack a line break. Without this test npos + 1 would wrap to 0 and the
        // same text would be parsed for ever.
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        // Fields are split before they are unescaped; the other way round, a blank inside a mount
        // point would cut it in two.
        auto f = splitBlanks(line);
        // id parent major:minor root mount-point options [optional fields …] - type source super-options
        if (f.size() < 7) continue;
        MountInfoLine m;
        auto colon = f[2].find(':');
        if (colon == std::string_view::npos) continue;
        m.major =
            static_cast<unsigned>(std::strtoul(std::string(f[2].substr(0, colon)).c_str(), nullptr, 10));
        m.minor =
            static_cast<unsigned>(std::strtoul(std::string(f[2].substr(colon + 1)).c_str(), nullptr, 10));
        m.mountId = static_cast<int>(std::strtol(std::string(f[0]).c_str(), nullptr, 10));
        m.mountPoint = unescapeOctal(f[4]);
        // The number of optional fields varies, so type and source are found from the "-". In "31
        // 1 8:2 / /home rw shared:5 - ext4 /dev/sda2 rw" the dash is field 7, the type field 8 and
        // the source field 9. Without a dash both stay empty.
        size_t dash = 6;
        while (dash < f.size() && f[dash] != "-") ++dash;
        if (dash + 1 < f.size()) m.fsType = unescapeOctal(f[dash + 1]);
        if (dash + 2 < f.size()) m.source = unescapeOctal(f[dash + 2]);
        if (m.mountPoint.empty() || m.mountPoint[0] != '/') continue;
        out.push_back(std::move(m));
    }
    return out;
}

VolumeList queryVolumes() {
    std::ifstream in("/proc/self/mountinfo", std::ios::binary);
    if (!in) return {};
    std::stringstream buf;
    buf << in.rdbuf();
    std::vector<MountInfoLine> mounts = parseMountInfo(buf.str());

    // UUIDs by device number and by resolved device path.
    std::map<dev_t, std::string> byDevice;
    // The second map serves file systems such as btrfs, whose mounts show a device number that is
    // not the one of the block device.
    std::map<std::string, std::string> byPath;
    std::error_code ec;
    // A missing by-uuid folder sets ec and skips the loop; the mounts are still listed, with the
    // null id.
    for (auto it = std::filesystem::directory_iterator("/dev/disk/by-uuid", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::string link = it->path().string();
        std::string uuid = it->path().filename().string();
        struct stat st;
        if (::stat(link.c_str(), &st) == 0 && S_ISBLK(st.st_mode)) byDevice.emplace(st.st_rdev, uuid);
        std::string target = resolved(link);
        if (!target.empty()) byPath.emplace(target, uuid);
    }

    VolumeList volumes;
    for (const auto& m : mounts) {
        std::string uuid;
        if (auto d = byDevice.find(makedev(m.major, m.minor)); d != byDevice.end()) uuid = d->second;
        // Only a source that is a path can name a device; "tmpfs" or "server:/share" is not looked
        // up. It is resolved first because byPath is keyed by link targets, and a source like
        // /dev/mapper/x may itself be a link.
        if (uuid.empty() && !m.source.empty() && m.source[0] == '/') {
            if (auto p = byPath.find(resolved(m.source)); p != byPath.end()) uuid = p->second;
        }
        if (uuid.empty()) uuid = std::string(kNullVolume);
        // A later mount on the same point hides the earlier one.
        Volume volume{m.mountPoint, uuid, m.source, m.fsType, m.mountId};
        bool replaced = false;
        // Overwriting in place keeps one entry per mount point, which the lookups by mount point
        // rely on.
        for (auto& v : volumes) {
            if (v.mountPoint == m.mountPoint) {
                v = volume;
                replaced = true;
            }
        }
        if (!replaced) volumes.push_back(std::move(volume));
    }
    return volumes;
}

VolumeList parseDiskUtilityInfo(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        // Either character ends a line, so "\r\n" gives an extra empty line, which matches no
        // label below.
        size_t nl = text.find_first_of("\r\n");
        lines.push_back(trimView(text.substr(0, nl)));
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    auto valueAfterColon = [](std::string_view line) {
        size_t c = line.find(':');
        return c == std::string_view::npos ? std::string_view() : trimView(line.substr(c + 1));
    };
    VolumeList out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("Mount Point", 0) != 0) continue;
        std::string_view mount = valueAfterColon(lines[i]);
        for (size_t j = i; j < lines.size(); ++j) {
            if (lines[j].rfind("Volume UUID", 0) == 0) {
                // Only the first two members are known from this listing; source and type stay
                // empty and mountId stays -1.
                out.push_back({std::string(mount), std::string(valueAfterColon(lines[j]))});
                break;
            }
        }
    }
    return out;
}

std::string mountPointOf(std::string_view line, const VolumeList& volumes) {
    // A folder under "/Volumes/" names its volume in its path, mounted or not: an unplugged one
    // must not borrow the identity of the volume that holds "/".
    constexpr std::string_view kVolumesFolder = "/Volumes/";
    if (line.substr(0, kVolumesFolder.size()) == kVolumesFolder)
        return std::string(line.substr(0, line.find('/', kVolumesFolder.size())));
    const Volume* best = nullptr;
    for (const auto& v : volumes) {
        // Longest match wins: with "/" and "/home" in the list, "/home/ana" gives "/home". The
        // strict comparison keeps the first of two equally long ones.
        if (contains(v.mountPoint, line) && (!best || v.mountPoint.size() > best->mountPoint.size()))
            best = &v;
    }
    if (best) return best->mountPoint;
    return !line.empty() && line[0] == '/' ? "/" : std::string(kNullVolume);
}

std::string composeDiskId(const std::vector<std::string>& includeLines, const VolumeList& volumes) {
    std::string id;
    for (const auto& raw : includeLines) {
        std::string_view line = trimView(raw);
        if (line.empty()) continue;
        std::string mount = mountPointOf(line, volumes);
        const Volume* found = nullptr;
        for (const auto& v : volumes) {
            // ASCII case is ignored here, although contains() minds it: a line typed as
            // "/Volumes/usb/x" still finds a volume mounted at "/Volumes/USB".
            if (equalsIgnoringAsciiCase(v.mountPoint, mount)) {
                found = &v;
                break;
            }
        }
        // kNullVolume carries its own angle brackets, so it is added bare. Lines on a volume "U1",
        // then a blank line, then a relative path give "<U1><null>".
        if (!found || found->uuid == kNullVolume)
            id += kNullVolume;
        else
            id += "<" + found->uuid + ">";
    }
    return std::string(trimView(id));
}

}  // namespace tolvik
