/*
 * Checks that folders paired with the identity of their volume survive a write and a read, that
 * damaged text gives no record at all, and when two identities count as one volume. The round trip
 * goes through a real file in a temporary folder, while the damaged texts go straight to the
 * parser.
 */
#include "core/volume_record.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tolvik {
namespace {

TEST(VolumeRecord, WrittenAndReadBackByteForByte) {
    // A TAB, a backslash and a line break stand inside values here, and the last entry has four
    // empty fields: neither may shift the fields of a line.
    const VolumeRecord record = {
        {"/media/ana/USB", {"1c2b-77aa", "/dev/sdb1", "vfat", "/media/ana/USB"}},
        {"/mnt/share/a\tb\\c", {"", "server:/export\nx", "nfs4", "/mnt/share"}},  // escapes
        {"/tmp/x", {"", "", "", ""}},
    };
    test::TempDir dir;
    const std::string path = volumeRecordPath(dir.path(), "abcdefghijklm");
    EXPECT_EQ(path, dir / "abcdefghijklm.dbv");
    ASSERT_TRUE(writeVolumeRecord(path, record));
    EXPECT_EQ(readVolumeRecord(path), record);
    EXPECT_EQ(*recordedVolume(record, "/tmp/x"), record[2].volume);
    EXPECT_EQ(recordedVolume(record, "/tmp/x/"), nullptr);  // folders compare byte for byte
    // A missing file reads as an empty record, so the result alone does not tell it from a record
    // without folders.
    EXPECT_TRUE(readVolumeRecord(dir / "missing.dbv").empty());
}

TEST(VolumeRecord, ADamagedFileIsNoRecord) {
    // The lines after a good header each break one rule of the five-field form: folder, UUID,
    // source, type, mount point.
    const std::string header = "Tolvik volumes 1\n";
    for (const std::string& text : {
             std::string(), std::string("garbage\n"),
             header + "/a\tu\ts\tt\n",        // four fields
             header + "/a\tu\ts\tt\tm\tx\n",  // six
             header + "/a\tu\ts\tt\tm",       // cut short
             header + "/a\tu\\q\ts\tt\tm\n",  // an unknown escape
             header + "\tu\ts\tt\tm\n",       // no folder
         }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseVolumeRecord(text).has_value());
    }
    // The header alone is a valid record with no entries, unlike the damaged texts, which give no
    // value.
    EXPECT_EQ(parseVolumeRecord(header)->size(), 0u);
}

TEST(VolumeRecord, SameVolumeByUuidElseBySourceTypeAndMountPoint) {
    // The first case meets this UUID in lower case, on another device and mount point, and still
    // matches: letter case and the other fields do not count.
    const VolumeIdentity disk{"1C2B-77AA", "/dev/sdb1", "vfat", "/media/USB"};
    const VolumeIdentity share{"", "server:/x", "nfs4", "/mnt/x"};
    struct Case {
        const char* what;
        VolumeIdentity recorded, now;
        bool same;
    } cases[] = {
        {"same UUID elsewhere", disk, {"1c2b-77aa", "/dev/sdc1", "vfat", "/media/USB1"}, true},
        {"another UUID", disk, {"0000-1111", "/dev/sdb1", "vfat", "/media/USB"}, false},
        {"no UUID now", disk, {"", "/dev/sdb1", "vfat", "/media/USB"}, false},
        {"same share", share, share, true},
        {"another source", share, {"", "server:/y", "nfs4", "/mnt/x"}, false},
        {"another type", share, {"", "server:/x", "nfs", "/mnt/x"}, false},
        {"another mount point", share, {"", "server:/x", "nfs4", "/mnt/y"}, false},
        {"a volume with a UUID for one without", share, {"ABCD", "server:/x", "nfs4", "/mnt/x"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Source, type and mount point decide only when both UUIDs are empty. A UUID on one side
        // alone is a mismatch, even if the other three fields agree.
        EXPECT_EQ(sameVolume(c.recorded, c.now), c.same);
    }
}

}  // namespace
}  // namespace tolvik
