/*
 * Works out how many more bytes the process can take under three limits: the system's available
 * memory, the cgroups it belongs to and its address-space limit. memoryRoomNow() reads the /proc
 * and cgroup files, hands their texts to the parsing functions, and combines the results with
 * tighter(). Throughout, -1 means that no limit is known and drops out of the comparison, while 0
 * is a real answer meaning no room is left.
 */
#include "core/memory_room.h"

#include <sys/resource.h>

#include <algorithm>
#include <charconv>

#include "core/line_file.h"
#include "core/text.h"

namespace tolvik {

namespace {

// A whole number without sign, all of the text (trimmed); -1 otherwise.
int64_t wholeNumber(std::string_view s) {
    s = trimView(s);
    int64_t v = -1;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The end pointer must reach the end of the text, so "12x" is refused; "max", an empty text
    // and an overflowing number fail through ec.
    if (ec != std::errc() || p != s.data() + s.size() || v < 0) return -1;
    return v;
}

// The value of the "KEY:   N kB" line of a /proc text, in bytes, or -1.
int64_t kilobytesLine(std::string_view text, std::string_view key) {
    for (std::string_view line : splitTextLines(text)) {
        // The length test comes first because the character after the key is read, and requiring a
        // colon there keeps a longer key with the same beginning from matching.
        if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ':')
            continue;
        std::string_view value = trimView(line.substr(key.size() + 1));
        if (value.size() > 3 && value.substr(value.size() - 3) == " kB")
            value = trimView(value.substr(0, value.size() - 3));
        const int64_t kb = wholeNumber(value);
        // The bound is tested before multiplying, so the product cannot overflow; 2048 kB gives
        // 2097152.
        return kb < 0 || kb > INT64_MAX / 1024 ? -1 : kb * 1024;
    }
    return -1;
}

std::string readText(const std::string& path) {
    std::string text;
    // Text read before a failure is dropped, so the parsers see an empty text and not a truncated
    // number.
    if (!readWholeFile(path, text)) text.clear();
    return text;
}

// The smaller of two limits, -1 standing for none.
int64_t tighter(int64_t a, int64_t b) {
    if (a < 0) return b;
    if (b < 0) return a;
    return std::min(a, b);
}

// Field k (0-based, blank separated) of a line.
std::string_view field(std::string_view line, size_t k) {
    size_t at = 0;
    for (size_t i = 0;; ++i) {
        at = line.find_first_not_of(' ', at);
        if (at == std::string_view::npos) return {};
        // The last field has no blank after it; the npos from find is cut to the line's length.
        const size_t end = std::min(line.find(' ', at), line.size());
        if (i == k) return line.substr(at, end - at);
        at = end;
    }
}

}  // namespace

int64_t MemoryRoom::smallest() const { return tighter(tighter(available, cgroup), address); }

bool fitsInHalfOf(int64_t bytes, const MemoryRoom& room) {
    if (bytes <= 0) return true;
    const int64_t least = room.smallest();
    // Halving the room avoids the overflow that doubling the bytes could cause. With 201 bytes of
    // room the half is 100, so 100 fits and 101 does not.
    return least < 0 || bytes <= least / 2;
}

int64_t memAvailableOf(std::string_view meminfo) { return kilobytesLine(meminfo, "MemAvailable"); }

int64_t mappedBytesOf(std::string_view status) { return kilobytesLine(status, "VmSize"); }

int64_t cgroupRoomOf(std::string_view limit, std::string_view usage) {
    // v1 writes "no limit" as the largest number rounded down to a page.
    constexpr int64_t kNoLimitFrom = INT64_MAX / 2;
    const int64_t most = wholeNumber(limit);
    if (most < 0 || most >= kNoLimitFrom) return -1;  // "max", or unreadable: no limit known
    // An unreadable usage is -1 and counts as 0, which leaves the whole limit as room.
    const int64_t used = std::max<int64_t>(0, wholeNumber(usage));
    // Usage can exceed a limit; the difference is held at 0 because a negative result would read
    // as "no limit".
    return std::max<int64_t>(0, most - used);
}

