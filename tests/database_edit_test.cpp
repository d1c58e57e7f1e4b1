/*
 * Follows a database from the form to the catalogue and out again. A DatabaseForm goes through
 * newDatabase or applyEdit into a row of indexList, which marks the catalogue for writing through
 * vWriteDatabaseIni. Deleting takes two steps: deleteDatabase drops the row in memory and returns
 * an outcome, and saveDeletion then brings the disk into line. The database's files go only in
 * that second step, so a catalogue that cannot be written costs no data.
 */
#include "store/database_edit.h"

#include <gtest/gtest.h>

#include <set>

#include "core/file_names.h"
#include "core/interval.h"
#include "core/local_time.h"
#include "store/catalogue.h"
#include "store/database_dialog_steps.h"
#include "support/test_support.h"

namespace tolvik {
namespace {

using test::exists;
using test::TempDir;
using test::writeFile;

// The mount points overlap on purpose: /media/ana/Photos/Trips lies under both, and the longer one
// must win, giving PHOTOS, while /home/ana falls to ROOT.
const VolumeList kVolumes = {{"/", "ROOT"}, {"/media/ana/Photos", "PHOTOS"}};

// Starts from the dialog's defaults at a fixed time, so results do not depend on the clock. Each
// list takes one folder per line.
DatabaseForm form(std::string title, std::string include, std::string exclude = "") {
    DatabaseForm f = newDatabaseForm(1700000000);
    f.title = std::move(title);
    f.includeText = std::move(include);
    f.excludeText = std::move(exclude);
    return f;
}

// Covers the clean-up of typed text: blanks around the title, folders and interval are cut, and
// the empty line between the two folders yields no entry. Each stored folder ends with [///], the
// last one too, while the shown lists use a semicolon.
TEST(NewDatabase, FillsEveryFieldByTheDialogRules) {
    TempDir home;
    TolvikState s(home.path());
    DatabaseForm f = form("  Photos  ", " /media/ana/Photos/Trips \n\n/home/ana\n", "/home/ana/tmp\n");
    f.scheduled = true;
    f.every = " 3 ";
    f.unit = 2;
    f.startDate = 1700000000;
    f.startTime = 1600000123;
    // Starting at -1 makes the 0 checked below proof that newDatabase reported the new row.
    int row = -1;
    // The time passed here is 500 seconds later than the form's, so LastUpdate shows that it comes
    // from this argument and not from the start date.
    ASSERT_TRUE(newDatabase(s, f, kVolumes, 1700000500, true, row).ok);
    ASSERT_EQ(row, 0);
    const DatabaseEntry& e = s.indexList[0].entry;
    EXPECT_TRUE(s.indexList[0].ticked);
    EXPECT_TRUE(s.vWriteDatabaseIni);
    struct Field {
        const char* name;
        std::string got, want;
    } fields[] = {
        {"Number", e.Number, "1"},
        {"Name", e.Name, "Photos"},
        {"Include", e.Include, "/media/ana/Photos/Trips[///]/home/ana[///]"},
        {"IncludeShown", e.IncludeShown, "/media/ana/Photos/Trips;/home/ana;"},
        {"Exclude", e.Exclude, "/home/ana/tmp[///]"},
        {"ExcludeShown", e.ExcludeShown, "/home/ana/tmp;"},
        {"Items", e.Items, "0"},
        {"ItemsShown", e.ItemsShown, "0"},
        {"SizeBytes", e.SizeBytes, "0"},
        {"SizeShown", e.SizeShown, "0"},
        {"TimeIndex", e.TimeIndex, "-"},
        {"LastUpdate", e.LastUpdate, "1700000500"},
        {"LastUpdateShown", e.LastUpdateShown, formatLocalSecondsShown(1700000500)},
        {"ScheduledShown", e.ScheduledShown, "Yes"},
        {"ScheduledCode", e.ScheduledCode, "1"},
        {"Every", e.Every, "3"},
        {"TimeEvery", e.TimeEvery, "2"},
        {"StartDate", e.StartDate, "1700000000"},
        {"StartTime", e.StartTime, "1600000123"},
        {"DiskId", e.DiskId, "<PHOTOS><ROOT>"},
        {"Status", e.Status, "Queued"},
        {"StatusCode", e.StatusCode, "01"},
    };
    for (const auto& fl : fields) EXPECT_EQ(fl.got, fl.want) << fl.name;
    // The name is drawn at random, so only its shape can be checked: 13 letters from a to y.
    ASSERT_EQ(e.RealName.size(), 13u);
    for (char c : e.RealName) EXPECT_TRUE(c >= 'a' && c <= 'y') << e.RealName;
}

// A folder counts as present only if a whole line equals it, so " /a" and "/a/" do not stop "/a"
// from being added. An empty title becomes the folder plus a semicolon, but a single blank already
// counts as a title.
TEST(ChosenFolder, AppendedOnceAndNamesAnUntitledDatabase) {
    struct Case {
        const char* what;
        const char* title;
        bool include;
        const char* listBefore;
        const char* chosen;
        bool added;
        const char* listAfter;
        const char* titleAfter;
    } cases[] = {
        {"first folder names the database", "", true, "", "/Volumes/Photos", true, "/Volumes/Photos\n",
         "/Volumes/Photos;"},
        {"the same folder twice is added once", "T", true, "/Volumes/Photos\n", "/Volumes/Photos", false,
         "/Volumes/Photos\n", "T"},
        {"a typed last line without line break", "T", true, "/a", "/a", false, "/a", "T"},
        {"appended after a typed last line", "T", true, "/a", "/b", true, "/a\n/b\n", "T"},
        {"lines compare exactly", "T", true, " /a\n/a/\n", "/a", true, " /a\n/a/\n/a\n", "T"},
        {"a title is kept", "Mine", true, "", "/x", true, "/x\n", "Mine"},
        {"a title of blanks is kept", " ", true, "", "/x", true, "/x\n", " "},
        {"the exclude button names it too", "", false, "", "/home/ana/tmp", true, "/home/ana/tmp\n",
         "/home/ana/tmp;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both lists start with the same line, so the one that was not chosen can be checked for
        // staying untouched, whichever button the case stands for.
        DatabaseForm f = form(c.title, "/other\n");
        f.excludeText = "/other\n";
        (c.include ? f.includeText : f.excludeText) = c.listBefore;
        EXPECT_EQ(addChosenFolder(f, c.include, c.chosen), c.added);
        EXPECT_EQ(c.include ? f.includeText : f.excludeText, c.listAfter);
        EXPECT_EQ(c.include ? f.excludeText : f.includeText, "/other\n");
        EXPECT_EQ(f.title, c.titleAfter);
    }
}

// Text that would damage the stored form is refused with a word to the user: "/a[///]b" would read
// back as two folders, "/a" and "b". An empty title or a list without folders is refused silently.
TEST(NewDatabase, RefusesFormsThatWouldBreakTheCatalogue) {
    struct Case {
        const char* what;
        DatabaseForm f;
        bool silent;  // the dialog stays open without a word
    } cases[] = {
        {"empty title", form("", "/a"), true},
        {"empty include", form("T", ""), true},
        {"blank include lines only", form("T", "  \n\t\n"), true},
        {"line break in the title", form("T\nX", "/a"), false},
        {"separator in a folder", form("T", "/a[///]b"), false},
        {"separator in an excluded folder", form("T", "/a", "/a/[///]"), false},
        {"unit outside 0-3",
         [] {
             DatabaseForm f = form("T", "/a");
             // Units run from 0 to 3, so 4 is the first value out of range.
             f.unit = 4;
             return f;
         }(),
         false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir home;
        TolvikState s(home.path());
        int row = -1;
        Status st = newDatabase(s, c.f, kVolumes, 1700000000, true, row);
        EXPECT_FALSE(st.ok);
        // Even a silent refusal carries a message; formRefusedSilently is what tells the two kinds
        // apart. A refused form leaves the list empty and the write flag unset.
        EXPECT_FALSE(st.message.empty());
        EXPECT_EQ(formRefusedSilently(c.f), c.silent);
        EXPECT_TRUE(s.indexList.empty());
        EXPECT_FALSE(s.vWriteDatabaseIni);
    }
    // A title of blanks passes the test on the raw text and is stored empty.
    TempDir home;
    TolvikState s(home.path());
    int row = -1;
    // Three blanks are not an empty string, so the form passes, and only the trimming afterwards
    // leaves Name empty.
    EXPECT_FALSE(formRefusedSilently(form("   ", "/a")));
    ASSERT_TRUE(newDatabase(s, form("   ", "/a"), kVolumes, 1700000000, false, row).ok);
    EXPECT_EQ(s.indexList[0].entry.Name, "");
    EXPECT_FALSE(s.indexList[0].ticked);
}

// Two sources of clashes are tried: rows that exist only in memory and files that no row names.
// The 50 databases are never saved, so their names can be known from the list alone.
TEST(MakeRealName, AvoidsNamesInUseByRowsOrFiles) {
    TempDir home;
    TolvikState s(home.path());
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        int row = -1;
        ASSERT_TRUE(newDatabase(s, form("T" + std::to_string(i), "/a"), {}, 1700000000, true, row).ok);
        // The set's insert reports false for a name it already holds, so a repeated RealName fails
        // here.
        EXPECT_TRUE(seen.insert(s.indexList[row].entry.RealName).second);
        EXPECT_EQ(s.indexList[row].entry.Number, std::to_string(i + 1));
    }
    // Same seed twice: the second draw must step past the name the first took (row and file alike).
    std::mt19937_64 r1(42), r2(42), r3(42);
    std::string first = makeRealName(s, s, r1);
    IndexRow row;
    row.entry.RealName = first;
    s.indexList.push_back(row);
    EXPECT_NE(makeRealName(s, s, r2), first);
    // With the row gone again, only the file written next can keep the third generator, which has
    // the same seed, from giving the first name.
    s.indexList.pop_back();
    writeFile(s.vPathDB + first + ".dbp", "");
    EXPECT_NE(makeRealName(s, s, r3), first);
}

// The DiskId is worked out again only when a folder list differs by more than letter case. The
// exclude list counts as well, although the DiskId has one group per include folder.
TEST(ApplyEdit, DiskIdFollowsFolderChangesIgnoringCase) {
    struct Case {
        const char* what;
        std::string include, exclude;
        bool recomputed;
    } cases[] = {
        {"title only", "/media/ana/Photos/Trips\n/home/ana", "/home/ana/tmp", false},
        {"letter case only", "/MEDIA/ana/Photos/Trips\n/home/ANA", "/home/ana/TMP", false},
        {"exclude list", "/media/ana/Photos/Trips\n/home/ana", "/home/ana/other", true},
        {"include list", "/media/ana/Photos", "/home/ana/tmp", true},
    };
    // The mount points stay the same and only the UUIDs are new, so a DiskId worked out again can
    // be told from a kept one.
    const VolumeList changed = {{"/", "NEW-ROOT"}, {"/media/ana/Photos", "NEW-PHOTOS"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir home;
        TolvikState s(home.path());
        int row = -1;
        ASSERT_TRUE(newDatabase(s, form("Old", "/media/ana/Photos/Trips\n/home/ana", "/home/ana/tmp"),
                                kVolumes, 1700000000, true, row)
                        .ok);
        // This is a reference into the list, so the checks after applyEdit read the edited row and
        // not a copy from before.
        DatabaseEntry& e = s.indexList[row].entry;
        // Items and StatusCode get values other than the "0" and "01" of a new database, so an
        // edit that reset them would show.
        e.Items = "9";
        e.StatusCode = "08";
        const std::string realName = e.RealName;
        DatabaseForm f = loadEditForm(s, row);
        // The form ends each folder with a line break, the last one too. The cases leave that last
        // break out, and it must not count as a changed list.
        EXPECT_EQ(f.includeText, "/media/ana/Photos/Trips\n/home/ana\n");
        f.title = "New";
        f.includeText = c.include;
        f.excludeText = c.exclude;
        f.scheduled = false;
        ASSERT_TRUE(applyEdit(s, row, f, changed).ok);
        EXPECT_EQ(e.Name, "New");
        // One group is expected per include folder: two lines give <NEW-PHOTOS><NEW-ROOT>, and a
        // single line, which has no line break, gives <NEW-PHOTOS>.
        EXPECT_EQ(e.DiskId, c.recomputed
                                ? (c.include.find('\n') != std::string::npos ? "<NEW-PHOTOS><NEW-ROOT>"
                                                                             : "<NEW-PHOTOS>")
                                : "<PHOTOS><ROOT>");
        EXPECT_EQ(e.RealName, realName);
        EXPECT_EQ(e.Items, "9");
        EXPECT_EQ(e.StatusCode, "08");
        EXPECT_EQ(e.Number, "1");
        EXPECT_TRUE(s.vWriteDatabaseIni);
    }
}

// The form reads a stored unit the way the schedule does, so editing only the title keeps the interval.
TEST(EditForm, ReadsTheStoredUnitAsTheScheduleDoes) {
    // Values outside 0 to 3, an empty text and a text that is no number all read as unit 2.
    struct Case {
        const char* stored;
        int wantUnit;
    } cases[] = {{"0", 0}, {"1", 1}, {"2", 2}, {"3", 3}, {"7", 2}, {"-1", 2}, {"", 2}, {"x", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        TempDir home;
        TolvikState s(home.path());
        int row = -1;
        ASSERT_TRUE(newDatabase(s, form("T", "/a"), kVolumes, 1700000000, false, row).ok);
        // Written straight into the row, because newDatabase refuses a unit out of range and could
        // not store such a value.
        s.indexList[0].entry.TimeEvery = c.stored;
        DatabaseForm f = loadEditForm(s, 0);
        EXPECT_EQ(f.unit, c.wantUnit);
        // Comparing with scheduleInterval itself, beside the fixed number, makes the test fail if
        // the form and the schedule ever read a stored unit differently.
        EXPECT_EQ(f.unit, static_cast<int>(scheduleInterval("1", c.stored).unit));
        f.title = "Renamed";
        ASSERT_TRUE(applyEdit(s, 0, f, kVolumes).ok);
        // The meaning is compared and not the text: a stored "7" may come back as "2", as long as
        // the schedule still reads the same unit.
        EXPECT_EQ(static_cast<int>(scheduleInterval("1", s.indexList[0].entry.TimeEvery).unit), c.wantUnit);
    }
}

// Only ScheduledShown and ScheduledCode change when the tick goes. Interval, unit and start stay
// in the row, here 5, 0 and 1700001234.
TEST(ApplyEdit, UntickingTheScheduleKeepsItsValues) {
    TempDir home;
    TolvikState s(home.path());
    DatabaseForm f = form("T", "/a");
    f.scheduled = true;
    f.every = "5";
    f.unit = 0;
    f.startDate = f.startTime = 1700001234;
    int row = -1;
    ASSERT_TRUE(newDatabase(s, f, {}, 1700000000, true, row).ok);
    DatabaseForm g = loadEditForm(s, row);
    EXPECT_TRUE(g.scheduled);
    g.scheduled = false;
    ASSERT_TRUE(applyEdit(s, row, g, {}).ok);
    const DatabaseEntry& e = s.indexList[row].entry;
    EXPECT_EQ(e.ScheduledShown, "No");
    EXPECT_EQ(e.ScheduledCode, "0");
    EXPECT_EQ(e.Every, "5");
    EXPECT_EQ(e.TimeEvery, "0");
    EXPECT_EQ(e.StartDate, "1700001234");
}

// The deleted row is the middle one, so the test sees both the row before it stay and the row
// after it move up.
TEST(DeleteDatabase, RemovesFilesAndRenumbers) {
    TempDir home;
    TolvikState s(home.path());
    for (const char* t : {"A", "B", "C"}) {
        int row = -1;
        ASSERT_TRUE(newDatabase(s, form(t, "/a"), {}, 1700000000, true, row).ok);
        s.indexList[row].entry.Items = "3";
    }
    ASSERT_TRUE(WriteDataBases(s).ok);
    // The names are copied because row 1 is C once B is gone. Files picked by that index after the
    // deletion would be C's, which is why C gets files that must survive.
    const std::string b = s.indexList[1].entry.RealName, c = s.indexList[2].entry.RealName;
    for (const char* ext : {".dbt", ".prt", ".dbp"}) writeFile(s.vPathDB + b + ext, "x");
    for (std::string_view ext : kSideFileExtensions) writeFile(s.vPathDB + b + std::string(ext), "side");
    writeFile(s.vPathDB + c + ".dbt", "keep");
    writeFile(s.vPathDB + c + std::string(kHistoryFileExtension), "keep");

    // Only memory changes here; B's files must still be there until saveDeletion has run.
    DeleteOutcome out = deleteDatabase(s, 1);
    EXPECT_FALSE(out.catalogueRemoved);
    EXPECT_TRUE(s.vWriteDatabaseIni);
    for (const char* ext : {".dbt", ".prt", ".dbp"})
        EXPECT_TRUE(exists(s.vPathDB + b + ext)) << "before the save";
    ASSERT_TRUE(saveDeletion(s, out));
    // saveDeletion has written the catalogue itself, so nothing is left for a later close to
    // write.
    EXPECT_FALSE(s.vWriteDatabaseIni);
    for (const char* ext : {".dbt", ".prt", ".dbp"}) EXPECT_FALSE(exists(s.vPathDB + b + ext)) << ext;
    for (std::string_view ext : kSideFileExtensions)
        EXPECT_FALSE(exists(s.vPathDB + b + std::string(ext))) << "side file " << ext;
    EXPECT_TRUE(exists(s.vPathDB + c + ".dbt"));
    EXPECT_TRUE(exists(s.vPathDB + c + std::string(kHistoryFileExtension)));
    ASSERT_EQ(s.indexList.size(), 2u);
    EXPECT_EQ(s.indexList[0].entry.Name, "A");
    EXPECT_EQ(s.indexList[1].entry.Name, "C");
    // C had Number "3" and closes the gap, since numbers follow the position in the list.
    EXPECT_EQ(s.indexList[1].entry.Number, "2");
    ASSERT_TRUE(WriteDataBases(s).ok);
    EXPECT_EQ(s.searchList.size(), 2u);
    EXPECT_NE(test::readFile(s.vPathDB + "Databases.ini").find("NumberDatabases:2\n"), std::string::npos);
}

// Removing the last row takes another way: the catalogue file is to be deleted and not rewritten,
// so catalogueRemoved is set while vWriteDatabaseIni stays false. tree.txt goes together with the
// catalogue.
TEST(DeleteDatabase, NeverIndexedAndLastOne) {
    TempDir home;
    TolvikState s(home.path());
    int row = -1;
    ASSERT_TRUE(newDatabase(s, form("Only", "/a"), {}, 1700000000, true, row).ok);
    s.indexList[row].entry.Items = "1";
    ASSERT_TRUE(WriteDataBases(s).ok);
    writeFile(s.vPathDB + "tree.txt", "/a/\n");
    ASSERT_EQ(s.searchList.size(), 1u);

    DeleteOutcome out = deleteDatabase(s, 0);  // it has no files: nothing to complain about
    EXPECT_TRUE(out.catalogueRemoved);
    EXPECT_FALSE(s.vWriteDatabaseIni);
    EXPECT_TRUE(s.indexList.empty());
    // The search list is emptied at once, before anything on disk is touched.
    EXPECT_TRUE(s.searchList.empty());
    ASSERT_TRUE(saveDeletion(s, out));
    EXPECT_FALSE(exists(s.vPathDB + "Databases.ini"));
    EXPECT_FALSE(exists(s.vPathDB + "tree.txt"));
}

// A catalogue that cannot be replaced: deleting or adding a database changes nothing on disk, no file
// is removed, and the lists go back to what the disk holds.
TEST(DeleteDatabase, UnwritableCatalogueRemovesNoFileAndListsFollowTheDisk) {
    TempDir home;
    TolvikState s(home.path());
    for (const char* t : {"A", "B"}) {
        int row = -1;
        ASSERT_TRUE(newDatabase(s, form(t, "/a"), {}, 1700000000, true, row).ok);
        s.indexList[row].entry.Items = "3";
    }
    ASSERT_TRUE(WriteDataBases(s).ok);
    // The tick is cleared after the write, so it differs from what was saved, and the lists read
    // back after a failure must take it from memory.
    s.indexList[0].ticked = false;
    const std::string b = s.indexList[1].entry.RealName;
    for (const char* ext : {".dbt", ".prt"}) writeFile(s.vPathDB + b + ext, "x");
    const std::string catalogue = test::readFile(s.vPathDB + "Databases.ini");
    // The freeze comes after the catalogue is written and its text kept for comparison. Not every
    // file system or user can do this, hence the skip.
    test::ImmutableFile frozen(s.vPathDB + "Databases.ini");
    if (!frozen.active()) GTEST_SKIP() << "this file system or user cannot make a file immutable";

    struct Case {
        const char* what;
        // The value -2 stands for deleting both rows.
        int row;  // deleted row, or -1 for a new database
    } cases[] = {{"delete one of two", 1}, {"delete both, the last removes the catalogue", -2}, {"new", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one state and each starts from the lists the one before put back. The
        // tick is cleared anew because deleting both rows loses it.
        s.indexList[0].ticked = false;
        Status st;
        if (c.row >= 0) {
            DeleteOutcome out = deleteDatabase(s, c.row);
            // The save is handed over as a function, so saveDialogChange can run it and, when it
            // fails, put the lists back to the disk's state.
            st = saveDialogChange(s, [&] { return saveDeletion(s, out); });
        } else if (c.row == -2) {
            deleteDatabase(s, 0);  // A has no files
            // B has moved up to index 0 after A was deleted, so this outcome is the one that
            // concerns B's files.
            DeleteOutcome out = deleteDatabase(s, 0);
            ASSERT_TRUE(out.catalogueRemoved);
            st = saveDialogChange(s, [&] { return saveDeletion(s, out); });
        } else {
            int row = -1;
            ASSERT_TRUE(newDatabase(s, form("C", "/c"), {}, 1700000000, true, row).ok);
            // No dialog was opened here; the write is tried because newDatabase has set
            // vWriteDatabaseIni.
            st = closeDatabaseDialog(s);
        }
        EXPECT_FALSE(st);
        EXPECT_NE(st.message.find("as it is on disk"), std::string::npos) << st.message;
        for (const char* ext : {".dbt", ".prt"}) EXPECT_TRUE(exists(s.vPathDB + b + ext)) << ext;
        EXPECT_EQ(test::readFile(s.vPathDB + "Databases.ini"), catalogue);
        // This must stop the test on failure, since the next lines index into the list.
        ASSERT_EQ(s.indexList.size(), 2u) << "the list is what the disk holds";
        EXPECT_EQ(s.indexList[1].entry.RealName, b);
        // With both rows deleted there was no row left to take the tick from, so that case is left
        // out.
        if (c.row != -2) {
            EXPECT_FALSE(s.indexList[0].ticked) << "ticks are kept by database";
        }
        EXPECT_EQ(s.searchList.size(), 2u);
    }
}

TEST(DeleteDatabase, ANameThatIsNoPlainStemNeverReachesAPath) {
    TempDir home;
    TolvikState s(home.path());
    writeFile(home / "victim.dbt", "keep");
    IndexRow r1, r2;
    // Put behind the database folder, this name would climb out of it to a file elsewhere.
    r1.entry.RealName = "../victim";
    r2.entry.RealName = "other";
    // The second row keeps this an ordinary deletion, as removing the only row would drop the
    // whole catalogue.
    s.indexList = {r1, r2};
    deleteDatabase(s, 0);
    EXPECT_TRUE(exists(home / "victim.dbt"));
    EXPECT_EQ(s.indexList.size(), 1u);
}

}  // namespace
}  // namespace tolvik
