/*
 * Checks how the Databases.ini catalogue is read into a TolvikState and saved from it, using real
 * files in a temporary folder. Block and catalogueOf build input text line by line, entry builds
 * rows in memory, and backups finds the copies that a save sets aside. A typical test writes a
 * file, calls ReadDataBases, looks at the report, indexList and searchList, then calls
 * WriteDataBases and looks at the folder. A load only reports damage; the save after it keeps the
 * old file under another name before replacing it. The last test adds the ticks stored in
 * tolvik.ini.
 */
#include "store/catalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "core/format.h"
#include "core/local_time.h"
#include "store/settings.h"
#include "support/test_support.h"

namespace tolvik {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// Ends with its own line break, so used alone it makes a one-line file without a count line, as
// the "only the tag" case needs.
const std::string kHeader = ";Databases - NOT EDIT - v.2020\n";

// One catalogue block whose defaults load without a problem, so a test changes just the field it
// is about. All values are strings, which lets a test put in text that is not a number or not a
// known word.
struct Block {
    std::string active = "False", name = "Photos", include = "/media/a/[///]", exclude = "", items = "12",
                size = "2048", timeIndex = "01m 05s", lastUpdate = "1700000000", scheduled = "False",
                every = "1", timeEvery = "2", startDate = "1700000000", startTime = "3600",
                realName = "abcdefghijklm", id = "UUID-1";
    std::string text() const {
        return "         Active:" + active + "\n   NameDatabase:" + name + "\n        Include:" + include +
               "\n        Exclude:" + exclude + "\n     TotalItems:" + items + "\n   SizeDatabase:" + size +
               "\n      TimeIndex:" + timeIndex + "\n     LastUpdate:" + lastUpdate +
               "\n    ScheduledDB:" + scheduled + "\n          Every:" + every +
               "\n      TimeEvery:" + timeEvery + "\n      StartDate:" + startDate +
               "\n      StartTime:" + startTime + "\n       RealName:" + realName +
               "\n             ID:" + id + "\n\n";
    }
};

// An empty count means the real number of blocks. Other text goes in unchecked, so the header can
// disagree with the content: catalogueOf({a, b}, "5") announces five blocks and holds two.
std::string catalogueOf(const std::vector<Block>& blocks, std::string count = "") {
    std::string s =
        kHeader + "NumberDatabases:" + (count.empty() ? std::to_string(blocks.size()) : count) + "\n\n";
    for (const auto& b : blocks) s += b.text();
    return s;
}

// Leaves Status, StatusCode and ScheduledCode alone; a test that depends on them sets them
// afterwards. The space at the end of "02h " lets the round trip show that TimeIndex is trimmed.
DatabaseEntry entry(std::string name, std::string realName, std::string items) {
    DatabaseEntry e;
    e.Name = std::move(name);
    e.RealName = std::move(realName);
    e.Items = std::move(items);
    e.SizeBytes = "4096";
    e.Include = "/home/u/[///]/srv/[///]";
    e.Exclude = "/home/u/tmp/[///]";
    e.TimeIndex = "02h ";
    e.LastUpdate = "1700000000";
    e.ScheduledShown = "No";
    e.Every = "3";
    e.TimeEvery = "1";
    e.StartDate = "1699920000";
    e.StartTime = "45000";
    e.DiskId = "UUID-X[///]";
    return e;
}

// Gives full paths in no fixed order, since the directory iterator promises none; callers check
// that there is exactly one before they use kept[0]. The iterator throws if the folder does not
// exist.
std::vector<std::string> backups(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& f : std::filesystem::directory_iterator(dir)) {
        std::string n = f.path().filename().string();
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. Databases.ini itself does not count as a backup.
        if (n.rfind("Databases.ini.damaged-", 0) == 0) out.push_back(f.path().string());
    }
    return out;
}

TEST(Catalogue, EmptyListWritesExactlyTheHeader) {
    TempDir home;
    TolvikState state(home.path(), false);
    // The slash at the end must stay, because file names are appended to vPathDB directly.
    state.vPathDB = home / "dbs/";
    test::makeDirs(state.vPathDB);
    ASSERT_TRUE(WriteDataBases(state));
    EXPECT_EQ(readFile(home / "dbs/Databases.ini"), kHeader + "NumberDatabases:0\n\n");
}