std::vector<CgroupFolder> cgroupFoldersOf(std::string_view procCgroup, std::string_view mountinfo) {
    // /proc/self/cgroup: "0::/PATH" (v2) or "N:memory,...:/PATH" (v1).
    std::string v2Path, v1Path;
    bool haveV2 = false, haveV1 = false;
    for (std::string_view line : splitTextLines(procCgroup)) {
        const size_t a = line.find(':');
        // Only the first two colons split the line, so a path may contain colons itself:
        // "5:cpu,memory:/a:b" gives "cpu,memory" and "/a:b".
        const size_t b = a == std::string_view::npos ? a : line.find(':', a + 1);
        if (b == std::string_view::npos) continue;
        const std::string_view controllers = line.substr(a + 1, b - a - 1);
        const std::string_view path = line.substr(b + 1);
        if (line.substr(0, a) == "0" && controllers.empty()) {
            v2Path = path;
            haveV2 = true;
        }
        // Compares whole names of the comma-separated list. The clamped comma position puts the
        // next start past the end after the last name, which ends the loop.
        for (size_t at = 0; at <= controllers.size();) {
            const size_t comma = std::min(controllers.find(',', at), controllers.size());
            if (controllers.substr(at, comma - at) == "memory") {
                v1Path = path;
                haveV1 = true;
            }
            at = comma + 1;
        }
    }
    std::vector<CgroupFolder> out;
    // mountinfo: "ID PARENT MAJ:MIN ROOT MOUNTPOINT OPTIONS [TAGS] - FSTYPE SOURCE SUPEROPTIONS".
    for (std::string_view line : splitTextLines(mountinfo)) {
        // The number of tags varies, so the file system type can only be located from the
        // separator, not by counting fields from the start.
        const size_t dash = line.find(" - ");
        if (dash == std::string_view::npos) continue;
        const std::string_view tail = line.substr(dash + 3);
        const std::string_view type = field(tail, 0);
        const bool v2 = type == "cgroup2";
        if (!(v2 && haveV2) && !(type == "cgroup" && haveV1)) continue;
        if (!v2) {
            // The added commas let "memory" match at either end of the options, yet only as a
            // whole word.
            const std::string superOptions = "," + std::string(field(tail, 2)) + ",";
            if (superOptions.find(",memory,") == std::string::npos) continue;
        }
        const std::string_view root = field(line, 3);
        const std::string_view mountPoint = field(line, 4);
        std::string_view path = v2 ? v2Path : v1Path;
        // The process's cgroup as seen below this mount's root.
        if (root != "/") {
            // The root must end at a path boundary: root "/a" turns "/a/b" into "/b" but does not
            // match "/ab".
            if (path.substr(0, root.size()) != root ||
                (path.size() > root.size() && path[root.size()] != '/'))
                continue;
            path.remove_prefix(root.size());
        }
        std::string rel(path);
        while (!rel.empty() && rel.back() == '/') rel.pop_back();
        // Limits of parent groups bind as well, so each level up to the mount point is listed:
        // "/a/b" gives "/a/b", "/a" and the mount point itself.
        for (;;) {
            out.push_back({std::string(mountPoint) + rel, v2});
            if (rel.empty()) break;
            rel.erase(rel.rfind('/'));
        }
    }
    return out;
}

MemoryRoom memoryRoomNow() {
    MemoryRoom room;
    room.available = memAvailableOf(readText("/proc/meminfo"));
    for (const CgroupFolder& f :
         cgroupFoldersOf(readText("/proc/self/cgroup"), readText("/proc/self/mountinfo"))) {
        // Room is computed per level before comparing, since each has its own limit and usage: a
        // parent with 8 GB and 7 used leaves less than a child with 4 GB and 1 used.
        const int64_t r =
            f.v2 ? cgroupRoomOf(readText(f.path + "/memory.max"), readText(f.path + "/memory.current"))
                 : cgroupRoomOf(readText(f.path + "/memory.limit_in_bytes"),
                                readText(f.path + "/memory.usage_in_bytes"));
        room.cgroup = tighter(room.cgroup, r);
    }
    room.address = addressRoomNow();
    return room;
}

int64_t addressRoomNow() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return -1;
    // RLIMIT_AS bounds mapped address space, not resident memory, so the mapped size is what
    // counts against it.
    const int64_t mapped = std::max<int64_t>(0, mappedBytesOf(readText("/proc/self/status")));
    // The limit is unsigned, and a value above INT64_MAX would turn negative in the conversion.
    const int64_t most = limit.rlim_cur > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(limit.rlim_cur);
    return std::max<int64_t>(0, most - mapped);
}

}  // namespace tolvik
