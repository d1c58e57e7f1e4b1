/*
 * Runs the database export in a temporary home and reads the finished archive back. Each test
 * starts from three stored databases and hands copies of catalogue entries to exportDatabases
 * together with a target path and a recording sink, then compares the ZIP entries, the status, the
 * log and what is left on disk. Two tests leave the archive out and look at the catalogue text
 * alone. Beyond the content, the tests hold the export to its clean-up: the scratch folder must be
 * gone after a failure as well as after a success.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "archive/export_databases.h"
#include "store/catalogue.h"
#include "support/archive_fixtures.h"

namespace tolvik {
namespace {

using namespace tolvik::test;

struct ExportFixture : ::testing::Test {
    TempDir home;
    // Members are built in declaration order, and state takes its path from home, so home has to
    // stay above it.
    TolvikState state{home.path()};
    RecordingSink rec;

    void SetUp() override {
        addDatabase(state, sampleEntry("alpha", "aaaaaaaaaaaaa"), true);
        addDatabase(state, sampleEntry("beta", "bbbbbbbbbbbbb"));
        addDatabase(state, sampleEntry("gamma", "ccccccccccccc"), true);
    }
    // Copies entries by their zero-based list position, so rows({0, 2}) gives alpha and gamma
    // whatever their ticks say. Positions are not checked and must lie within indexList.
    std::vector<DatabaseEntry> rows(std::initializer_list<size_t> which) {
        std::vector<DatabaseEntry> out;
        for (size_t i : which) out.push_back(state.indexList[i].entry);
        return out;
    }
};

TEST_F(ExportFixture, TwoOfThreeGiveCountTwoBlocksAndFourFilesAtTheRoot) {
    std::string target = home / "TolvikDB.exp";
    ASSERT_TRUE(exportDatabases(state, rows({0, 2}), target, rec.sink()));

    auto entries = readZip(target);
    std::vector<std::string> names;
    for (const auto& [name, content] : entries) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"Databases.ini", "aaaaaaaaaaaaa.dbt", "aaaaaaaaaaaaa.prt",
                                               "ccccccccccccc.dbt", "ccccccccccccc.prt"}));
    for (const char* f : {"aaaaaaaaaaaaa.dbt", "aaaaaaaaaaaaa.prt", "ccccccccccccc.dbt", "ccccccccccccc.prt"})
        EXPECT_EQ(entries[f], readFile(state.vPathDB + f)) << f;

    // Each block is 15 value lines and an empty one. Labels are padded so that the colon stands at
    // the same column: nine spaces before "Active", three before "NameDatabase". Active reads
    // False although both rows are ticked, and each path in a list is followed by the separator,
    // the last one included.
    const std::string expected =
        ";Databases - NOT EDIT - v.2020\nNumberDatabases:2\n\n"
        "         Active:False\n   NameDatabase:alpha\n        Include:/data/alpha/[///]/srv/more/[///]\n"
        "        Exclude:/data/alpha/skip/[///]\n     TotalItems:1234567\n   SizeDatabase:5000000\n"
        "      TimeIndex:01m 05s \n     LastUpdate:1700000000\n    ScheduledDB:True\n          Every:3\n"
        "      TimeEvery:2\n      StartDate:1700006400\n      StartTime:1700010000\n       "
        "RealName:aaaaaaaaaaaaa\n"
        "             ID:<aaaaaaaaaaaaa-disk>\n\n"
        "         Active:False\n   NameDatabase:gamma\n        Include:/data/gamma/[///]/srv/more/[///]\n"
        "        Exclude:/data/gamma/skip/[///]\n     TotalItems:1234567\n   SizeDatabase:5000000\n"
        "      TimeIndex:01m 05s \n     LastUpdate:1700000000\n    ScheduledDB:True\n          Every:3\n"
        "      TimeEvery:2\n      StartDate:1700006400\n      StartTime:1700010000\n       "
        "RealName:ccccccccccccc\n"
        "             ID:<ccccccccccccc-disk>\n\n";
    EXPECT_EQ(entries["Databases.ini"], expected);

    EXPECT_EQ(rec.clears, 1);
    EXPECT_EQ(rec.log,
              (std::vector<std::string>{"Read Databases ...", "Compress Databases ...", "", "Successful!"}));
    EXPECT_FALSE(exists(state.vPathTmp)) << "the scratch folder is emptied and removed";
    EXPECT_FALSE(exists(state.vPathDB + "Databases.ini")) << "export never writes the catalogue";
    // The False written to the archive is a matter of its text only; the row in the list keeps its
    // tick.
    EXPECT_TRUE(state.indexList[0].ticked);
    EXPECT_FALSE(state.archiveJobActive);
}

TEST_F(ExportFixture, ScheduleLineIsTrueOnlyForAScheduledDatabase) {
    // The shown text follows the code in every language; the code alone decides, so a language whose
    // "Yes" is another word changes nothing.
    const struct {
        // The rows where code and text disagree carry the weight: code "0" with text "Ja" and
        // caption "Ja" must give False, and code "1" with an empty text must give True.
        std::string code, shown, yesCaption, expected;
    } cases[] = {{"", "", "Yes", "False"},   {"1", "Yes", "Yes", "True"},  {"0", "No", "Yes", "False"},
                 {"1", "Ja", "Ja", "True"},  {"0", "Nein", "Ja", "False"}, {"1", "Yes", "Ja", "True"},
                 {"0", "Ja", "Ja", "False"}, {"1", "", "Yes", "True"}};
    for (const auto& c : cases) {
        SCOPED_TRACE("code '" + c.code + "', text '" + c.shown + "', Yes '" + c.yesCaption + "'");
        ASSERT_TRUE(state.captions.set("vCap4120", c.yesCaption));
        DatabaseEntry e = state.indexList[1].entry;
        e.ScheduledCode = c.code;
        e.ScheduledShown = c.shown;
        std::string text = exportCatalogueText({e});
        auto lines = std::vector<std::string>();
        // Cuts the text at each line feed. Anything after the last one would be dropped, so the
        // count below also relies on the text ending with a line feed.
        for (size_t pos = 0, nl; (nl = text.find('\n', pos)) != std::string::npos; pos = nl + 1)
            lines.push_back(text.substr(pos, nl - pos));
        // Three lines come before the first block: the header, the count and an empty line.
        ASSERT_EQ(lines.size(), 3u + 16u);
        EXPECT_EQ(lines[3 + 8], "    ScheduledDB:" + c.expected);
        EXPECT_EQ(lines[3 + 15], "");
    }
}

// The block of a database in the archive is the one the catalogue writer gives it, but for the Active
// line: the importer reads both alike, so the two must never disagree on the schedule line.
TEST_F(ExportFixture, BlocksMatchTheCatalogueWriterButForActive) {
    const struct {
        std::string yesCaption, shown, code;
    } cases[] = {{"Yes", "Yes", "1"}, {"Yes", "", ""}, {"Ja", "Ja", "1"},
                 {"Ja", "Yes", "1"},  {"", "", "0"},   {"", "No", "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE("caption '" + c.yesCaption + "', shown '" + c.shown + "', code '" + c.code + "'");
        ASSERT_TRUE(state.captions.set("vCap4120", c.yesCaption));
        DatabaseEntry e = state.indexList[0].entry;
        e.ScheduledShown = c.shown;
        e.ScheduledCode = c.code;
        TolvikState one(home.path(), false);
        one.captions.set("vCap4120", c.yesCaption);
        // One ticked row makes the catalogue writer give exactly one block with Active:True, which
        // is the line swapped below.
        one.indexList = {{true, e}};
        std::string want = catalogueText(one);
        size_t active = want.find("         Active:True\n");
        ASSERT_NE(active, std::string::npos);
        // The 20 characters replaced are nine spaces, "Active:" and "True". The search text had a
        // line feed as its 21st character, and that one stays in place.
        want.replace(active, 20, "         Active:False");
        EXPECT_EQ(exportCatalogueText({e}), want);
    }
}

TEST_F(ExportFixture, MissingDatabaseFileIsLeftOutButItsBlockIsWritten) {
    // Only one of beta's two files goes, so the archive should hold the catalogue and beta's .prt,
    // while the count still says 2 because both blocks are written.
    std::remove((state.vPathDB + "bbbbbbbbbbbbb.dbt").c_str());
    DatabaseEntry neverIndexed = sampleEntry("delta", "ddddddddddddd");  // no files at all
    std::string target = home / "out.exp";
    ASSERT_TRUE(exportDatabases(state, {state.indexList[1].entry, neverIndexed}, target, rec.sink()));
    auto entries = readZip(target);
    EXPECT_EQ(entries.size(), 2u);
    EXPECT_TRUE(entries.count("bbbbbbbbbbbbb.prt"));
    EXPECT_NE(entries["Databases.ini"].find("NumberDatabases:2\n"), std::string::npos);
    EXPECT_NE(entries["Databases.ini"].find("       RealName:ddddddddddddd\n"), std::string::npos);
    EXPECT_EQ(rec.log.back(), "Successful!");
}

TEST_F(ExportFixture, ExistingFileIsReplacedWhole) {
    std::string target = home / "TolvikDB.exp";
    // The filler is no ZIP data. Finding exactly the catalogue and beta's two files afterwards
    // shows that the new archive took its place rather than being added to it.
    writeFile(target, std::string(200000, 'x'));
    ASSERT_TRUE(exportDatabases(state, rows({1}), target, rec.sink()));
    auto entries = readZip(target);
    EXPECT_EQ(entries.size(), 3u);
    EXPECT_TRUE(entries.count("bbbbbbbbbbbbb.dbt"));
}

TEST_F(ExportFixture, StemThatIsNotAPlainFileNameNeverReadsOutsideTheDatabasesFolder) {
    writeFile(home / "secret.prt", "outside");
    // Joined to a databases folder directly under home, this stem with ".prt" would name the file
    // written above. The export still succeeds, but takes no file for the entry and names it in
    // the log.
    DatabaseEntry hostile = sampleEntry("evil", "../secret");
    std::string target = home / "out.exp";
    ASSERT_TRUE(exportDatabases(state, {hostile}, target, rec.sink()));
    auto entries = readZip(target);
    EXPECT_EQ(entries.size(), 1u) << "only the catalogue";
    EXPECT_NE(rec.joined().find("evil"), std::string::npos);
}

TEST_F(ExportFixture, FailureLeavesTheOldFileAndSaysWhy) {
    const struct {
        std::string what, target;
    } cases[] = {{"missing folder", "no/such/folder/out.exp"},
                 {"target is a folder", "adir"},
                 {"inside the scratch folder", "tmp/out.exp"},
                 {"below the scratch folder", "tmp/sub/out.exp"}};
    makeDirs(home / "adir");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A sink for each case keeps the log of an earlier failure from satisfying the checks of a
        // later one.
        RecordingSink r;
        Status s = exportDatabases(state, rows({0}), home / c.target, r.sink());
        EXPECT_FALSE(s);
        ASSERT_FALSE(r.log.empty());
        EXPECT_EQ(r.log.back(), s.message);
        EXPECT_EQ(r.joined().find("Successful!"), std::string::npos);
        EXPECT_FALSE(exists(state.vPathTmp));
        EXPECT_FALSE(state.archiveJobActive);
    }
    // The target that was a folder must survive the failed attempt to put a file there.
    EXPECT_TRUE(std::filesystem::is_directory(home / "adir"));
}

TEST_F(ExportFixture, NothingHappensWithoutAChoiceOrWhileAnotherJobRuns) {
    std::string target = home / "out.exp";
    EXPECT_TRUE(exportDatabases(state, {}, target, rec.sink()));
    // Setting the flag by hand stands for a job in progress. Both calls return success although
    // they do nothing, so the empty log and the absent target are what prove it.
    state.archiveJobActive = true;
    EXPECT_TRUE(exportDatabases(state, rows({0}), target, rec.sink()));
    EXPECT_TRUE(rec.log.empty());
    EXPECT_FALSE(exists(target));
}

TEST_F(ExportFixture, LineBreakInAValueRefusesTheExport) {
    DatabaseEntry e = state.indexList[0].entry;
    // The catalogue keeps one value to a line. This name would end its line after "two" and push
    // "lines" and the rest of the block one line down.
    e.Name = "two\nlines";
    std::string target = home / "out.exp";
    EXPECT_FALSE(exportDatabases(state, {e}, target, rec.sink()));
    EXPECT_FALSE(exists(target));
}

// A database file that is there but cannot be copied fails the export: no archive, no "Successful!",
// nothing left in the scratch folder (issue: a failed copy was skipped and the export reported success).
TEST_F(ExportFixture, FileThatCannotBeCopiedFailsTheExport) {
    const std::string dbt = state.vPathDB + "aaaaaaaaaaaaa.dbt";
    ::unlink(dbt.c_str());
    // Opening a FIFO for reading normally waits for a writer, so an export that opened it without
    // looking at the file type could hang here instead of failing.
    ASSERT_EQ(::mkfifo(dbt.c_str(), 0600), 0);  // unreadable as a file even for root
    // gamma's files are intact, so this also shows that one bad file among four fails the whole
    // export.
    Status s = exportDatabases(state, rows({0, 2}), home / "out.exp", rec.sink());
    EXPECT_FALSE(s);
    EXPECT_NE(s.message.find("not a regular file"), std::string::npos) << s.message;
    EXPECT_EQ(rec.joined().find("Successful!"), std::string::npos);
    EXPECT_FALSE(exists(home / "out.exp"));
    EXPECT_FALSE(exists(state.vPathTmp));
}

}  // namespace
}  // namespace tolvik
