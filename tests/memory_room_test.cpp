#include "core/memory_room.h"

#include <gtest/gtest.h>

#include <iterator>

namespace tolvik {
namespace {

constexpr int64_t MB = int64_t(1) << 20;

// A load fits in half of the tightest of the three limits; a limit not known (-1) limits nothing.
TEST(MemoryRoom, ALoadFitsInHalfOfTheTightestLimit) {
    struct Case {
        const char* what;
        MemoryRoom room;
        int64_t bytes;
        bool fits;
    } cases[] = {
        {"no limit known", {}, int64_t(1) << 50, true},
        {"half of the available memory", {1000 * MB, -1, -1}, 500 * MB, true},
        {"more than half of it", {1000 * MB, -1, -1}, 500 * MB + 1, false},
        {"the cgroup is tighter", {8000 * MB, 600 * MB, -1}, 400 * MB, false},
        {"the address space is tighter", {8000 * MB, -1, 700 * MB}, 400 * MB, false},
        {"all three, the largest limit ignored", {900 * MB, 5000 * MB, 800 * MB}, 400 * MB, true},
        {"no room left", {0, -1, -1}, 1, false},
        {"nothing to load", {0, 0, 0}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fitsInHalfOf(c.bytes, c.room), c.fits);
    }
    EXPECT_EQ((MemoryRoom{900, 5000, 800}.smallest()), 800);
    EXPECT_EQ((MemoryRoom{-1, -1, 70}.smallest()), 70);
}

TEST(MemoryRoom, ReadsTheKernelsFigures) {
    const char* meminfo =
        "MemTotal:       24684168 kB\nMemFree:        22547560 kB\n"
        "MemAvailable:    23564388 kB\nBuffers:          123 kB\n";
    EXPECT_EQ(memAvailableOf(meminfo), int64_t(23564388) * 1024);
    EXPECT_EQ(memAvailableOf("MemTotal: 5 kB\n"), -1);
    EXPECT_EQ(memAvailableOf("MemAvailableX: 5 kB\nMemAvailable: x kB\n"), -1);
    EXPECT_EQ(mappedBytesOf("Name:\ttolvik\nVmPeak:\t  900 kB\nVmSize:\t  812 kB\n"), 812 * 1024);

    struct Case {
        const char* limit;
        const char* usage;
        int64_t room;
    } cases[] = {
        {"max\n", "123456\n", -1},                      // v2 without a limit
        {"9223372036854771712\n", "2964697088\n", -1},  // v1 without a limit
        {"629145600\n", "104857600\n", 500 * MB},
        {"104857600\n", "209715200\n", 0},  // over its limit (it reclaims): no room
        {"629145600\n", "", 600 * MB},      // the use not readable
        {"", "", -1},                       // no such file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.limit) + "/" + c.usage);
        EXPECT_EQ(cgroupRoomOf(c.limit, c.usage), c.room);
    }
}

// The process's cgroup and every parent up to the mount point, for both versions of the tree, and below a
// mount whose root is not the tree's own (a container's view).
TEST(MemoryRoom, FindsTheFoldersOfTheCgroupAndItsParents) {
    const std::string mountinfo =
        "32 23 0:29 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
        "33 32 0:30 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n"
        "36 32 0:33 /outer /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
        "42 32 0:39 / /sys/fs/cgroup/unified rw,relatime shared:5 - cgroup2 cgroup2 rw\n";
    const auto folders = cgroupFoldersOf("4:memory:/outer/app/7f\n1:cpu:/\n0::/user.slice/a\n", mountinfo);
    const std::vector<std::pair<std::string, bool>> want = {
        {"/sys/fs/cgroup/memory/app/7f", false},
        {"/sys/fs/cgroup/memory/app", false},
        {"/sys/fs/cgroup/memory", false},
        {"/sys/fs/cgroup/unified/user.slice/a", true},
        {"/sys/fs/cgroup/unified/user.slice", true},
        {"/sys/fs/cgroup/unified", true},
    };
    std::vector<std::pair<std::string, bool>> got;
    for (const CgroupFolder& f : folders) got.emplace_back(f.path, f.v2);
    EXPECT_EQ(got, want);
    // A cgroup outside the mount's root is not reachable there; no memory controller, no folder.
    EXPECT_TRUE(cgroupFoldersOf("4:memory:/elsewhere\n", mountinfo).empty());
    EXPECT_TRUE(cgroupFoldersOf("1:cpu:/a\n", mountinfo).empty());
}

}  // namespace
}  // namespace tolvik
