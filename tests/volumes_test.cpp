/*
 * Feeds fixed listings to the two parsers and hand-made volume lists to the lookups, which turn a
 * folder into its mount point and a set of folders into one identity string. Those tests give the
 * same result on any machine. Only the last one asks the system it runs on, so it checks just what
 * holds there: a root volume and no empty identity.
 */
#include "core/volumes.h"

#include <gtest/gtest.h>

namespace tolvik {
namespace {

TEST(DiskUtilityInfo, PairsEachMountPointWithTheNextVolumeUuid) {
    // A mount point is held until a "Volume UUID:" line completes the pair. The partition UUID
    // ending in FF must not be taken for it, and /Volumes/NoUuid, with no UUID after it, is left
    // out.
    const char* sample =
        "**********\n"
        "\n"
        "   Device Identifier:         disk1s1\n"
        "   Mount Point:               /\n"
        "   File System Personality:   APFS\n"
        "   Volume UUID:               11111111-AAAA-4000-8000-000000000001\n"
        "   Disk / Partition UUID:     11111111-AAAA-4000-8000-0000000000FF\n"
        "**********\n"
        "   Device Identifier:         disk2s1\n"
        "   Mount Point:               /Volumes/Photos Archive\n"
        "   Volume Name:               Photos Archive\n"
        "   Volume UUID:               22222222-BBBB-4000-8000-000000000002\n"
        "**********\n"
        "   Device Identifier:         disk3\n"
        "   Mount Point:               \n"
        "**********\n"
        "   Device Identifier:         disk4s2\n"
        "   Mount Point:               /Volumes/NoUuid\r\n";
    VolumeList v = parseDiskUtilityInfo(sample);
    // The mount point of disk3 is empty and takes no UUID of its own: it pairs with none after it.
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].mountPoint, "/");
    EXPECT_EQ(v[0].uuid, "11111111-AAAA-4000-8000-000000000001");
    EXPECT_EQ(v[1].mountPoint, "/Volumes/Photos Archive");
    EXPECT_EQ(v[1].uuid, "22222222-BBBB-4000-8000-000000000002");
    EXPECT_TRUE(parseDiskUtilityInfo("").empty());
}

TEST(MountInfo, ReadsMountPointsSourcesAndDevices) {
    const char* sample =
        "22 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw\n"
        "45 22 8:17 / /media/ana/My\\040Disk rw,nosuid shared:30 master:2 - vfat /dev/sdb1 rw,uid=1000\n"
        "46 22 0:45 / /tmp rw - tmpfs tmpfs rw\n"
        "garbage line\n";
    // The line that does not parse is dropped without losing the three good ones before it.
    auto m = parseMountInfo(sample);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].mountPoint, "/");
    EXPECT_EQ(m[0].source, "/dev/nvme0n1p2");
    // The third field is major:minor, so "259:2" splits into 259 and 2.
    EXPECT_EQ(m[0].major, 259u);
    EXPECT_EQ(m[0].minor, 2u);
    // The mount table writes a space as octal \040; left undecoded, the path would not match the
    // real folder.
    EXPECT_EQ(m[1].mountPoint, "/media/ana/My Disk");
    EXPECT_EQ(m[1].source, "/dev/sdb1");
    EXPECT_EQ(m[2].source, "tmpfs");
    // The file-system type follows the "-" whatever number of optional fields comes before it.
    EXPECT_EQ(m[0].fsType, "ext4");
    EXPECT_EQ(m[1].fsType, "vfat");
    EXPECT_EQ(m[2].fsType, "tmpfs");
    EXPECT_EQ(m[0].mountId, 22);
    EXPECT_EQ(m[1].mountId, 45);
}

TEST(MountPointOf, DeepestContainingMountPoint) {
    // Mount points nest here: a folder below "inner" lies in three of them, and the longest must
    // win whatever the list order.
    VolumeList v = {
        {"/", "ROOT"}, {"/media/ana/Disk", "DISK"}, {"/media/ana/Disk/inner", "INNER"}, {"/home", "HOME"}};
    struct Case {
        const char* line;
        const char* want;
    } cases[] = {
        {"/media/ana/Disk/Photos", "/media/ana/Disk"},
        {"/media/ana/Disk", "/media/ana/Disk"},
        {"/media/ana/Disk/", "/media/ana/Disk"},
        {"/media/ana/Disk/inner/x", "/media/ana/Disk/inner"},
        {"/media/ana/Disk2/x", "/"},
        {"/home/ana", "/home"},
        {"/homework", "/"},
        {"relative/path", "<null>"},
        // A "/Volumes/" folder names its volume whether or not the list holds it.
        {"/Volumes/Photos/Trips/2019", "/Volumes/Photos"},
        {"/Volumes/Photos", "/Volumes/Photos"},
        {"/Volumes/", "/Volumes/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A match must end at a whole path component: "/homework" begins with "/home" but belongs
        // to "/", as "/media/ana/Disk2/x" does.
        EXPECT_EQ(mountPointOf(c.line, v), c.want);
    }
    // An absolute path falls back to "/" even when the list is empty.
    EXPECT_EQ(mountPointOf("/anything", {}), "/");
}

TEST(ComposeDiskId, OneGroupPerIncludeLine) {
    VolumeList v = {{"/Volumes/Photos", "PHOTOS-UUID"}, {"/", "ROOT-UUID"}, {"/tmp", "<null>"}};
    // Groups follow the order of the include lines; "/Users/Shared" lies under no deeper mount
    // point, so it takes the UUID of "/".
    EXPECT_EQ(composeDiskId({"/Volumes/Photos/Trips", "/Users/Shared"}, v), "<PHOTOS-UUID><ROOT-UUID>");
    // Empty and blank lines add no group. "/tmp/x" takes the "<null>" stored for its volume,
    // without a second pair of brackets, and the relative path gives the other.
    EXPECT_EQ(composeDiskId({"/tmp/x", "", "  ", "rel"}, v), "<null><null>");
    // Both folders resolve to "/", but no entry supplies its UUID, so each still gets a "<null>"
    // group.
    EXPECT_EQ(composeDiskId({"/a", "/b"}, {}), "<null><null>");
    // An unplugged volume's folder is "<null>", not the root volume's identity.
    EXPECT_EQ(composeDiskId({"/Volumes/Gone/x", "/Volumes/photos/y"}, v), "<null><PHOTOS-UUID>");
    EXPECT_EQ(composeDiskId({}, v), "");
}

TEST(QueryVolumes, ListsTheRootOfThisMachine) {
    VolumeList v = queryVolumes();
    ASSERT_FALSE(v.empty());
    bool root = false;
    for (const auto& x : v) {
        // A volume without a UUID still needs some text here, such as the "<null>" used in the
        // list above.
        EXPECT_FALSE(x.uuid.empty());
        root = root || x.mountPoint == "/";
    }
    EXPECT_TRUE(root);
}

}  // namespace
}  // namespace tolvik
