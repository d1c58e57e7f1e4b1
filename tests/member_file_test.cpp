// The side file of archive members: what is written is read back, a damaged block costs only its own
// archive, and a file that is not one is refused.
#include "members/member_file.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

using namespace tolvik;
using namespace tolvik::test;

namespace {

// Yields 4 records with 9 members in total, counts the tests below rely on. The values reach the
// edges of what a record can hold: a name with a byte that is not valid UTF-8, a size of 0, a
// negative time, and one record whose state and marks differ from the rest.
std::vector<ArchiveRecord> sampleRecords() {
    std::vector<ArchiveRecord> out;
    for (int i = 0; i < 3; ++i) {
        ArchiveRecord r;
        r.itemLine = 10 + i;
        r.path = "/data/set" + std::to_string(i) + "/photos.zip";
        r.size = 1000 + i;
        r.time = 1600000000 + i;
        r.state = i == 1 ? ArchiveState::Partly : ArchiveState::Listed;
        r.marks = i == 1 ? kMarkOverBudget : 0;
        r.members = {{"DCIM", 'f', 0, 5},
                     {"DCIM/img" + std::to_string(i) + ".jpg", 'a', 4096, 7},
                     {"name with\xff byte", 'a', 1, -3}};
        out.push_back(r);
    }
    // An archive without members still has to come back as a record of its own.
    out.push_back(ArchiveRecord{20, "/data/empty.zip", 22, 1, ArchiveState::Listed, 0, {}});
    return out;
}

// The writer is driven in its full order: open, one add per record, finish, publish. The checks
// are EXPECT because ASSERT returns without a value and so does not compile in a function
// returning a string.
std::string write(const TempDir& dir, const std::vector<ArchiveRecord>& records) {
    const std::string path = memberFilePath(dir.path(), "db");
    MemberFileWriter w;
    EXPECT_TRUE(w.open(path));
    for (const auto& r : records) w.add(r);
    EXPECT_TRUE(w.finish());
    EXPECT_TRUE(w.publish());
    return path;
}

std::vector<ArchiveRecord> readBack(const MemberFile& f) {
    std::vector<ArchiveRecord> out;
    for (const ArchiveView& v : f.archives()) {
        ArchiveRecord r{v.itemLine, std::string(v.path), v.size, v.time, v.state, v.marks, {}};
        v.forEachMember([&](const MemberView& m) {
            r.members.push_back({std::string(m.path), m.kind, m.size, m.time});
        });
        // The count stored with the archive must agree with the members actually visited.
        EXPECT_EQ(r.members.size(), v.count);
        out.push_back(std::move(r));
    }
    return out;
}

// Members are compared by position, so a changed order counts as a difference. The sizes are
// compared first, which keeps `b.members[i]` in range.
bool same(const ArchiveRecord& a, const ArchiveRecord& b) {
    if (a.itemLine != b.itemLine || a.path != b.path || a.size != b.size || a.time != b.time ||
        a.state != b.state || a.marks != b.marks || a.members.size() != b.members.size())
        return false;
    for (size_t i = 0; i < a.members.size(); ++i) {
        const Member &x = a.members[i], &y = b.members[i];
        if (x.path != y.path || x.kind != y.kind || x.size != y.size || x.time != y.time) return false;
    }
    return true;
}

}  // namespace

TEST(MemberFile, WrittenRecordsReadBack) {
    TempDir dir;
    const auto records = sampleRecords();
    MemberFile f;
    ASSERT_TRUE(f.open(write(dir, records)));
    const auto back = readBack(f);
    ASSERT_EQ(back.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) EXPECT_TRUE(same(back[i], records[i])) << i;
    EXPECT_EQ(f.damagedBlocks(), 0);
    // Three archives with 3 members each, and 0 from the empty one.
    EXPECT_EQ(f.members(), 9);
    // A folder that already ends in a slash gets no second one.
    EXPECT_EQ(memberFilePath("/db/", "abc"), "/db/abc.dbm");
}

TEST(MemberFile, DamageCostsOnlyItsBlock) {
    TempDir dir;
    const auto records = sampleRecords();
    const std::string path = write(dir, records);
    const std::string whole = readFile(path);
    // The second record's path serves as the anchor for the offsets below, so they depend on how
    // the writer lays out a block.
    const size_t second = whole.find("/data/set1/");
    ASSERT_NE(second, std::string::npos);
    struct Case {
        const char* label;
        std::function<std::string(std::string)> damage;
        std::vector<size_t> kept;  // records still read
    };
    const Case cases[] = {
        {"a byte of a member name",
         [&](std::string s) {
             s[second + 20] ^= 0x40;
             return s;
         },
         {0, 2, 3}},
        {"the length of a block",
         [&](std::string s) {
             s[second - 40] ^= 0x01;
             return s;
         },
         {0, 2, 3}},
        {"the tail cut",
         [&](std::string s) {
             // The last bytes belong to the last record, the empty archive, so records 0 to 2
             // survive.
             s.resize(s.size() - 5);
             return s;
         },
         {0, 1, 2}},
        {"garbage appended",
         [&](std::string s) { return s + "\x7fTVKBLK\nxxxxxxxxxxxxxxxxxxxxxxxx"; },
         {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts from the intact bytes, as `damage` takes its string by value; damage
        // does not add up from case to case.
        writeFile(path, c.damage(whole));
        MemberFile f;
        ASSERT_TRUE(f.open(path));
        const auto back = readBack(f);
        ASSERT_EQ(back.size(), c.kept.size());
        // `kept` maps what was read to what was written: with {0, 2, 3}, `back[1]` must equal
        // `records[2]`.
        for (size_t i = 0; i < c.kept.size(); ++i) EXPECT_TRUE(same(back[i], records[c.kept[i]])) << i;
        EXPECT_EQ(f.damagedBlocks(), 1);
    }
}

TEST(MemberFile, RefusesWhatIsNotOne) {
    TempDir dir;
    MemberFile f;
    EXPECT_FALSE(f.open(dir / "missing.dbm"));
    writeFile(dir / "text.dbm", "just some text that is long enough\n");
    EXPECT_FALSE(f.open(dir / "text.dbm"));
    // After a refused open the reader offers no archives.
    EXPECT_TRUE(f.archives().empty());
    makeDirs(dir / "folder.dbm");
    EXPECT_FALSE(f.open(dir / "folder.dbm"));
}
