// How much memory this process may still take: the smallest of the system's available memory, its
// cgroup's limit less its use, and its address-space limit less what it maps. -1 stands for "no limit".
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tolvik {

struct MemoryRoom {
    int64_t available = -1;  // MemAvailable of /proc/meminfo
    int64_t cgroup = -1;     // the tightest limit of the cgroup and its parents, less their use
    int64_t address = -1;    // RLIMIT_AS less the address space the process maps now

    // The smallest of the three; -1 when none is known.
    int64_t smallest() const;
};

// True when `bytes` fit in half of the room (nothing to fit always fits; no known limit: anything fits).
bool fitsInHalfOf(int64_t bytes, const MemoryRoom& room);

// The room now (reads /proc and the cgroup files; a few file reads).
MemoryRoom memoryRoomNow();
// Its address part alone: RLIMIT_AS less what the process maps now, -1 without a limit (one file read
// when there is one). Reserved pages count against that limit though they take no memory.
int64_t addressRoomNow();

// The readers of the texts behind it, for given texts.
// "MemAvailable:" of /proc/meminfo in bytes, or -1.
int64_t memAvailableOf(std::string_view meminfo);
// "VmSize:" of /proc/self/status in bytes, or -1.
int64_t mappedBytesOf(std::string_view status);
// A cgroup's limit (v2 memory.max, v1 memory.limit_in_bytes) less its use (memory.current,
// memory.usage_in_bytes); -1 for no limit ("max", or v1's page-rounded largest number), 0 when used up.
int64_t cgroupRoomOf(std::string_view limit, std::string_view usage);

// A folder of the cgroup tree that holds memory files: v2 (memory.max, memory.current) or v1
// (memory.limit_in_bytes, memory.usage_in_bytes).
struct CgroupFolder {
    std::string path;
    bool v2 = true;
};
// The folders of this process's memory cgroup and of its parents up to the mount point, deepest first,
// from the texts of /proc/self/cgroup and /proc/self/mountinfo.
std::vector<CgroupFolder> cgroupFoldersOf(std::string_view procCgroup, std::string_view mountinfo);

}  // namespace tolvik