// A databases folder that is gone is not made again by a save: the list in memory would silently become
// the catalogue of a new, empty folder.
TEST(Catalogue, SaveIntoAVanishedFolderIsRefused) {
    TempDir home;
    TolvikState state(home.path(), false);
    state.vPathDB = home / "gone/";
    // With a row in the list, a save that made the folder again would leave a catalogue behind
    // there; the last check shows that not even the folder appears.
    state.indexList.push_back({false, DatabaseEntry{}});
    Status st = WriteDataBases(state);
    EXPECT_FALSE(st);
    EXPECT_NE(st.message.find("is gone"), std::string::npos) << st.message;
    EXPECT_FALSE(test::exists(home / "gone"));
}

TEST(Catalogue, MissingFileAndZeroCountGiveEmptyListsWithoutProblems) {
    TempDir home;
    TolvikState state(home.path());
    // A row left from before shows that a load replaces the list and does not merge into it, even
    // when there is no file to read.
    state.indexList.push_back({true, entry("x", "xxxxxxxxxxxxx", "1")});
    EXPECT_FALSE(ReadDataBases(state).damaged());
    EXPECT_TRUE(state.indexList.empty());
    // A count of 0 with no blocks is a sound catalogue. A file without the count line is not, as
    // the "only the tag" case further down shows.
    writeFile(state.vPathDB + "Databases.ini", catalogueOf({}));
    EXPECT_FALSE(ReadDataBases(state).damaged());
    EXPECT_TRUE(state.indexList.empty());
    EXPECT_TRUE(state.searchList.empty());
}

