#include "core/connected.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tolvik {
namespace {

using test::TempDir;

DatabaseEntry entryOf(const std::vector<std::string>& folders, std::string diskId) {
    DatabaseEntry e;
    for (const auto& f : folders) e.Include += f + std::string(kFieldSeparator);
    e.DiskId = std::move(diskId);
    return e;
}

TEST(DiskIdGroups, SplitsAngleBracketGroups) {
    struct Case {
        const char* diskId;
        std::vector<std::string> want;
    } cases[] = {
        {"<A-1><null>", {"<A-1>", "<null>"}},
        {"  <A-1>  ", {"<A-1>"}},
        {"<0000-0000>", {"<0000-0000>"}},
        {"", {}},
        {"<A-1", {}},        // unclosed
        {"<A>junk<B>", {}},  // text between groups
        {"A-1", {}},         // no brackets
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.diskId);
        EXPECT_EQ(diskIdGroups(c.diskId), c.want);
    }
}

TEST(Connection, EveryFolderThereAndOnItsRecordedVolume) {
    TempDir disk, other;
    test::makeDirs(disk / "photos");
    const std::string photos = disk / "photos";
    const std::string gone = disk / "gone";
    const std::string otherFolder = other.path().substr(0, other.path().size() - 1);
    // The disk is mounted on its folder with UUID "DISK-1"; everything else lies on "/".
    const std::string mount = disk.path().substr(0, disk.path().size() - 1);
    const VolumeList volumes = {{"/", "ROOT-UUID"}, {mount, "DISK-1"}};
    struct Case {
        const char* what;
        std::vector<std::string> folders;
        std::string diskId;
        bool connected;
        std::string folder;  // reported when not connected
    } cases[] = {
        {"recorded UUID is the folder's volume now", {photos}, "<DISK-1>", true, ""},
        {"UUIDs compare without letter case", {photos}, "<disk-1>", true, ""},
        {"no UUID recorded: the folder being there is enough",
         {photos, otherFolder},
         "<null><null>",
         true,
         ""},
        {"the folder lies on another volume now", {photos}, "<OTHER-UUID>", false, photos},
        {"second folder on another volume", {photos, otherFolder}, "<DISK-1><DISK-1>", false, otherFolder},
        {"a missing folder, whatever is recorded", {photos, gone}, "<DISK-1><null>", false, gone},
        {"missing first folder is the one named", {gone, photos}, "<null><DISK-1>", false, gone},
        {"groups that cannot be paired: folders only", {photos, otherFolder}, "<OTHER-UUID>", true, ""},
        {"an old import's placeholder names no volume", {photos}, "<0000-0000>", true, ""},
        {"an empty DiskId", {photos}, "", true, ""},
        {"a damaged DiskId", {photos}, "<OTHER", true, ""},
        {"a trailing slash is the same folder", {photos + "/"}, "<DISK-1>", true, ""},
        {"no include folder", {}, "", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Connection got = connectionOf(entryOf(c.folders, c.diskId), volumes);
        EXPECT_EQ(got.connected, c.connected);
        EXPECT_EQ(got.folder, c.folder);
    }
    // A volume without a UUID now does not answer for a recorded one.
    EXPECT_FALSE(
        connectionOf(entryOf({photos}, "<DISK-1>"), {{"/", "ROOT-UUID"}, {mount, "<null>"}}).connected);
    // Nor does a list that lacks the folder's volume: the folder then lies on "/".
    EXPECT_FALSE(connectionOf(entryOf({photos}, "<DISK-1>"), {{"/", "ROOT-UUID"}}).connected);
    EXPECT_TRUE(connectionOf(entryOf({photos}, "<ROOT-UUID>"), {{"/", "ROOT-UUID"}}).connected);
}

// The volume recorded beside the database decides for the folders it names, before the DiskId: by UUID where
// it had one, else by mount source, type and mount point (tmpfs, network shares, FUSE).
TEST(Connection, AFolderMustLieOnTheVolumeRecordedForIt) {
    TempDir disk;
    test::makeDirs(disk / "photos");
    const std::string photos = disk / "photos";
    const std::string mount = disk.path().substr(0, disk.path().size() - 1);
    const Volume root{"/", "ROOT-UUID", "/dev/sda1", "ext4"};
    const Volume usb{mount, "<null>", "usb-share", "tmpfs"};
    const VolumeIdentity usbId{"", "usb-share", "tmpfs", mount};
    const VolumeIdentity diskId{"DISK-1", "/dev/sdb1", "ext4", mount};
    struct Case {
        const char* what;
        VolumeList volumes;
        VolumeRecord record;
        std::string diskId;
        bool connected;
    } cases[] = {
        {"no UUID: the same source, type and mount point", {root, usb}, {{photos, usbId}}, "<null>", true},
        {"unmounted, its mount point folder left behind", {root}, {{photos, usbId}}, "<null>", false},
        {"another share mounted there",
         {root, {mount, "<null>", "other-share", "tmpfs"}},
         {{photos, usbId}},
         "<null>",
         false},
        {"another type mounted there",
         {root, {mount, "<null>", "usb-share", "nfs4"}},
         {{photos, usbId}},
         "<null>",
         false},
        {"a UUID decides, wherever it is mounted from",
         {root, {mount, "disk-1", "/dev/sdc1", "ext4"}},
         {{photos, diskId}},
         "<null>",
         true},
        {"a volume without a UUID for a recorded one", {root, usb}, {{photos, diskId}}, "<DISK-1>", false},
        {"the record names another folder: the DiskId decides",
         {root},
         {{photos + "x", usbId}},
         "<null>",
         true},
        {"the record comes before the DiskId", {root}, {{photos, usbId}}, "<ROOT-UUID>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Connection got = connectionOf(entryOf({photos}, c.diskId), c.volumes, c.record);
        EXPECT_EQ(got.connected, c.connected);
        EXPECT_EQ(got.folder, c.connected ? "" : photos);
    }
}

TEST(Connection, OneAnswerPerRowFromThisMachinesMountTable) {
    TempDir here;
    test::makeDirs(here / "a");
    // The DiskId this machine gives the folder now, so the answer follows from the folder alone.
    const VolumeList volumes = queryVolumes();
    const std::string folder = here / "a";
    std::vector<IndexRow> rows = {
        {true, entryOf({folder}, composeDiskId({folder}, volumes))},
        {false, entryOf({here / "b"}, "<null>")},
        {false, entryOf({folder}, composeDiskId({folder}, volumes))},
    };
    std::vector<Connection> got = connectionOfDatabases(rows);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_TRUE(got[0].connected);
    EXPECT_FALSE(got[1].connected);
    EXPECT_EQ(got[1].folder, here / "b");
    EXPECT_TRUE(got[2].connected);
    EXPECT_TRUE(connectionOfDatabases({}).empty());
}

TEST(ConnectionTracker, ReportsOnlyChangesOfDatabasesSeenBefore) {
    auto rowsOf = [](std::vector<std::string> names) {
        std::vector<IndexRow> rows;
        for (auto& n : names) rows.push_back({false, entryOf({}, "")}), rows.back().entry.RealName = n;
        return rows;
    };
    auto answers = [](std::string flags) {
        std::vector<Connection> out;
        for (char c : flags) out.push_back({c == 'y', ""});
        return out;
    };
    struct Look {
        std::vector<std::string> names;
        const char* connected;  // 'y' or 'n' per row
        std::vector<int> changedRows;
    } looks[] = {
        {{"a", "b"}, "yn", {}},         // the first look only records
        {{"a", "b"}, "yn", {}},         // nothing changed
        {{"a", "b"}, "ny", {0, 1}},     // both changed
        {{"c", "b", "a"}, "yyy", {2}},  // rows moved and a new one: found by name; c only recorded
        {{"b"}, "n", {0}},              // a and c forgotten
        {{"a", "b"}, "nn", {}},         // a is new again: recorded, not a change
        {{"a", "b"}, "yy", {0, 1}},
    };
    ConnectionTracker tracker;
    int k = 0;
    for (const auto& look : looks) {
        SCOPED_TRACE("look " + std::to_string(k++));
        EXPECT_EQ(tracker.update(rowsOf(look.names), answers(look.connected)), look.changedRows);
    }
}

}  // namespace
}  // namespace tolvik
