/*
 * Fills a databases folder with leftovers of several kinds and checks what checkDatabasesFolder
 * reports, what it clears away and what it must leave alone. Each test writes a catalogue first,
 * because ownership is judged by the names found there, and then adds files by hand. The second
 * argument of the check decides between looking and acting. A look after an acting run has to come
 * back empty, which shows that nothing reported was left behind.
 */
#include "index/folder_check.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/job_folder.h"
#include "core/semaphore.h"
#include "store/catalogue.h"
#include "support/archive_fixtures.h"

namespace tolvik {
namespace {

using namespace tolvik::test;

TEST(FolderCheck, FindsAndRemovesWhatDeadRunsLeftButNothingOwned) {
    TempDir home;
    TolvikState state{home.path()};
    addDatabase(state, sampleEntry("alpha", "aaaaaaaaaaaaa"));
    ASSERT_TRUE(WriteDataBases(state));
    // The path ends in a slash, so file names are simply appended to it.
    const std::string db = state.vPathDB;
    writeFile(db + "aaaaaaaaaaaaa.dbt.Xy12Zq", "half");
    writeFile(db + "Databases.ini.Ab34Cd", "half");
    writeFile(db + "zzzzzzzzzzzzz.dbt", "nobody's");
    writeFile(db + "semaphore", "\n");
    makeDirs(state.vPathTmp + "import-AbCdEf");
    // This kept copy and the history file below are in the folder but missing from the expected
    // list: they must be passed over, although they lie among real leftovers.
    writeFile(db + "Databases.ini.damaged-20260101-000000", "kept");
    writeFile(db + "aaaaaaaaaaaaa.dbh", "its history");
    writeFile(db + "aaaaaaaaaaaaa.dbh.Pq56Rs", "half");
    writeFile(db + "zzzzzzzzzzzzz.dbv", "nobody's");

    auto kinds = [](const FolderCheck& c) {
        std::vector<std::pair<std::string, StrayKind>> out;
        // The search for the slash starts one character before the last, so a folder's closing
        // slash is skipped and "import-AbCdEf/" keeps its name instead of becoming empty.
        for (const auto& f : c.found)
            out.emplace_back(f.path.substr(f.path.rfind('/', f.path.size() - 2) + 1), f.kind);
        std::sort(out.begin(), out.end());
        return out;
    };
    // In byte order, as the lambda sorts: capitals come before small letters, so Databases.ini
    // stands first.
    const std::vector<std::pair<std::string, StrayKind>> expected = {
        {"Databases.ini.Ab34Cd", StrayKind::StaleTemporary},
        {"aaaaaaaaaaaaa.dbh.Pq56Rs", StrayKind::StaleTemporary},
        {"aaaaaaaaaaaaa.dbt.Xy12Zq", StrayKind::StaleTemporary},
        {"import-AbCdEf/", StrayKind::DeadJobFolder},
        {"semaphore", StrayKind::StaleSemaphore},
        {"zzzzzzzzzzzzz.dbt", StrayKind::Unowned},
        {"zzzzzzzzzzzzz.dbv", StrayKind::Unowned},
    };
    FolderCheck look = checkDatabasesFolder(state, false);
    EXPECT_EQ(kinds(look), expected);
    EXPECT_TRUE(exists(db + "semaphore")) << "looking removes nothing";

    FolderCheck fix = checkDatabasesFolder(state, true);
    // An unowned file counts as removed too, although it is moved aside and not deleted.
    for (const auto& f : fix.found) EXPECT_TRUE(f.removed) << f.path;
    EXPECT_TRUE(checkDatabasesFolder(state, false).found.empty());
    for (const char* owned : {"aaaaaaaaaaaaa.dbt", "aaaaaaaaaaaaa.prt", "aaaaaaaaaaaaa.dbh", "Databases.ini",
                              "Databases.ini.damaged-20260101-000000"})
        EXPECT_TRUE(exists(db + owned)) << owned;
}

// A catalogue that lost a line of a middle block, and a kept damaged copy, still name their databases'
// files: a fix never touches them, and moves a file nobody names into lost+found instead of deleting it.
TEST(FolderCheck, FixKeepsWhatAnyCatalogueNamesAndMovesTheRestAside) {
    TempDir home;
    TolvikState state{home.path()};
    addDatabase(state, sampleEntry("alpha", "aaaaaaaaaaaaa"));
    addDatabase(state, sampleEntry("bravo", "bbbbbbbbbbbbb"));
    addDatabase(state, sampleEntry("charlie", "ccccccccccccc"));
    ASSERT_TRUE(WriteDataBases(state));
    const std::string db = state.vPathDB;
    // Bravo's count line is lost: its block is left out of the load, but the file still names it.
    std::string text = readFile(db + "Databases.ini");
    const size_t bravo = text.find("bravo");
    // Searched from bravo's position on, so that alpha's line of the same name, which stands
    // earlier, is not the one taken out.
    const size_t items = text.find("     TotalItems:", bravo);
    // The length runs up to and including the line's LF, so no blank line stays behind to end the
    // block early.
    text.erase(items, text.find('\n', items) + 1 - items);
    writeFile(db + "Databases.ini", text);
    // The database named here is in no other catalogue, so this copy alone protects the two files
    // with the d names.
    writeFile(db + "Databases.ini.damaged-20260101-000000",
              ";Databases - NOT EDIT - v.2020\nNumberDatabases:1\n\n       RealName:ddddddddddddd\n\n");
    for (const char* f : {"ddddddddddddd.dbt", "ddddddddddddd.prt", "zzzzzzzzzzzzz.dbt"})
        writeFile(db + f, "x");
    makeDirs(db + "lost+found");
    // The name is already taken in lost+found, so the file moved there must get another one and
    // must not overwrite the earlier file.
    writeFile(db + "lost+found/zzzzzzzzzzzzz.dbt", "an earlier one");

    FolderCheck fix = checkDatabasesFolder(state, true);
    // Exactly one stray: the files of bravo and those named by the damaged copy are not even
    // reported.
    ASSERT_EQ(fix.found.size(), 1u);
    EXPECT_EQ(fix.found[0].kind, StrayKind::Unowned);
    EXPECT_TRUE(fix.found[0].removed);
    // The second file of a name gets "-2" at its end, and the contents below prove which of the
    // two is which.
    EXPECT_EQ(fix.found[0].movedTo, db + "lost+found/zzzzzzzzzzzzz.dbt-2");
    EXPECT_EQ(readFile(db + "lost+found/zzzzzzzzzzzzz.dbt-2"), "x");
    EXPECT_EQ(readFile(db + "lost+found/zzzzzzzzzzzzz.dbt"), "an earlier one");
    for (const char* kept : {"aaaaaaaaaaaaa.dbt", "bbbbbbbbbbbbb.dbt", "bbbbbbbbbbbbb.prt",
                             "ccccccccccccc.prt", "ddddddddddddd.dbt", "ddddddddddddd.prt"})
        EXPECT_TRUE(exists(db + kept)) << kept;
    EXPECT_TRUE(checkDatabasesFolder(state, false).found.empty()) << "lost+found is not stray itself";
}

// While a live run holds the semaphore, neither it nor the temporaries it may be writing are touched.
TEST(FolderCheck, ALiveRunsFilesAreLeftAlone) {
    TempDir home;
    TolvikState state{home.path()};
    addDatabase(state, sampleEntry("alpha", "aaaaaaaaaaaaa"));
    ASSERT_TRUE(WriteDataBases(state));
    IndexSemaphore run;
    std::string why;
    // Held until `run` goes out of scope at the end of the test, so the check meets a live owner
    // and not a leftover semaphore.
    ASSERT_EQ(run.acquire(state.semaphorePath(), why), IndexSemaphore::Outcome::Held);
    writeFile(state.vPathDB + "aaaaaaaaaaaaa.dbt.Xy12Zq", "being written");
    JobFolder job;
    // The job folder is in use as well: `job` is alive during the check, unlike the import folder
    // of the first test, which was made by hand and has no owner.
    ASSERT_TRUE(job.create(state.vPathTmp, "export"));
    // Asked to act, not just to look, so anything wrongly taken for a leftover would really be
    // gone in the checks below.
    FolderCheck fix = checkDatabasesFolder(state, true);
    EXPECT_TRUE(fix.indexRunActive);
    EXPECT_TRUE(fix.found.empty());
    EXPECT_TRUE(exists(state.semaphorePath()));
    EXPECT_TRUE(exists(state.vPathDB + "aaaaaaaaaaaaa.dbt.Xy12Zq"));
    EXPECT_TRUE(exists(job.path()));
}

}  // namespace
}  // namespace tolvik