TEST(Catalogue, WriteThenReadKeepsEveryStoredField) {
    TempDir home;
    TolvikState state(home.path());
    // The two rows take opposite branches: the first is ticked, scheduled and has items, the
    // second is unticked and has zero items, size and update time.
    DatabaseEntry a = entry("  Music  ", "aaaaaaaaaaaaa", "1234567");
    a.ScheduledShown = "Yes";
    a.ScheduledCode = "1";
    a.Status = "Completed";
    a.StatusCode = "08";
    DatabaseEntry b = entry("Empty", "bbbbbbbbbbbbb", "0");
    b.SizeBytes = "0";
    b.LastUpdate = "0";
    b.Exclude = "";
    b.Status = "Completed";
    b.StatusCode = "08";
    state.indexList = {{true, a}, {false, b}};
    ASSERT_TRUE(WriteDataBases(state));

    std::string text = readFile(state.vPathDB + "Databases.ini");
    // The name is written with its surrounding spaces; trimming happens on reading, where it comes
    // back as "Music".
    EXPECT_NE(text.find("\n         Active:True\n   NameDatabase:  Music  \n"), std::string::npos);
    EXPECT_NE(text.find("\n    ScheduledDB:True\n"), std::string::npos);
    // Three header lines (tag, count, blank) and two blocks of 16 lines give 35.
    EXPECT_EQ(test::readLines(state.vPathDB + "Databases.ini").size(), 3u + 2 * 16);

    ASSERT_FALSE(ReadDataBases(state).damaged());
    ASSERT_EQ(state.indexList.size(), 2u);
    const IndexRow& ra = state.indexList[0];
    const IndexRow& rb = state.indexList[1];
    EXPECT_TRUE(ra.ticked);
    EXPECT_FALSE(rb.ticked);
    const DatabaseEntry& x = ra.entry;
    EXPECT_EQ(x.Number, "1");
    EXPECT_EQ(x.Name, "Music");  // trimmed on reading
    EXPECT_EQ(x.Include, a.Include);
    // The shown form puts ";" where the stored form has "[///]", so "/home/u/[///]/srv/[///]"
    // becomes "/home/u/;/srv/;".
    EXPECT_EQ(x.IncludeShown, "/home/u/;/srv/;");
    EXPECT_EQ(x.Exclude, a.Exclude);
    EXPECT_EQ(x.ExcludeShown, "/home/u/tmp/;");
    EXPECT_EQ(x.Items, "1234567");
    EXPECT_EQ(x.ItemsShown, FormatCount(1234567));
    EXPECT_EQ(x.SizeBytes, "4096");
    EXPECT_EQ(x.SizeShown, FormatSize(4096));
    EXPECT_EQ(x.TimeIndex, "02h");  // trimmed
    EXPECT_EQ(x.LastUpdate, a.LastUpdate);
    EXPECT_EQ(x.LastUpdateShown, formatLocalSecondsShown(1700000000));
    EXPECT_FALSE(x.LastUpdateShown.empty());
    EXPECT_EQ(x.ScheduledShown, "Yes");
    EXPECT_EQ(x.ScheduledCode, "1");
    EXPECT_EQ(x.Every, a.Every);
    EXPECT_EQ(x.TimeEvery, a.TimeEvery);
    EXPECT_EQ(x.StartDate, a.StartDate);
    EXPECT_EQ(x.StartTime, a.StartTime);
    EXPECT_EQ(x.RealName, a.RealName);
    EXPECT_EQ(x.DiskId, a.DiskId);
    // The file has no status line, so "Completed" cannot come back. The load derives the status
    // from the tick: a ticked row gets "Queued" and "01", an unticked one gets empty strings.
    EXPECT_EQ(x.Status, "Queued");
    EXPECT_EQ(x.StatusCode, "01");
    EXPECT_EQ(x.ScheduledRun, "");

    const DatabaseEntry& y = rb.entry;
    EXPECT_EQ(y.Number, "2");
    EXPECT_EQ(y.Status, "");  // "Completed" is not kept for an unticked row
    EXPECT_EQ(y.StatusCode, "");
    // Zero is shown in two ways: a size of 0 as "0", but an update time of 0 as an empty string.
    EXPECT_EQ(y.SizeShown, "0");
    EXPECT_EQ(y.LastUpdateShown, "");
    EXPECT_EQ(y.ScheduledShown, "No");
    EXPECT_EQ(y.ScheduledCode, "0");
    EXPECT_EQ(y.Exclude, "");

    // Only the database with items has a search row, unticked after a load.
    ASSERT_EQ(state.searchList.size(), 1u);
    EXPECT_FALSE(state.searchList[0].ticked);
    EXPECT_EQ(state.searchList[0].entry.NameRealHide, "aaaaaaaaaaaaa");
    EXPECT_EQ(state.searchList[0].entry.ItemRealHide, "1234567");
    EXPECT_EQ(state.searchList[0].entry.Item, x.ItemsShown);
    EXPECT_EQ(state.searchList[0].entry.Name, "Music");

    // A second save of what was read gives the same bytes but for the trimmed values.
    ASSERT_TRUE(WriteDataBases(state));
    ASSERT_FALSE(ReadDataBases(state).damaged());
    EXPECT_EQ(state.indexList[0].entry.Name, "Music");
}

