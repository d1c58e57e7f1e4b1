/*
 * Builds archives, some by a real export and many by hand, imports them into a temporary home and
 * checks the rows, the moved files, the log and the progress steps. The hand-made ones cover
 * current and older formats, name clashes, entries that must be refused and damaged input. After
 * an import the catalogue is often loaded again into a second state, because what counts is what
 * the next start would show. The last tests work below the import, on unpacking limits and on
 * UTF-16 conversion.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "archive/export_databases.h"
#include "archive/import_databases.h"
#include "archive/utf16_text.h"
#include "archive/zip_io.h"
#include "core/file_names.h"
#include "history/run_history.h"
#include "store/catalogue.h"
#include "support/archive_fixtures.h"
#include "support/child_process.h"

namespace tolvik {
namespace {

using namespace tolvik::test;
namespace fs = std::filesystem;

// Serves as the first line of the catalogue and also of each current-format .dbt file that these
// tests write or expect.
const std::string kHeader = ";Databases - NOT EDIT - v.2020";

// The 16 lines of one current-generation block.
std::string block(const std::string& name, const std::string& realName,
                  const std::string& scheduled = "False", const std::string& items = "10",
                  const std::string& size = "2048", const std::string& lastUpdate = "1700000000") {
    // The name also forms the include path, so block("one", ...) gives "/in/one/[///]". Numbers
    // are passed as text so that a test can put in values that do not read as numbers. The empty
    // line at the end is the sixteenth line of the block.
    return "         Active:True\n   NameDatabase:" + name + "\n        Include:/in/" + name +
           "/[///]\n        Exclude:\n     TotalItems:" + items + "\n   SizeDatabase:" + size +
           "\n      TimeIndex:02s \n     LastUpdate:" + lastUpdate + "\n    ScheduledDB:" + scheduled +
           "\n          Every:1\n      TimeEvery:0\n      StartDate:0\n      StartTime:0\n       RealName:" +
           realName + "\n             ID:<disk>\n\n";
}
// The count is given apart from the blocks so that a test can announce more blocks than it
// supplies.
std::string catalogue(int count, const std::string& blocks) {
    return kHeader + "\nNumberDatabases:" + std::to_string(count) + "\n\n" + blocks;
}

struct ImportFixture : ::testing::Test {
    TempDir home;
    TolvikState state{home.path()};
    RecordingSink rec;

    Status import(const std::string& archive) { return importArchive(state, archive, rec.sink()); }
    std::string db(const std::string& file) const { return state.vPathDB + file; }
    // What a fresh start would load from the catalogue written by the import.
    std::vector<IndexRow> reloaded() {
        // A second state on the same home sees only what was saved, so a row that lives in memory
        // alone does not show up here.
        TolvikState fresh(home.path(), false);
        ReadDataBases(fresh);
        return fresh.indexList;
    }
    // Holds for failed imports as well as successful ones: progress goes back to 0 and the
    // catalogue is written either way. The ASSERT leaves only this helper, not the calling test;
    // it is there so that back() is not called on an empty list.
    void expectCleanEnd() {
        EXPECT_FALSE(exists(state.vPathTmp)) << "scratch folder left behind";
        EXPECT_FALSE(state.archiveJobActive);
        ASSERT_FALSE(rec.progress.empty());
        EXPECT_EQ(rec.progress.back(), 0);
        EXPECT_TRUE(exists(db("Databases.ini"))) << "the catalogue is written at the end";
    }
};

TEST_F(ImportFixture, RoundTripRestoresEveryStoredFieldAndByteIdenticalFiles) {
    // Source installation: three databases with every field set; export two of them.
    TempDir srcHome;
    TolvikState src(srcHome.path());
    DatabaseEntry plain = sampleEntry("plain", "ppppppppppppp");
    plain.ScheduledShown = "No";
    plain.Exclude = "";
    plain.Items = "0";
    plain.SizeBytes = "0";
    plain.LastUpdate = "0";
    addDatabase(src, sampleEntry("photos", "aaaaaaaaaaaaa"), true);
    addDatabase(src, sampleEntry("unused", "uuuuuuuuuuuuu"));
    addDatabase(src, plain);
    ASSERT_TRUE(WriteDataBases(src));
    // Writing and reading back puts the source rows in the form that loading gives them. The
    // imported rows are compared with these, so both sides have been through the catalogue text.
    ReadDataBases(src);  // rows as a fresh start shows them
    std::string archive = srcHome / "TolvikDB.exp";
    // The unused middle row is left out, so the archive's second database is source row 2. An
    // empty sink is enough when nobody listens to the export.
    ASSERT_TRUE(exportDatabases(src, {src.indexList[0].entry, src.indexList[2].entry}, archive, {}));

    // Target installation with three rows already.
    for (const char* n : {"x", "y", "z"}) addDatabase(state, sampleEntry(n, std::string(13, n[0])), true);
    ASSERT_TRUE(import(archive));

    ASSERT_EQ(state.indexList.size(), 5u);
    for (size_t k = 0; k < 2; ++k) {
        const DatabaseEntry& want = src.indexList[k == 0 ? 0 : 2].entry;
        // Imported rows are appended in archive order after the three already here, so k = 0 lands
        // at position 3 with Number "4" and k = 1 at position 4 with Number "5".
        const IndexRow& row = state.indexList[3 + k];
        const DatabaseEntry& got = row.entry;
        SCOPED_TRACE(want.Name);
        EXPECT_FALSE(row.ticked);
        EXPECT_EQ(got.Number, std::to_string(4 + k));
        EXPECT_EQ(got.Status, "");
        EXPECT_EQ(got.StatusCode, "");
        EXPECT_EQ(got.ScheduledRun, "");
        // Lists the fields that must come through unchanged. The ones checked above are left out
        // because the import sets them anew: the number follows the new position, and the status
        // and run fields start empty.
        auto fields = [](const DatabaseEntry& e) {
            return std::vector<std::string>{e.Name,       e.IncludeShown, e.ExcludeShown,    e.ItemsShown,
                                            e.SizeShown,  e.TimeIndex,    e.LastUpdateShown, e.ScheduledShown,
                                            e.Every,      e.TimeEvery,    e.StartDate,       e.StartTime,
                                            e.RealName,   e.SizeBytes,    e.Include,         e.Exclude,
                                            e.LastUpdate, e.DiskId,       e.Items,           e.ScheduledCode};
        };
        EXPECT_EQ(fields(got), fields(want));
        for (const char* ext : {".prt", ".dbt"})
            EXPECT_EQ(readFile(db(want.RealName + ext)), readFile(src.vPathDB + want.RealName + ext)) << ext;
    }
    // The second imported row was stored with zeros: a size of 0 is shown as "0", but a last
    // update of 0 shows no date at all.
    EXPECT_EQ(state.indexList[4].entry.SizeShown, "0");
    EXPECT_EQ(state.indexList[4].entry.LastUpdateShown, "");
    EXPECT_FALSE(exists(db("uuuuuuuuuuuuu.dbt")));

    EXPECT_EQ(reloaded().size(), 5u);
    // A current-format archive goes from step 2 straight to 7. Steps 3 to 6 are reported when
    // files of the older generation are converted, as the test for those expects.
    EXPECT_EQ(rec.progress, (std::vector<int>{1, 2, 7, 0}));
    EXPECT_EQ(rec.log,
              (std::vector<std::string>{"Begin Decompress ...", "End Decompress ...", "Read Databases ...",
                                        "Ending ...", "Update Databases ...", "", "Successful!", ""}));
    expectCleanEnd();
}

// Importing an archive whose file name is already in use must not overwrite that database's files.
TEST_F(ImportFixture, ImportingTwiceGivesTwoRowsWithFilesOfTheirOwn) {
    std::string archive = home / "a.exp", newer = home / "b.exp";
    makeZip(archive, {{"Databases.ini", catalogue(1, block("one", "ooooooooooooo"))},
                      {"ooooooooooooo.prt", "0[///]/in/one/\n"},
                      {"ooooooooooooo.dbt", kHeader + "\n0[///]f[///]a[///]1[///]2\n"}});
    // Same stem as the first archive but a different path inside, which makes it possible to tell
    // whose file ended up under which name.
    makeZip(newer, {{"Databases.ini", catalogue(1, block("one", "ooooooooooooo"))},
                    {"ooooooooooooo.prt", "0[///]/in/newer/\n"},
                    {"ooooooooooooo.dbt", kHeader + "\n"}});
    ASSERT_TRUE(import(archive));
    ASSERT_TRUE(import(archive));
    ASSERT_TRUE(import(newer));
    ASSERT_EQ(state.indexList.size(), 3u);
    const std::string first = state.indexList[0].entry.RealName, second = state.indexList[1].entry.RealName,
                      third = state.indexList[2].entry.RealName;
    // The first import finds the name free and keeps it. The later two must get new names, which
    // have to be plain file stems; the second is also checked to have the usual 13 characters.
    EXPECT_EQ(first, "ooooooooooooo");
    EXPECT_NE(second, first);
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);
    EXPECT_TRUE(isPlainFileStem(second));
    EXPECT_EQ(second.size(), 13u);
    EXPECT_EQ(state.indexList[1].entry.Number, "2");
    EXPECT_EQ(readFile(db(first + ".prt")), "0[///]/in/one/\n");
    EXPECT_EQ(readFile(db(second + ".prt")), "0[///]/in/one/\n");
    // The second import brings the same bytes again. They must be stored under the second name
    // even though an identical file is already there.
    EXPECT_EQ(readFile(db(second + ".dbt")), readFile(db(first + ".dbt")));
    EXPECT_EQ(readFile(db(third + ".prt")), "0[///]/in/newer/\n");
    // A rename may not pass silently: the name chosen for the third import has to appear in some
    // log line.
    EXPECT_NE(std::find_if(rec.log.begin(), rec.log.end(),
                           [&](const std::string& l) { return l.find(third) != std::string::npos; }),
              rec.log.end());
    EXPECT_EQ(reloaded().size(), 3u);
}

// Two blocks of one archive naming the same files: each row gets its own copy.
TEST_F(ImportFixture, BlocksSharingAFileNameEachGetTheirFiles) {
    std::string archive = home / "a.exp";
    makeZip(archive,
            {{"Databases.ini", catalogue(2, block("one", "ooooooooooooo") + block("two", "ooooooooooooo"))},
             {"ooooooooooooo.prt", "0[///]/in/one/\n"},
             {"ooooooooooooo.dbt", kHeader + "\n"}});
    ASSERT_TRUE(import(archive));
    ASSERT_EQ(state.indexList.size(), 2u);
    // The test does not fix which of the two rows keeps the archive's name, only that the names
    // differ and that both files exist under each. A plain move would serve the first row and
    // leave nothing for the second.
    const std::string a = state.indexList[0].entry.RealName, b = state.indexList[1].entry.RealName;
    EXPECT_NE(a, b);
    for (const std::string& stem : {a, b}) {
        EXPECT_EQ(readFile(db(stem + ".prt")), "0[///]/in/one/\n") << stem;
        EXPECT_TRUE(exists(db(stem + ".dbt"))) << stem;
    }
}

// An archive file that no imported row names never replaces the files of a database already here.
TEST_F(ImportFixture, StrayFileNeverReplacesADatabaseFileHere) {
    addDatabase(state, sampleEntry("kept", "eeeeeeeeeeeee"));
    // Gives the file here a content of its own, so that being replaced by the archive's "stranger"
    // version would show.
    writeFile(db("eeeeeeeeeeeee.dbt"), kHeader + "\nmine\n");
    std::string archive = home / "a.exp";
    // Two entries belong to no block: one has the stem of the database already here, the other a
    // stem nobody uses. Only the first may be held back, and the import still counts as a success.
    makeZip(archive, {{"Databases.ini", catalogue(1, block("one", "ooooooooooooo"))},
                      {"ooooooooooooo.dbt", kHeader + "\n"},
                      {"eeeeeeeeeeeee.dbt", kHeader + "\nstranger\n"},
                      {"sssssssssssss.prt", "0[///]/in/s/\n"}});
    ASSERT_TRUE(import(archive)) << rec.joined();
    EXPECT_EQ(readFile(db("eeeeeeeeeeeee.dbt")), kHeader + "\nmine\n");
    EXPECT_NE(rec.joined().find("eeeeeeeeeeeee.dbt"), std::string::npos) << rec.joined();
    EXPECT_TRUE(exists(db("ooooooooooooo.dbt")));
    EXPECT_TRUE(exists(db("sssssssssssss.prt"))) << "a stray file with a free name is still moved";
    expectCleanEnd();
}

// Side files go with their database through export and import, under the name the import gives it;
// one that no imported row names is left out, even where its name is free.
TEST_F(ImportFixture, SideFilesTravelWithTheirDatabase) {
    TempDir srcHome;
    TolvikState src(srcHome.path());
    addDatabase(src, sampleEntry("photos", "ooooooooooooo"), true);
    ASSERT_TRUE(WriteDataBases(src));
    ReadDataBases(src);
    std::string sideBytes = "side\n";
    // The zero byte is added by push_back because a string literal appended with += would end at
    // it. With 0xFF, which does not occur in UTF-8, the content would be changed by any handling
    // as text instead of as bytes.
    sideBytes.push_back('\0');
    sideBytes += "\xff";
    // Each file ends with its own extension, so two side files swapped on the way would be
    // noticed.
    for (std::string_view ext : kSideFileExtensions)
        writeFile(src.vPathDB + "ooooooooooooo" + std::string(ext), sideBytes + std::string(ext));
    std::string archive = srcHome / "TolvikDB.exp";
    ASSERT_TRUE(exportDatabases(src, {src.indexList[0].entry}, archive, {}));

    addDatabase(state, sampleEntry("here", "ooooooooooooo"));  // the archive's name is taken: renamed
    ASSERT_TRUE(import(archive)) << rec.joined();
    ASSERT_EQ(state.indexList.size(), 2u);
    const std::string got = state.indexList[1].entry.RealName;
    ASSERT_NE(got, "ooooooooooooo");
    for (std::string_view ext : kSideFileExtensions) {
        EXPECT_EQ(readFile(db(got + std::string(ext))), sideBytes + std::string(ext)) << ext;
        EXPECT_FALSE(exists(db("ooooooooooooo" + std::string(ext)))) << "never under the taken name";
    }

    std::string stray = home / "stray.exp";
    // The name of the history file is free here, yet it stays out and the log says so. A stray
    // .prt with a free name is treated differently and is moved.
    makeZip(stray, {{"Databases.ini", catalogue(1, block("one", "ppppppppppppp"))},
                    {"ppppppppppppp.dbt", kHeader + "\n"},
                    {"sssssssssssss" + std::string(kHistoryFileExtension), "nobody's"}});
    ASSERT_TRUE(import(stray)) << rec.joined();
    EXPECT_FALSE(exists(db("sssssssssssss" + std::string(kHistoryFileExtension))));
    EXPECT_NE(rec.joined().find("sssssssssssss"), std::string::npos) << rec.joined();
    expectCleanEnd();
}

// The history of runs goes with its database and reads there as it did at home; a database exported without
// one imports as before, with no history.
TEST_F(ImportFixture, HistoryOfRunsTravelsAndADatabaseWithoutOneImportsAsBefore) {
    TempDir srcHome;
    TolvikState src(srcHome.path());
    addDatabase(src, sampleEntry("photos", "ooooooooooooo"), true);
    addDatabase(src, sampleEntry("plain", "ppppppppppppp"), true);
    ASSERT_TRUE(WriteDataBases(src));
    ReadDataBases(src);
    RunSummary first, second;
    // Only the first run is marked as such. Neither summary is given a number here; the listing
    // further down expects 1 and 2, in the order in which the records were appended.
    first.first = true;
    first.added = first.entries = 3;
    second.added = 1;
    std::string lines;
    // The tab inside the path checks that a character which could pass for a separator comes back
    // unchanged when the history is read.
    appendChangeLine(lines, {Change::Added, 'a', 5, 1700000000, 0, 0, "/in/photos/tab\there", {}});
    ASSERT_TRUE(
        appendHistoryRecord(historyPath(src.vPathDB, "ooooooooooooo"), first, {}, kDefaultHistoryBytes));
    ASSERT_TRUE(
        appendHistoryRecord(historyPath(src.vPathDB, "ooooooooooooo"), second, lines, kDefaultHistoryBytes));
    std::string archive = srcHome / "TolvikDB.exp";
    ASSERT_TRUE(exportDatabases(src, {src.indexList[0].entry, src.indexList[1].entry}, archive, {}));

    addDatabase(state, sampleEntry("here", "ooooooooooooo"));  // the archive's name is taken: renamed
    ASSERT_TRUE(import(archive)) << rec.joined();
    ASSERT_EQ(state.indexList.size(), 3u);
    // Keeps the run numbers and copies each path into a string of its own, so that the results can
    // be compared after the listing has returned.
    struct Collect : HistorySink {
        std::vector<int64_t> runs;
        std::vector<std::string> paths;
        void run(const RunSummary& r) override { runs.push_back(r.number); }
        void change(const RunSummary&, const ChangeView& c) override { paths.emplace_back(c.path); }
    };
    HistoryRequest photos;
    photos.folder = state.vPathDB;
    // The stem has to come from the imported row. The archive's own name belongs to the database
    // "here", and looking there would not find this history.
    photos.realName = state.indexList[1].entry.RealName;
    Collect runs, changes;
    ASSERT_TRUE(listRuns(photos, runs));
    EXPECT_EQ(runs.runs, (std::vector<int64_t>{1, 2}));
    ASSERT_TRUE(listChanges(photos, changes));
    EXPECT_EQ(changes.paths, (std::vector<std::string>{"/in/photos/tab\there"}));
    RunSummary next;  // the next run there goes on from the imported history
    ASSERT_TRUE(
        appendHistoryRecord(historyPath(state.vPathDB, photos.realName), next, {}, kDefaultHistoryBytes));
    // The append fills in the number of the summary passed to it. Two runs came with the archive,
    // so the next one is 3; a history started afresh would give 1.
    EXPECT_EQ(next.number, 3);

    HistoryRequest plain;
    plain.folder = state.vPathDB;
    plain.realName = state.indexList[2].entry.RealName;
    EXPECT_FALSE(exists(historyPath(state.vPathDB, plain.realName)));
    Collect none;
    // A missing history file is a normal state and not an error: the listing succeeds and reports
    // no runs.
    EXPECT_TRUE(listRuns(plain, none));
    EXPECT_TRUE(none.runs.empty());
    expectCleanEnd();
}

// Covers the step from stored text to shown text. A size of 1536 becomes 1536 / 1024 = "1.5 KB",
// and 1 becomes "1 Bytes" with no singular form. A schedule word other than True or False leaves
// both the text and the code empty. A last update of -3 is kept as a number for sorting but gives
// no date.
TEST_F(ImportFixture, CurrentBlockValuesGiveTheirShownTexts) {
    const struct {
        std::string scheduled, items, size, lastUpdate;
        std::string wantScheduled, wantCode, wantItems, wantSize;
        bool wantDate;
        EntryNumbers wantNumbers;  // what the sorts compare
    } cases[] = {
        {"True",
         "1234567",
         "1536",
         "1700000000",
         "Yes",
         "1",
         "1,234,567",
         "1.5 KB",
         true,
         {1234567, 1536, 1700000000, 2}},
        {"False", "0", "0", "0", "No", "0", "0", "0", false, {0, 0, 0, 2}},
        {"Maybe", "5", "1", "-3", "", "", "5", "1 Bytes", false, {5, 1, -3, 2}},
    };
    // The stems "stem0" to "stem2" are shorter than the usual 13 characters and are accepted all
    // the same.
    std::string blocks;
    for (size_t i = 0; i < std::size(cases); ++i)
        blocks += block("db" + std::to_string(i), "stem" + std::to_string(i), cases[i].scheduled,
                        cases[i].items, cases[i].size, cases[i].lastUpdate);
    std::string archive = home / "a.exp";
    // The archive holds no .prt or .dbt at all, and the import still succeeds: a block gives a row
    // whether or not its files came along.
    makeZip(archive, {{"Databases.ini", catalogue(3, blocks)}});
    ASSERT_TRUE(import(archive));
    ASSERT_EQ(state.indexList.size(), 3u);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const auto& e = state.indexList[i].entry;
        EXPECT_EQ(e.ScheduledShown, cases[i].wantScheduled);
        EXPECT_EQ(e.ScheduledCode, cases[i].wantCode);
        EXPECT_EQ(e.ItemsShown, cases[i].wantItems);
        EXPECT_EQ(e.SizeShown, cases[i].wantSize);
        EXPECT_EQ(!e.LastUpdateShown.empty(), cases[i].wantDate);
        EXPECT_EQ(e.numbers, cases[i].wantNumbers);
        // For display the stored separator turns into a semicolon, so "/in/db0/[///]" is shown as
        // "/in/db0/;".
        EXPECT_EQ(e.IncludeShown, "/in/db" + std::to_string(i) + "/;");
        EXPECT_EQ(e.DiskId, "<disk>");
    }
}

// The older generation: UTF-16 catalogue and files, other line layouts.
std::u16string v5Block(const std::u16string& name, const std::u16string& realName) {
    return u"Active         :True\r\n"
           u"Name           :" +
           name +
           u"\r\n"
           u"Include        :/home/m\u00fasica/;/srv/b/\r\n"
           u"Exclude        :/home/m\u00fasica/tmp/\r\n"
           u"Items          :42\r\n"
           u"Size           :0\r\n"
           u"TimeIndex      :01m 05s \r\n"
           u"LastUpdate     :1700000000\r\n"
           u"Unused         :x\r\n"
           u"Scheduled      :True\r\n"
           u"Every          :5\r\n"
           u"TimeEvery      :1\r\n"
           u"StartDate      :1700006400\r\n"
           u"StartTime      :1700010000\r\n"
           u"RealName       :" +
           realName +
           u"\r\n"
           u"\r\n";
}

TEST_F(ImportFixture, OlderGenerationIsConvertedToCurrentFormats) {
    std::u16string cat = u"[Databases v5]\r\nNumber         :2\r\n\r\n" +
                         v5Block(u"M\u00fasica", u"vvvvvvvvvvvvv") + v5Block(u"Second", u"wwwwwwwwwwwww");
    std::string archive = home / "old.exp";
    // The entries differ on purpose in byte order, byte-order mark, line ends and padding, so one
    // import passes through each way of reading them. The last entry lies in a sub-folder and must
    // still arrive directly in the databases folder.
    makeZip(archive,
            {{"Databases.ini", utf16le(cat, true)},
             // with a byte-order mark, CR LF line ends
             {"vvvvvvvvvvvvv.prt",
              utf16le(u"00000000/home/m\u00fasica/\r\n00000001/home/m\u00fasica/sub/\r\n", true)},
             {"vvvvvvvvvvvvv.dbt",
              utf16le(u"v5 header\r\n0000000|f\u00e9/a/12/1700000000\r\n      1|sub/f/4096/1700000001\r\n",
                      true)},
             // without a byte-order mark, and big-endian, in a sub-folder
             {"wwwwwwwwwwwww.prt", utf16le(u"PREFIX::/srv/b/\n", false)},
             {"more/wwwwwwwwwwwww.dbt", utf16be(u"h\n0000000 x/a/1/2\n")}});
    ASSERT_TRUE(import(archive)) << rec.joined();

    ASSERT_EQ(state.indexList.size(), 2u);
    const DatabaseEntry& e = state.indexList[0].entry;
    EXPECT_EQ(e.Name, "M\xC3\xBAsica");
    EXPECT_EQ(e.IncludeShown, "/home/m\xC3\xBAsica/;/srv/b/");
    // The semicolon between two paths becomes the current separator. No separator is added after
    // the last path, unlike in lists that were written by the current format.
    EXPECT_EQ(e.Include, "/home/m\xC3\xBAsica/[///]/srv/b/");
    EXPECT_EQ(e.ExcludeShown, "/home/m\xC3\xBAsica/tmp/");
    EXPECT_EQ(e.Exclude, "/home/m\xC3\xBAsica/tmp/");
    EXPECT_EQ(e.Items, "42");
    EXPECT_EQ(e.SizeShown, "0");
    // The stored value ends in a space, which the import trims for this generation.
    EXPECT_EQ(e.TimeIndex, "01m 05s");
    EXPECT_EQ(e.ScheduledShown, "Yes");
    EXPECT_EQ(e.ScheduledCode, "1");
    EXPECT_EQ(e.Every, "5");
    EXPECT_EQ(e.TimeEvery, "1");
    EXPECT_EQ(e.StartDate, "1700006400");
    EXPECT_EQ(e.StartTime, "1700010000");
    EXPECT_EQ(e.RealName, "vvvvvvvvvvvvv");
    // The older block has no disk line, so the import fills in this fixed text.
    EXPECT_EQ(e.DiskId, "<0000-0000>");
    EXPECT_EQ(state.indexList[1].entry.RealName, "wwwwwwwwwwwww");

    // The first eight characters of an old path line are dropped and the line's position becomes
    // the number. That is why "PREFIX::/srv/b/" can turn into "0[///]/srv/b/" further down.
    EXPECT_EQ(readFile(db("vvvvvvvvvvvvv.prt")),
              "0[///]/home/m\xC3\xBAsica/\n1[///]/home/m\xC3\xBAsica/sub/\n");
    // The old first line gives way to the current header. In "      1|sub/f/4096/1700000001" the
    // number is the first seven characters, the next one is skipped, and each slash becomes a
    // separator.
    EXPECT_EQ(readFile(db("vvvvvvvvvvvvv.dbt")), kHeader +
                                                     "\n0[///]f\xC3\xA9[///]a[///]12[///]1700000000\n"
                                                     "1[///]sub[///]f[///]4096[///]1700000001\n");
    EXPECT_EQ(readFile(db("wwwwwwwwwwwww.prt")), "0[///]/srv/b/\n");
    EXPECT_EQ(readFile(db("wwwwwwwwwwwww.dbt")), kHeader + "\n0[///]x[///]a[///]1[///]2\n");

    EXPECT_EQ(rec.progress, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 0}));
    EXPECT_NE(
        rec.joined().find("Convert Databases PRT v5 to v2020 ...\nDatabases PRT: 0\nDatabases PRT: 1\n"),
        std::string::npos)
        << rec.joined();
    // The last log line is an empty one, so the success message is the one before it.
    EXPECT_EQ(rec.log[rec.log.size() - 2], "Successful!");
    expectCleanEnd();
}

// An item line needs seven characters that read as a number without a sign. "0000012|name/a/1/2"
// gives 12, skips the bar and turns the slashes into separators. "0000003" is just long enough and
// gives an item with nothing after its number, while "12" is too short. "-000001" is turned down
// although it would read as an integer.
TEST(V5LineConversion, ItemLinesNeedTheirNumber) {
    const struct {
        std::string line;
        bool ok;
        std::string out;
    } cases[] = {
        {"0000012|name/a/1/2", true, "12[///]name[///]a[///]1[///]2"},
        {"     12 name/a/1/2", true, "12[///]name[///]a[///]1[///]2"},
        {"0000003", true, "3[///]"},
        {"12", false, ""},
        {"abcdefg|x/a/1/2", false, ""},
        {"-000001|x/a/1/2", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::string out;
        EXPECT_EQ(convertV5ItemLine(c.line, "[///]", out), c.ok);
        if (c.ok) {
            EXPECT_EQ(out, c.out);
        }
    }
    // Five characters are fewer than the prefix of eight, so no path remains, but the line still
    // gets its number. Dropping it would shift the numbers of all paths after it.
    EXPECT_EQ(convertV5PathLine(7, "short", "[///]"), "7[///]");
    // Eight accented letters take 16 bytes in UTF-8. Cutting eight bytes instead of eight
    // characters would leave four of the letters in front of "/x/".
    EXPECT_EQ(
        convertV5PathLine(0, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9/x/", "[///]"),
        "0[///]/x/")
        << "the prefix is counted in characters";
}

TEST_F(ImportFixture, PackedFileIsUnpackedAndNotMoved) {
    std::string packed = home / "packed.dbp";
    // A .dbp file is itself a ZIP that holds the two database files, so the archive below is a ZIP
    // inside a ZIP.
    makeZip(packed, {{"kkkkkkkkkkkkk.prt", "0[///]/in/k/\n"}, {"kkkkkkkkkkkkk.dbt", kHeader + "\n"}});
    std::string archive = home / "a.exp";
    makeZip(archive, {{"Databases.ini", catalogue(1, block("k", "kkkkkkkkkkkkk"))},
                      {"kkkkkkkkkkkkk.dbp", readFile(packed)}});
    ASSERT_TRUE(import(archive)) << rec.joined();
    EXPECT_EQ(readFile(db("kkkkkkkkkkkkk.prt")), "0[///]/in/k/\n");
    EXPECT_EQ(readFile(db("kkkkkkkkkkkkk.dbt")), kHeader + "\n");
    EXPECT_FALSE(exists(db("kkkkkkkkkkkkk.dbp")));
    expectCleanEnd();
}

TEST_F(ImportFixture, HostileArchiveCannotReachOutsideItsFolders) {
    std::string archive = home / "evil.exp";
    std::string blocks = block("good", "ggggggggggggg");
    // The five stems try a way up, the two dot names, a slash and an empty name. With the good
    // block before them the count of 6 is correct, so the failure cannot come from a wrong count.
    for (const char* bad : {"../../escape", ".", "..", "a/b", ""}) blocks += block("bad", bad);
    makeZip(archive, {{"Databases.ini", catalogue(6, blocks)},
                      {"../x.prt", "up"},
                      {"../../y.prt", "up2"},
                      {"/abs.prt", "abs"},
                      {"sub/../../z.prt", "z"},
                      {"link.prt", "/etc/passwd", true},
                      {"dir/", ""},
                      {"semaphore", "\n"},
                      {"ggggggggggggg.prt", "0[///]/in/good/\n"},
                      {"ggggggggggggg.dbt", kHeader + "\n"}});
    Status s = import(archive);
    // Refused blocks and entries make the status a failure, although the good database is imported
    // completely.
    EXPECT_FALSE(s);

    ASSERT_EQ(state.indexList.size(), 1u) << "only the good block becomes a row";
    EXPECT_EQ(state.indexList[0].entry.RealName, "ggggggggggggg");
    EXPECT_EQ(state.indexList[0].entry.Number, "1");
    EXPECT_TRUE(exists(db("ggggggggggggg.prt")));
    // Looks both outside the home's folders and in the databases folder under the bare file names.
    // A refused entry may not be written where its path points, nor be cut down to its last part
    // and taken in after all.
    for (const std::string& p : {home / "x.prt", home / "z.prt", home / "../y.prt", std::string("/abs.prt"),
                                 db("link.prt"), db("x.prt"), db("abs.prt"), db("semaphore")})
        EXPECT_FALSE(exists(p)) << p;
    for (const char* word :
         {"../x.prt", "/abs.prt", "sub/../../z.prt", "link.prt", "../../escape", "semaphore"})
        EXPECT_NE(rec.joined().find(word), std::string::npos) << "log names " << word;
    EXPECT_EQ(rec.joined().find("Successful!"), std::string::npos);
    EXPECT_EQ(reloaded().size(), 1u);
    expectCleanEnd();
}

TEST_F(ImportFixture, DamagedArchivesEndIdleWithTheErrorLogged) {
    addDatabase(state, sampleEntry("kept", "eeeeeeeeeeeee"));
    std::string good = home / "good.zip";
    makeZip(good, {{"Databases.ini", catalogue(1, block("one", "ooooooooooooo"))},
                   {"ooooooooooooo.prt", std::string(100000, 'p')}});
    // A ZIP keeps its directory at the end, so half of these bytes has the start of the entries
    // but no directory to find them by.
    std::string goodBytes = readFile(good);
    const struct {
        std::string what;
        std::function<void(const std::string&)> make;
        // Includes the row "kept" that is there beforehand: 1 means that nothing was added, 2 that
        // the archive's row stayed in spite of the failure.
        size_t wantRows;
        std::vector<std::string> wantFiles;
    } cases[] = {
        {"not a ZIP archive", [](const std::string& p) { writeFile(p, "just some text\n"); }, 1, {}},
        {"empty file", [](const std::string& p) { writeFile(p, ""); }, 1, {}},
        {"truncated",
         [&](const std::string& p) { writeFile(p, goodBytes.substr(0, goodBytes.size() / 2)); },
         1,
         {}},
        {"count too large",
         [](const std::string& p) {
             // Three blocks are announced and one is present. The import reports the failure, yet
             // the row it could read and that row's file are kept.
             makeZip(p, {{"Databases.ini", catalogue(3, block("first", "fffffffffffff"))},
                         {"fffffffffffff.prt", "0[///]/in/f/\n"}});
         },
         2,
         {"fffffffffffff.prt"}},
        {"count not a number",
         [](const std::string& p) {
             makeZip(p, {{"Databases.ini", kHeader + "\nNumberDatabases:lots\n\n"}});
         },
         1,
         {}},
        {"v5 item line too short",
         [](const std::string& p) {
             // The line "12" is too short for an item line, so the .dbt fails to convert. The .prt
             // was converted without trouble and is still moved.
             makeZip(p,
                     {{"Databases.ini",
                       utf16le(u"v5\r\nN              :1\r\n\r\n" + v5Block(u"s", u"sssssssssssss"), true)},
                      {"sssssssssssss.prt", utf16le(u"00000000/in/s/\r\n", true)},
                      {"sssssssssssss.dbt", utf16le(u"h\r\n0000000|ok/a/1/2\r\n12\r\n", true)}});
         },
         2,
         {"sssssssssssss.prt"}},
        {"v5 file not UTF-16",
         [](const std::string& p) {
             // Three bytes cannot be UTF-16, where each unit takes two. The row stays in the list,
             // but no file is expected for it.
             makeZip(p,
                     {{"Databases.ini",
                       utf16le(u"v5\r\nN              :1\r\n\r\n" + v5Block(u"t", u"ttttttttttttt"), true)},
                      {"ttttttttttttt.prt", "odd"}});
         },
         2,
         {}},
        {"damaged packed file",
         [](const std::string& p) {
             makeZip(p, {{"Databases.ini", catalogue(1, block("q", "qqqqqqqqqqqqq"))},
                         {"qqqqqqqqqqqqq.dbp", "junk"}});
         },
         2,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        while (state.indexList.size() > 1) state.indexList.pop_back();
        ASSERT_TRUE(WriteDataBases(state));  // the file as the list now is: an import starts from the file
        // Without a new sink the messages of an earlier case would still be in the log and could
        // satisfy the checks below.
        rec = RecordingSink();
        std::string archive = home / "bad.exp";
        c.make(archive);
        Status s = import(archive);
        EXPECT_FALSE(s);
        EXPECT_FALSE(s.message.empty());
        // The reason that the caller gets back must also be readable in the log.
        EXPECT_NE(rec.joined().find(s.message), std::string::npos) << rec.joined();
        EXPECT_EQ(rec.joined().find("Successful!"), std::string::npos);
        EXPECT_EQ(state.indexList.size(), c.wantRows);
        EXPECT_EQ(reloaded().size(), c.wantRows) << "rows read so far are kept and saved";
        for (const auto& f : c.wantFiles) EXPECT_TRUE(exists(db(f))) << f;
        EXPECT_FALSE(exists(db("ooooooooooooo.prt"))) << "nothing of a damaged archive is moved";
        EXPECT_FALSE(exists(db("sssssssssssss.dbt"))) << "a file that failed to convert is not moved";
        expectCleanEnd();
    }
    // The database that was here before must still be the first row after all the failures.
    EXPECT_EQ(state.indexList[0].entry.RealName, "eeeeeeeeeeeee");
}

// The catalogue loader leaves out a block whose counts do not read as whole numbers; an import that took
// such a block in would save a row that vanishes from the list at the next start.
TEST_F(ImportFixture, BlockWhoseNumbersDoNotReadIsRefused) {
    const struct {
        std::string what, items, size, lastUpdate;
    } cases[] = {
        {"items not a number", "12x", "2048", "1700000000"}, {"items empty", "", "2048", "1700000000"},
        {"size with a fraction", "10", "1.5", "1700000000"}, {"size empty", "10", "", "1700000000"},
        {"last update a word", "10", "2048", "yesterday"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        state.indexList.clear();
        ASSERT_TRUE(WriteDataBases(state));  // the file as the list now is: an import starts from the file
        rec = RecordingSink();
        std::string archive = home / "a.exp";
        // The bad block comes first and is counted in the 2. Finding the good row afterwards shows
        // that reading goes on at the next block after a refusal.
        makeZip(archive, {{"Databases.ini", catalogue(2, block("bad", "bbbbbbbbbbbbb", "False", c.items,
                                                               c.size, c.lastUpdate) +
                                                             block("good", "ggggggggggggg"))}});
        EXPECT_FALSE(import(archive));
        ASSERT_EQ(state.indexList.size(), 1u);
        EXPECT_EQ(state.indexList[0].entry.RealName, "ggggggggggggg");
        EXPECT_NE(rec.joined().find("\"bad\""), std::string::npos) << rec.joined();
        TolvikState fresh(home.path(), false);
        // The saved catalogue must load with no complaint and with the same single row, which
        // shows that the refused block was not written to it.
        EXPECT_FALSE(ReadDataBases(fresh).damaged());
        EXPECT_EQ(fresh.indexList.size(), 1u);
        expectCleanEnd();
    }
}

// With no catalogue there are no rows, and then a stray file is not moved even though its name is
// free. The log goes from unpacking directly to the update, without the lines about reading
// databases.
TEST_F(ImportFixture, ArchiveWithoutCatalogueAddsNothingButEndsSuccessfully) {
    std::string archive = home / "a.exp";
    makeZip(archive, {{"stray.prt", "x"}});
    ASSERT_TRUE(import(archive));
    EXPECT_TRUE(state.indexList.empty());
    EXPECT_FALSE(exists(db("stray.prt")));
    EXPECT_EQ(rec.log, (std::vector<std::string>{"Begin Decompress ...", "End Decompress ...",
                                                 "Update Databases ...", "", "Successful!", ""}));
    expectCleanEnd();
}

TEST_F(ImportFixture, SecondStartFromInsideItsReceiverDoesNothing) {
    std::string archive = home / "a.exp";
    makeZip(archive, {{"Databases.ini", catalogue(1, block("one", "ooooooooooooo"))}});
    int nested = 0;
    ArchiveSink sink = rec.sink();
    // Each line that the running import logs starts another import on the same state. The inner
    // one must return success and log nothing. It has a plain recording sink, so even if it did
    // run it would not call this function again.
    sink.logLine = [&](const std::string&) {
        RecordingSink inner;
        if (importArchive(state, archive, inner.sink()) && inner.log.empty()) ++nested;
    };
    ASSERT_TRUE(importArchive(state, archive, sink));
    // Makes sure that the callback was reached at all; otherwise the single row below would prove
    // nothing about the second start.
    EXPECT_GT(nested, 0);
    EXPECT_EQ(state.indexList.size(), 1u);
}

// Unpacking is bounded: an entry that would not fit is refused before a byte of it is written, and
// one that packs more tightly than any database file is a damaged archive (issue: a 10.4 MB archive
// once put a 10 GB file on disk).
TEST(Unzip, EntryThatWouldNotFitOrPacksImplausiblyTightIsRefused) {
    TempDir dir;
    // Builds a little over 2 MiB of lines that look like database content. The multiplied counter
    // varies the digits, so the text does not pack as tightly as the zeros in the last case.
    std::string text;
    for (int i = 0; text.size() < (2u << 20); ++i)
        text += std::to_string(i * 7919) + "[///]name" + std::to_string(i) + "\n";
    // The first two cases use the same text and differ only in the limit: 1 MiB is too little, 4
    // MiB is enough. The zeros run with the largest possible limit, so only the packing ratio can
    // refuse them. A null message means that success is expected.
    struct Case {
        const char* what;
        std::string content;
        uint64_t allowed;
        const char* says;
    } cases[] = {
        {"does not fit", text, 1u << 20, "would not fit"},
        {"fits", text, 4u << 20, nullptr},
        {"ratio beyond any database", std::string(8u << 20, '\0'), UINT64_MAX, "Damaged archive"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = dir / "out/";
        std::filesystem::remove_all(out);
        makeDirs(out);
        // The small entry comes first and fits each limit, so the refusal has to come from
        // checking the large entry that follows it.
        makeZip(dir / "a.zip", {{"small.prt", "0[///]/x/\n"}, {"big.dbt", c.content}});
        UnzipReport report;
        UnzipLimits limits;
        limits.maxTotalBytes = c.allowed;
        Status s = unzipInto(dir / "a.zip", out, report, limits);
        if (!c.says) {
            EXPECT_TRUE(s) << s.message;
            EXPECT_EQ(readFile(out + "big.dbt"), c.content);
        } else {
            EXPECT_FALSE(s);
            EXPECT_NE(s.message.find(c.says), std::string::npos) << s.message;
            // Not even a partial file may remain of the refused entry.
            EXPECT_FALSE(exists(out + "big.dbt"));
        }
    }
}

// The older generation's UTF-16 files are converted in blocks: a CR LF split by a block's end is still
// one line end, and the result equals the whole-file conversion.
TEST(Utf16Conversion, StreamsAcrossBlockBoundaries) {
    TempDir dir;
    // UTF-16LE with a mark: the CR is the last unit of the first 1 MiB block read, the LF the first of the
    // next.
    std::u16string text(((1u << 20) - 2 - 2) / 2, u'a');
    // A CR with no LF after it also ends a line, and the last line has no end of its own. Both
    // come out with a line feed, so "b\rc" becomes two complete lines.
    text += u"\r\n\u00e9b\rc";
    writeFile(dir / "f.prt", utf16le(text, true));
    // The conversion replaces the file in place, so the result is read back from the same path.
    ASSERT_TRUE(convertUtf16FileToUtf8(dir / "f.prt"));
    EXPECT_EQ(readFile(dir / "f.prt"), std::string(((1u << 20) - 4) / 2, 'a') +
                                           "\n\xC3\xA9"
                                           "b\nc\n");
}

TEST(Utf16Conversion, ArchiveInputMustBeARegularFile) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo.exp").c_str(), 0600), 0);
    // Opening a FIFO that has no writer can block for good, so the call runs under a time limit of
    // ten seconds and the test fails instead of hanging.
    int rc = runWithTimeLimit(
        [&] {
            UnzipReport report;
            Status s = unzipInto(dir / "fifo.exp", dir.path(), report);
            // The condition as a whole selects the result: 0 needs both a failed status and the
            // expected message, and anything else gives 1.
            return !s && s.message.find("not a regular file") != std::string::npos ? 0 : 1;
        },
        std::chrono::seconds(10));
    EXPECT_EQ(rc, 0) << "-1: opening the FIFO blocked";
}

}  // namespace
}  // namespace tolvik
