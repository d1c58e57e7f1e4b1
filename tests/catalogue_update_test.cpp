#include "store/catalogue_update.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/local_time.h"
#include "store/database_edit.h"
#include "support/child_process.h"
#include "support/test_support.h"

namespace tolvik {
namespace {

using test::TempDir;

// Two processes' views of one program folder.
struct TwoViews : ::testing::Test {
    TempDir home;
    TolvikState mine{home.path()};
    TolvikState theirs{home.path(), false};

    int add(TolvikState& s, const std::string& title, bool ticked = false) {
        DatabaseForm f = newDatabaseForm(nowLocalSeconds());
        f.title = title;
        f.includeText = "/data/" + title;
        int row = -1;
        EXPECT_TRUE(newDatabase(s, f, {}, nowLocalSeconds(), ticked, row).ok);
        return row;
    }
    std::vector<std::string> titlesOnDisk() {
        TolvikState fresh(home.path(), false);
        ReadDataBases(fresh);
        std::vector<std::string> out;
        for (const auto& r : fresh.indexList) out.push_back(r.entry.Name);
        return out;
    }
};

// Each change re-reads the file first, so what another process saved meanwhile survives (issue: new
// ‖ new lost a row; delete ‖ index brought a deleted row back).
TEST_F(TwoViews, ChangesOfOtherProcessesSurviveAndDeletedRowsStayGone) {
    add(mine, "A", true);
    add(mine, "B");
    ASSERT_TRUE(WriteDataBases(mine));
    ReadDataBases(theirs);

    // They add C and delete B; we, unaware, change A's count.
    int c = add(theirs, "C");
    (void)c;
    deleteDatabase(theirs, 1);
    ASSERT_TRUE(WriteDataBases(theirs));
    const std::string a = mine.indexList[0].entry.RealName;
    ASSERT_TRUE(updateCatalogue(mine, [&](TolvikState& s, CatalogueChange&) {
        s.indexList[static_cast<size_t>(findRowByRealName(s, a))].entry.Items = "42";
        return Status::success();
    }));
    EXPECT_EQ(titlesOnDisk(), (std::vector<std::string>{"A", "C"}));
    ASSERT_EQ(mine.indexList.size(), 2u);
    EXPECT_EQ(mine.indexList[0].entry.Items, "42");
    EXPECT_TRUE(mine.indexList[0].ticked) << "this process's ticks are kept";
    EXPECT_EQ(mine.indexList[1].entry.Name, "C");
}

TEST_F(TwoViews, RowsNotSavedYetAreKeptAndAFailedChangeWritesNothing) {
    add(mine, "A");
    ASSERT_TRUE(WriteDataBases(mine));
    const std::string before = test::readFile(mine.vPathDB + "Databases.ini");
    add(mine, "Unsaved");
    refreshFromCatalogue(mine);
    ASSERT_EQ(mine.indexList.size(), 2u);
    EXPECT_EQ(mine.indexList[1].entry.Name, "Unsaved");

    Status s = updateCatalogue(mine, [](TolvikState&, CatalogueChange&) { return Status::error("no"); });
    EXPECT_FALSE(s);
    EXPECT_EQ(test::readFile(mine.vPathDB + "Databases.ini"), before);
}

// A writer killed between creating its temporary and the rename leaves "Databases.ini.XXXXXX"; the next
// holder of the lock removes it (only such regular files: damaged copies and folders stay).
TEST_F(TwoViews, TemporariesOfAKilledWriterGoWithTheNextChange) {
    add(mine, "A");
    ASSERT_TRUE(WriteDataBases(mine));
    const std::string db = mine.vPathDB;
    test::writeFile(db + "Databases.ini.Ab12Cd", "half");
    test::writeFile(db + "Databases.ini.damaged-20261215", "kept");
    test::makeDirs(db + "Databases.ini.zz99zz");
    ASSERT_TRUE(updateCatalogue(mine, [](TolvikState&, CatalogueChange&) { return Status::success(); }));
    EXPECT_FALSE(test::exists(db + "Databases.ini.Ab12Cd"));
    EXPECT_TRUE(test::exists(db + "Databases.ini.damaged-20261215"));
    EXPECT_TRUE(test::exists(db + "Databases.ini.zz99zz"));
    EXPECT_EQ(titlesOnDisk(), (std::vector<std::string>{"A"}));
}

// Only regular files are read: a FIFO named Databases.ini is reported, not waited on for ever.
TEST_F(TwoViews, FifoCatalogueIsRefusedAtOnce) {
    ASSERT_EQ(::mkfifo((mine.vPathDB + "Databases.ini").c_str(), 0600), 0);
    int rc = test::runWithTimeLimit(
        [&] {
            CatalogueLoadReport r = ReadDataBases(theirs);
            return r.damaged() && theirs.indexList.empty() ? 0 : 1;
        },
        std::chrono::seconds(10));
    EXPECT_EQ(rc, 0) << "-1: reading the catalogue blocked";
}

}  // namespace
}  // namespace tolvik