// The schedule code decides, whatever the language in force and the text shown.
TEST(Catalogue, ScheduledLineFollowsTheScheduleCodeInEveryLanguage) {
    // Two cases would fail if the shown text were compared with the caption: code "0" with "Sí"
    // under the caption "Sí" must still store False, and code "1" with "Yes" under "Sí" must still
    // store True. An empty code counts as not scheduled, even when "Yes" is shown.
    struct Case {
        const char* code;
        const char* shown;
        const char* yesCaption;
        const char* line;
    } cases[] = {
        {"1", "Yes", "Yes", "    ScheduledDB:True\n"}, {"0", "No", "Yes", "    ScheduledDB:False\n"},
        {"1", "Sí", "Sí", "    ScheduledDB:True\n"},   {"0", "No", "Sí", "    ScheduledDB:False\n"},
        {"1", "Yes", "Sí", "    ScheduledDB:True\n"},  {"0", "Sí", "Sí", "    ScheduledDB:False\n"},
        {"", "", "Yes", "    ScheduledDB:False\n"},    {"", "Yes", "Yes", "    ScheduledDB:False\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.shown + " " + c.yesCaption);
        TempDir home;
        TolvikState state(home.path());
        ASSERT_TRUE(state.captions.set("vCap4120", c.yesCaption));
        DatabaseEntry e = entry("A", "aaaaaaaaaaaaa", "1");
        e.ScheduledCode = c.code;
        e.ScheduledShown = c.shown;
        state.indexList = {{false, e}};
        // catalogueText returns the same text that a save puts in the file, so this test needs no
        // file.
        EXPECT_NE(catalogueText(state).find(c.line), std::string::npos);
    }
}

TEST(Catalogue, SaveKeepsSearchTicksByDatabaseAndTicksNewRows) {
    TempDir home;
    TolvikState state(home.path());
    // C has zero items and so gets no search row; the four databases here give the three rows A, B
    // and D.
    state.indexList = {{false, entry("A", "aaaaaaaaaaaaa", "5")},
                       {false, entry("B", "bbbbbbbbbbbbb", "3")},
                       {false, entry("C", "ccccccccccccc", "0")},
                       {false, entry("D", "ddddddddddddd", "8")}};
    // The search list as shown: sorted differently, A unticked, D ticked, with statuses; B is new.
    SearchRow d{true, {"Finish", "D", "8", "ddddddddddddd", "8", "04"}};
    SearchRow a{false, {"Stopped", "A", "5", "aaaaaaaaaaaaa", "5", "03"}};
    // Old ticks are found by real name, not by position: D is first in this list but third after
    // the save, and keeps its tick. B has no old row and comes up ticked.
    state.searchList = {d, a};
    ASSERT_TRUE(WriteDataBases(state));
    ASSERT_EQ(state.searchList.size(), 3u);
    const char* order[] = {"aaaaaaaaaaaaa", "bbbbbbbbbbbbb", "ddddddddddddd"};
    const bool ticks[] = {false, true, true};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(state.searchList[i].entry.NameRealHide, order[i]);
        EXPECT_EQ(state.searchList[i].ticked, ticks[i]);
        // Only the tick is carried over. Statuses such as "Finish" with "04" are dropped when the
        // save rebuilds the list.
        EXPECT_EQ(state.searchList[i].entry.Status, "");
        EXPECT_EQ(state.searchList[i].entry.TypeStatus, "");
    }
}

// Only the exact words "True" and "False" (after trimming) mean something in the Active and ScheduledDB
// lines.
TEST(Catalogue, ActiveAndScheduledLinesReadOnlyTrueAndFalse) {
    // "False" and an unknown word both leave the row unticked, but they differ in the schedule:
    // "False" gives "No" and "0", while "true" or "1" leaves both fields empty.
    struct Case {
        const char* value;
        bool ticked;
        const char* status;
        const char* statusCode;
        const char* scheduledShown;
        const char* scheduledCode;
    } cases[] = {
        {"True", true, "Queued", "01", "Yes", "1"},
        {"  True  ", true, "Queued", "01", "Yes", "1"},
        {"False", false, "", "", "No", "0"},
        {"true", false, "", "", "", ""},
        {"1", false, "", "", "", ""},
        {"", false, "", "", "", ""},
        {"Yes", false, "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.value + "'");
        TempDir home;
        TolvikState state(home.path());
        Block b;
        b.active = c.value;
        b.scheduled = c.value;
        writeFile(state.vPathDB + "Databases.ini", catalogueOf({b}));
        // An unknown word in these two lines is not damage, so the block loads and no problem is
        // reported.
        EXPECT_FALSE(ReadDataBases(state).damaged());
        ASSERT_EQ(state.indexList.size(), 1u);
        const IndexRow& row = state.indexList[0];
        EXPECT_EQ(row.ticked, c.ticked);
        EXPECT_EQ(row.entry.Status, c.status);
        EXPECT_EQ(row.entry.StatusCode, c.statusCode);
        EXPECT_EQ(row.entry.ScheduledShown, c.scheduledShown);
        EXPECT_EQ(row.entry.ScheduledCode, c.scheduledCode);
    }
}

TEST(Catalogue, AcceptsCrLfAndCrLineEnds) {
    Block b;
    b.active = "True";
    // Both blocks carry the same real name and both are expected as rows: the load does not drop
    // duplicates.
    std::string lf = catalogueOf({b, b});
    for (std::string end : {"\r\n", "\r"}) {
        SCOPED_TRACE(end.size());
        TempDir home;
        TolvikState state(home.path());
        std::string text;
        // In the "\r" round the file has no "\n" at all, so the reader must accept a lone carriage
        // return as a line end.
        for (char c : lf) text += c == '\n' ? end : std::string(1, c);
        writeFile(state.vPathDB + "Databases.ini", text);
        EXPECT_FALSE(ReadDataBases(state).damaged());
        ASSERT_EQ(state.indexList.size(), 2u);
        EXPECT_EQ(state.indexList[1].entry.DiskId, "UUID-1");
        EXPECT_TRUE(state.indexList[1].ticked);
    }
}

TEST(Catalogue, DamagedBlocksAreLeftOutReportedAndKeptBesideTheNextSave) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing. The NUL case
        // passes the length 5 explicitly; without it the string would stop at the NUL and be the
        // ordinary name "ab".
        void (*spoil)(Block&);
    } cases[] = {
        {"items", [](Block& b) { b.items = "12x"; }},
        {"empty items", [](Block& b) { b.items = ""; }},
        {"size", [](Block& b) { b.size = "1.5"; }},
        {"last update", [](Block& b) { b.lastUpdate = "yesterday"; }},
        {"real name with slash", [](Block& b) { b.realName = "../etc/passwd"; }},
        {"real name dot dot", [](Block& b) { b.realName = ".."; }},
        {"real name dot", [](Block& b) { b.realName = "."; }},
        {"empty real name", [](Block& b) { b.realName = ""; }},
        {"real name with NUL", [](Block& b) { b.realName = std::string("ab\0cd", 5); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir home;
        TolvikState state(home.path());
        Block first, bad, last;
        first.realName = "aaaaaaaaaaaaa";
        bad.realName = "bbbbbbbbbbbbb";
        bad.name = "Broken";
        last.realName = "ccccccccccccc";
        // Must run after the real name is set, or the real name cases would be overwritten with a
        // sound value. No case touches the name "Broken", so the report can be searched for it.
        c.spoil(bad);
        const std::string original = catalogueOf({first, bad, last});
        writeFile(state.vPathDB + "Databases.ini", original);

        CatalogueLoadReport report = ReadDataBases(state);
        ASSERT_EQ(report.problems.size(), 1u);
        EXPECT_NE(report.problems[0].find("Broken"), std::string::npos) << report.problems[0];
        ASSERT_EQ(state.indexList.size(), 2u);
        EXPECT_EQ(state.indexList[0].entry.Number, "1");
        // Number is the position of the block in the file, not of the row in the list: with block
        // 2 left out, the second row still has number 3.
        EXPECT_EQ(state.indexList[1].entry.Number, "3");
        EXPECT_EQ(state.indexList[1].entry.RealName, "ccccccccccccc");
        EXPECT_EQ(state.searchList.size(), 2u);
        EXPECT_TRUE(backups(state.vPathDB).empty());  // nothing written by a load

        ASSERT_TRUE(WriteDataBases(state));
        auto kept = backups(state.vPathDB);
        ASSERT_EQ(kept.size(), 1u);
        // The copy is the whole file as it was, byte for byte, sound blocks included. The new file
        // holds only the blocks that loaded.
        EXPECT_EQ(readFile(kept[0]), original);
        EXPECT_EQ(readFile(state.vPathDB + "Databases.ini").find("Broken"), std::string::npos);

        // The damage is kept once: the next save makes no second copy.
        ASSERT_TRUE(WriteDataBases(state));
        EXPECT_EQ(backups(state.vPathDB).size(), 1u);
    }
}

// The announced count is only a cross-check: a wrong one marks the file as damaged but does not
// limit how many blocks load. With "1" announced and two blocks present, both load.
TEST(Catalogue, DamagedHeaderStillLoadsEveryCompleteBlock) {
    Block a, b;
    a.realName = "aaaaaaaaaaaaa";
    b.realName = "bbbbbbbbbbbbb";
    // Cutting 40 bytes removes the ID line, the blank line, the 13 letters of the second real name
    // and the "e:" of its label. The text then ends in "RealNam", so the second block has no real
    // name and only the first loads.
    std::string two = catalogueOf({a, b});
    struct Case {
        const char* what;
        std::string text;
        size_t loaded;
    } cases[] = {
        {"count larger than blocks", catalogueOf({a, b}, "5"), 2},
        {"count not a number", catalogueOf({a, b}, "two"), 2},
        {"count negative", catalogueOf({a, b}, "-1"), 2},
        {"last block cut short", two.substr(0, two.size() - 40), 1},
        {"count smaller than the blocks found", catalogueOf({a, b}, "1"), 2},
        {"only the tag", kHeader, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir home;
        TolvikState state(home.path());
        writeFile(state.vPathDB + "Databases.ini", c.text);
        CatalogueLoadReport report = ReadDataBases(state);
        EXPECT_TRUE(report.damaged());
        EXPECT_EQ(state.indexList.size(), c.loaded);
        // A copy is kept in every case, also where all blocks loaded and only the count was wrong.
        ASSERT_TRUE(WriteDataBases(state));
        auto kept = backups(state.vPathDB);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(readFile(kept[0]), c.text);
    }
}

// Blocks are found by their labels: a middle block that lost one line costs that block at most, and the
// blocks after it load intact. A lost line with a sound default is read with it.
TEST(Catalogue, MissingLineOfAMiddleBlockKeepsTheBlocksAfterIt) {
    // A block without its name, include, item count, size, last update or real name is left out.
    // The other lines have a default, so the block loads without them, though the file still
    // counts as damaged.
    struct Case {
        const char* label;
        bool loads;                         // the damaged block itself still loads
        // A pointer to a member, so one check can read a different field in each case. It is null
        // where the block does not load and may be used only when loads is true.
        std::string DatabaseEntry::*field;  // and what its field reads as
        const char* value;
    } cases[] = {
        {"Active:", true, &DatabaseEntry::Status, ""},
        {"NameDatabase:", false, nullptr, ""},
        {"Include:", false, nullptr, ""},
        {"Exclude:", true, &DatabaseEntry::Exclude, ""},
        {"TotalItems:", false, nullptr, ""},
        {"SizeDatabase:", false, nullptr, ""},
        {"TimeIndex:", true, &DatabaseEntry::TimeIndex, "-"},
        {"LastUpdate:", false, nullptr, ""},
        {"ScheduledDB:", true, &DatabaseEntry::ScheduledCode, "0"},
        {"Every:", true, &DatabaseEntry::Every, "1"},
        {"TimeEvery:", true, &DatabaseEntry::TimeEvery, "2"},
        {"StartDate:", true, &DatabaseEntry::StartDate, "1700000000"},
        {"StartTime:", true, &DatabaseEntry::StartTime, "1700000000"},
        {"RealName:", false, nullptr, ""},
        {"ID:", true, &DatabaseEntry::DiskId, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir home;
        TolvikState state(home.path());
        Block a, b, last;
        a.realName = "aaaaaaaaaaaaa";
        b.realName = "bbbbbbbbbbbbb";
        b.name = "Bravo";
        // Exclude and Active differ from what a missing line reads as, so the default can be told
        // from the stored value: Exclude must come back empty and not as this path, and Status
        // empty and not "Queued".
        b.exclude = "/media/a/x/[///]";
        b.active = "True";
        last.realName = "ccccccccccccc";
        last.name = "Charlie";
        last.id = "UUID-3";
        std::string middle = b.text();
        // Finds the first match only. "Every:" is also the end of "TimeEvery:", so that case works
        // because the Every line stands before the TimeEvery line.
        const size_t at = middle.find(c.label);
        ASSERT_NE(at, std::string::npos);
        // Start of the line that holds the label, or 0 when no line break comes before it. For
        // "Active:" at offset 9 that is 0, and the erase then takes 21 characters: label, "True"
        // and the line break.
        const size_t begin = middle.rfind('\n', at) == std::string::npos ? 0 : middle.rfind('\n', at) + 1;
        middle.erase(begin, middle.find('\n', at) + 1 - begin);
        writeFile(state.vPathDB + "Databases.ini",
                  kHeader + "NumberDatabases:3\n\n" + a.text() + middle + last.text());

        CatalogueLoadReport report = ReadDataBases(state);
        EXPECT_TRUE(report.damaged());
        ASSERT_EQ(state.indexList.size(), c.loads ? 3u : 2u);
        const DatabaseEntry& after = state.indexList.back().entry;
        EXPECT_EQ(after.Name, "Charlie");
        EXPECT_EQ(after.RealName, "ccccccccccccc");
        EXPECT_EQ(after.DiskId, "UUID-3");
        // Charlie stays number 3 whether or not the middle block loaded.
        EXPECT_EQ(after.Number, "3");
        if (c.loads) {
            EXPECT_EQ(state.indexList[1].entry.RealName, "bbbbbbbbbbbbb");
            EXPECT_EQ(state.indexList[1].entry.*c.field, c.value);
        }
    }
}

// Lines that belong to no block (an editor's stray text) are reported and skipped; every block loads.
TEST(Catalogue, StrayLinesBetweenBlocksAreReportedAndSkipped) {
    TempDir home;
    TolvikState state(home.path());
    Block a, b;
    a.realName = "aaaaaaaaaaaaa";
    b.realName = "bbbbbbbbbbbbb";
    writeFile(state.vPathDB + "Databases.ini", kHeader + "NumberDatabases:2\n\n" + a.text() +
                                                   "some words someone typed\n" + b.text() + "more\n");
    CatalogueLoadReport report = ReadDataBases(state);
    ASSERT_EQ(report.problems.size(), 2u);
    EXPECT_NE(report.problems[0].find("line 20"), std::string::npos) << report.problems[0];
    ASSERT_EQ(state.indexList.size(), 2u);
    EXPECT_EQ(state.indexList[1].entry.RealName, "bbbbbbbbbbbbb");
}

TEST(Catalogue, CleanLoadForgetsEarlierDamage) {
    TempDir home;
    TolvikState state(home.path());
    Block a;
    // Announces three blocks but holds one, which is enough to count as damaged. The sound file
    // written next must end that, so the save leaves no copy.
    writeFile(state.vPathDB + "Databases.ini", catalogueOf({a}, "3"));
    EXPECT_TRUE(ReadDataBases(state).damaged());
    writeFile(state.vPathDB + "Databases.ini", catalogueOf({a}));
    EXPECT_FALSE(ReadDataBases(state).damaged());
    ASSERT_TRUE(WriteDataBases(state));
    EXPECT_TRUE(backups(state.vPathDB).empty());
}

TEST(Catalogue, UnreadableCatalogueIsMovedAsideBeforeTheNextSave) {
    TempDir home;
    TolvikState state(home.path());
    // A folder in the catalogue's place: it exists but cannot be read as a file.
    test::makeDirs(state.vPathDB + "Databases.ini");
    // The file inside shows that the folder is kept with its content. It has to leave its place
    // before the save, since a file cannot replace a folder of the same name.
    writeFile(state.vPathDB + "Databases.ini/inside", "kept");
    CatalogueLoadReport report = ReadDataBases(state);
    ASSERT_TRUE(report.damaged());
    EXPECT_TRUE(state.indexList.empty());
    ASSERT_TRUE(WriteDataBases(state));
    auto kept = backups(state.vPathDB);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(readFile(kept[0] + "/inside"), "kept");
    EXPECT_EQ(readFile(state.vPathDB + "Databases.ini"), kHeader + "NumberDatabases:0\n\n");
}

// Whatever damaged the file after it was loaded (another program, random bytes, a folder in its place),
// the save keeps it before replacing it.
TEST(Catalogue, ACatalogueDamagedSinceTheLoadIsKeptBeforeTheSave) {
    std::string noise(4096, '\0');
    // With a fixed seed the generator gives the same bytes in each run, so a failure can be
    // repeated.
    std::mt19937 random(34);
    for (char& c : noise) c = static_cast<char>(random());
    const std::string good = catalogueOf({Block{}});
    struct Case {
        const char* what;
        std::string bytes;  // written in its place; none: a folder
    } cases[] = {
        {"random bytes", noise},
        {"cut in the middle of a block", good.substr(0, good.size() / 2)},
        {"a folder in its place", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir home;
        TolvikState state(home.path());
        const std::string path = state.vPathDB + "Databases.ini";
        writeFile(path, good);
        // The load must be clean here: the save then has no reported problem to go by and has to
        // find the damage in the file on disk.
        ASSERT_FALSE(ReadDataBases(state).damaged());
        if (c.bytes.empty()) {
            // The file must go first, because a folder cannot be made under a name that a file
            // still has.
            std::filesystem::remove(path);
            test::makeDirs(path);
        } else {
            writeFile(path, c.bytes);
        }
        ASSERT_TRUE(WriteDataBases(state));
        const auto kept = backups(state.vPathDB);
        ASSERT_EQ(kept.size(), 1u);
        if (c.bytes.empty())
            EXPECT_TRUE(std::filesystem::is_directory(kept[0]));
        else
            EXPECT_EQ(readFile(kept[0]), c.bytes);
        // The list in memory wins: the new file is written from it, and nothing is taken over from
        // the damaged one.
        EXPECT_EQ(readFile(path), catalogueText(state));
        ASSERT_TRUE(WriteDataBases(state));  // kept once
        EXPECT_EQ(backups(state.vPathDB).size(), 1u);
    }
}

TEST(Catalogue, LineBreakInAValueIsRefusedAndTheFileKept) {
    TempDir home;
    TolvikState state(home.path());
    Block a;
    const std::string original = catalogueOf({a});
    writeFile(state.vPathDB + "Databases.ini", original);
    ASSERT_FALSE(ReadDataBases(state).damaged());
    // Each value has one line in the file, so this one would put "break/[///]" on a line of its
    // own. The save must refuse before it touches the file.
    state.indexList[0].entry.Include = "/home/u/line\nbreak/[///]";
    Status st = WriteDataBases(state);
    EXPECT_FALSE(st.ok);
    EXPECT_FALSE(st.message.empty());
    EXPECT_EQ(readFile(state.vPathDB + "Databases.ini"), original);
}

// The index ticks are stored by block position in the file: a block the load leaves out must not hand its
// tick to the database after it, neither at this start nor after the settings are written again.
TEST(Catalogue, StoredTicksFollowBlockPositionsPastADamagedBlock) {
    // Each letter of stored belongs to a block in the file, "t" for ticked. With the middle block
    // damaged, "ttf" gives its first letter to the first row and its third to the second, so true
    // and false; counting by rows would give true and true.
    struct Case {
        const char* what;
        int damaged;  // block left out (0-based)
        const char* stored;
        bool wantFirst, wantLast;  // ticks of the two blocks that load
    } cases[] = {
        {"middle damaged, tft", 1, "tft", true, true},  {"middle damaged, ftf", 1, "ftf", false, false},
        {"middle damaged, ttf", 1, "ttf", true, false}, {"first damaged, ftt", 0, "ftt", true, true},
        {"first damaged, tff", 0, "tff", false, false}, {"last damaged, tft", 2, "tft", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir home;
        TolvikState state(home.path());
        std::vector<Block> blocks(3);
        blocks[0].realName = "aaaaaaaaaaaaa";
        blocks[1].realName = "bbbbbbbbbbbbb";
        blocks[2].realName = "ccccccccccccc";
        blocks[c.damaged].items = "abc";
        writeFile(home / "databases/Databases.ini", catalogueOf(blocks));
        writeFile(home / "tolvik.ini", std::string("00000800:") + c.stored + "\n");
        ASSERT_TRUE(ReadDataBases(state).damaged());
        // Comes after the catalogue load, because the stored ticks are applied to rows that are
        // already in indexList. The blocks themselves say "False", so a tick seen here comes from
        // the settings.
        readINI(state);
        ASSERT_EQ(state.indexList.size(), 2u);
        EXPECT_EQ(state.indexList[0].ticked, c.wantFirst);
        EXPECT_EQ(state.indexList[1].ticked, c.wantLast);

        // Written back before the catalogue is saved, the string keeps the left-out block's place.
        ASSERT_TRUE(WriteIni(state));
        // Flipping the ticks in memory makes the next read prove itself: if it did nothing, both
        // checks would fail.
        for (auto& row : state.indexList) row.ticked = !row.ticked;
        readINICheckDB(state);
        EXPECT_EQ(state.indexList[0].ticked, c.wantFirst);
        EXPECT_EQ(state.indexList[1].ticked, c.wantLast);
    }
}

}  // namespace
}  // namespace tolvik
