/*
 * Checks how settings travel to and from tolvik.ini, a text file of lines holding an eight-digit
 * key, a colon and a value. The tests build a TolvikState on a temporary home, often change it
 * through a Settings reference to the same object, and call WriteIni or readINI. Where a second
 * state is opened on the same home, it plays the next start of the program and learns the saved
 * values from disk. Tick strings carry no names and are matched to list rows by position, so the
 * lists must be filled before ticks are applied.
 */
#include "store/settings.h"

#include <gtest/gtest.h>

#include <map>

#include "store/catalogue.h"
#include "support/test_support.h"

namespace tolvik {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// A 't' gives a ticked row and any other character an unticked one, so "tft" makes three rows with
// the middle one off. The entries keep their default values.
std::vector<IndexRow> indexRows(std::string_view ticks) {
    std::vector<IndexRow> rows;
    for (char c : ticks) rows.push_back({c == 't', {}});
    return rows;
}

std::string ticksOf(const std::vector<IndexRow>& rows) { return tickString(rows); }

// Compares the whole file byte for byte, so a moved key, a reworded heading or a changed default
// fails here even when reading still works. Fields not set below appear with their defaults, such
// as height 400 and splitter 336.
TEST(Settings, WritesEveryLineInOrder) {
    TempDir home;
    TolvikState state(home.path());
    state.vFontName = "DejaVu Sans";
    state.vFontSize = "9";
    state.vLangTolvik = "Deutsch.txt";
    // These two lists become the tick strings: the index rows give "tft" under key 800, and the
    // search rows, off then on, give "ft" under key 700.
    state.indexList = indexRows("tft");
    state.searchList = {{false, {}}, {true, {}}};
    Settings& w = state;
    w.windowState = WindowState::Maximized;
    w.width = 1000;
    w.top = -5;
    // Column keys rise in tens from the start of their block: widths[5] of the results lands on
    // 100 + 5 * 10, key 150, and positions[9] of the index list on 600 + 9 * 10, key 690.
    w.results.widths[5] = 77;
    w.indexDb.positions[9] = 11;
    w.treePreview = true;
    w.gridLines = false;
    ASSERT_TRUE(WriteIni(state));
    // The databases folder depends on the temporary home, so it is spliced in. It is taken from
    // state after the write, because WriteIni may replace a folder that does not exist.
    const std::string want =
        ";Tolvik INI\n;Font Tolvik\n00000000:DejaVu Sans\n;Language "
        "File\n00000010:Deutsch.txt\n;Size\n00000020:9\n"
        ";Windows State wsNormal - wsMaximized - wsMinimized\n00000030:wsMaximized\n"
        ";Size Form\n00000040:1000\n00000050:400\n;Location Form\n00000060:-5\n00000070:0\n"
        ";Size Columns "
        "Results\n00000100:150\n00000110:150\n00000120:100\n00000130:100\n00000140:150\n00000150:77\n"
        ";Position Columns Results\n00000200:1\n00000210:2\n00000220:3\n00000230:4\n00000240:5\n00000250:6\n"
        ";Size Columns Select DB\n00000300:70\n00000310:120\n00000320:95\n"
        ";Position Columns Select DB\n00000400:1\n00000410:2\n00000420:3\n"
        ";Size Columns Index DB\n00000500:80\n00000510:150\n00000520:150\n00000530:150\n00000540:100\n"
        "00000550:100\n00000560:150\n00000570:150\n00000580:100\n00000590:200\n"
        ";Position Columns Index DB\n00000600:2\n00000610:3\n00000620:4\n00000630:5\n00000640:6\n00000650:7\n"
        "00000660:8\n00000670:9\n00000680:10\n00000690:11\n"
        ";Check DbSearch\n00000700:ft\n;Check DbIndex\n00000800:tft\n;Check TreeDB\n00001000:t\n"
        ";Spliter Position\n00001010:336\n;Check GridLines\n00001020:f\n;Original Icon\n00001030:f\n"
        ";DB Path\n00001040:" +
        state.vPathDB + "\n;Show Icons\n00001060:t\n;Search As You Type\n00001080:t\n";
    EXPECT_EQ(readFile(home / "tolvik.ini"), want);
}

// Full screen keeps the heading of the window state but leaves out its value line, so a later read
// finds no state there and stays with its default.
TEST(Settings, FullScreenWritesNoStateLineAndMissingDbFolderFallsBack) {
    TempDir home;
    TolvikState state(home.path());
    // The folder is not created, which is what makes WriteIni fall back to the one under home.
    state.vPathDB = home / "gone/";
    Settings& w = state;
    w.windowState = WindowState::FullScreen;
    ASSERT_TRUE(WriteIni(state));
    std::string text = readFile(home / "tolvik.ini");
    EXPECT_EQ(text.find("00000030:"), std::string::npos);
    EXPECT_NE(text.find(";Windows State wsNormal - wsMaximized - wsMinimized\n;Size Form\n"),
              std::string::npos);
    // The fallback is stored in the state as well as in the file, so the running program and the
    // next start agree on the folder.
    EXPECT_EQ(state.vPathDB, home / "databases/");
    // The / binds tighter than the +, so the folder path is joined first and then placed between
    // the key and the line end.
    EXPECT_NE(text.find("\n00001040:" + home / "databases/" + "\n"), std::string::npos);
}

// A key that is written but not read back would show up as its default, so the values are mostly
// chosen away from the defaults.
TEST(Settings, WriteThenReadGivesTheSameValues) {
    TempDir home;
    TolvikState state(home.path());
    state.vFontName = "Noto Sans";
    state.vFontSize = "12";
    Settings& w = state;
    w.windowState = WindowState::Minimized;
    w.width = 1200;
    w.height = 700;
    w.top = 30;
    w.left = 40;
    // The comma makes both assignments one loop body. Positions run backwards, here 6 down to 1,
    // so columns read in the wrong order do not match.
    for (int i = 0; i < 6; ++i) w.results.widths[i] = 60 + i, w.results.positions[i] = 6 - i;
    for (int i = 0; i < 3; ++i) w.selectDb.widths[i] = 90 + i, w.selectDb.positions[i] = 3 - i;
    for (int i = 0; i < 10; ++i) w.indexDb.widths[i] = 110 + i, w.indexDb.positions[i] = 20 - i;
    w.treePreview = true;
    w.splitter = 401;
    w.gridLines = false;
    w.CreateIconOK = true;
    w.xShowIcons = false;
    w.searchAsYouType = false;
    ASSERT_TRUE(WriteIni(state));

    // A fresh state on the same home shares no memory with the first one; its values are either
    // defaults or come from the file.
    TolvikState again(home.path());
    Settings& r = again;
    SettingsReadReport report = readINI(again);
    EXPECT_TRUE(report.found);
    EXPECT_TRUE(report.skipped.empty());
    EXPECT_EQ(again.vFontName, "Noto Sans");
    EXPECT_EQ(again.vFontSize, "12");
    EXPECT_EQ(r.vFontSize, "12");
    EXPECT_EQ(r.windowState, WindowState::Minimized);
    // Centring has no key of its own in the file: reading a saved width is enough to clear it.
    EXPECT_FALSE(r.centred);
    EXPECT_EQ(r.width, 1200);
    EXPECT_EQ(r.height, 700);
    EXPECT_EQ(r.top, 30);
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.results.widths, w.results.widths);
    EXPECT_EQ(r.results.positions, w.results.positions);
    EXPECT_EQ(r.selectDb.widths, w.selectDb.widths);
    EXPECT_EQ(r.selectDb.positions, w.selectDb.positions);
    EXPECT_EQ(r.indexDb.widths, w.indexDb.widths);
    EXPECT_EQ(r.indexDb.positions, w.indexDb.positions);
    EXPECT_TRUE(r.treePreview);
    EXPECT_EQ(r.splitter, 401);
    EXPECT_FALSE(r.gridLines);
    EXPECT_TRUE(r.CreateIconOK);
    EXPECT_FALSE(r.xShowIcons);
    EXPECT_FALSE(r.searchAsYouType);
    EXPECT_EQ(again.vPathDB, state.vPathDB);
}

// Runs small hand-written files through readINI. The checks are lambdas without captures, so they
// convert to plain function pointers and get the state, its settings and the report as arguments.
TEST(Settings, ReadingRules) {
    struct Case {
        const char* what;
        std::string file;
        void (*check)(const TolvikState&, const Settings&, const SettingsReadReport&);
    } cases[] = {
        {"a width alone stops centring and changes nothing else", "00000040:1000\n",
         [](const TolvikState& s, const Settings& r, const SettingsReadReport&) {
             // An untouched Settings supplies the expected defaults, so these comparisons follow a
             // changed height or splitter default.
             Settings d;
             EXPECT_EQ(r.width, 1000);
             EXPECT_FALSE(r.centred);
             EXPECT_EQ(r.height, d.height);
             EXPECT_EQ(r.windowState, WindowState::Normal);
             EXPECT_EQ(r.splitter, d.splitter);
             EXPECT_TRUE(r.gridLines);
             EXPECT_TRUE(r.searchAsYouType);  // a file of an older version: on
             EXPECT_EQ(s.vFontSize, "10");
             EXPECT_EQ(s.vLangTolvik, "Default");
         }},
        {"search as you type off, and a bad value that leaves it", "00001080:f\n00001080:no\n",
         [](const TolvikState&, const Settings& r, const SettingsReadReport& rep) {
             // The first line turns the option off; "no" is neither t nor f, so it is reported as
             // skipped and does not bring back the default.
             EXPECT_FALSE(r.searchAsYouType);
             EXPECT_EQ(rep.skipped.size(), 1u);
         }},
        {"blanks around the value and the line", "   00000050:   512   \r\n  00000000:  Liberation Serif  \n",
         [](const TolvikState& s, const Settings& r, const SettingsReadReport&) {
             // Blanks are dropped before the key, after the colon and at the line end, along with
             // the carriage return, while the blank inside the font name stays.
             EXPECT_EQ(r.height, 512);
             EXPECT_EQ(s.vFontName, "Liberation Serif");
         }},
        {"full-screen state is read", "00000030:wsFullScreen\n",
         [](const TolvikState&, const Settings& r, const SettingsReadReport&) {
             // The reader accepts this state although WriteIni does not write it.
             EXPECT_EQ(r.windowState, WindowState::FullScreen);
         }},
        {"an unknown state is ignored", "00000030:wsMaximized\n00000030:wsHuge\n",
         [](const TolvikState&, const Settings& r, const SettingsReadReport&) {
             // The unknown word does not reset the state to Normal; the value of the earlier line
             // stands.
             EXPECT_EQ(r.windowState, WindowState::Maximized);
         }},
        {"a later line wins", "00001010:100\n00001010:200\n00001020:f\n00001020:t\n",
         [](const TolvikState&, const Settings& r, const SettingsReadReport&) {
             EXPECT_EQ(r.splitter, 200);
             EXPECT_TRUE(r.gridLines);
         }},
        {"a bad number skips its line and reading goes on",
         "00000050:abc\n00000020:big\n00000110:99999999999\n00000060:7\n00000040:\n",
         [](const TolvikState& s, const Settings& r, const SettingsReadReport& rep) {
             // Four of the five lines fail: "abc", "big", a number too large for a 32-bit integer,
             // and a missing value. Their fields keep the defaults, and the font size must be
             // numeric although it is held as text.
             EXPECT_EQ(r.height, 400);
             EXPECT_EQ(s.vFontSize, "10");
             EXPECT_EQ(r.results.widths[1], 150);
             EXPECT_EQ(r.top, 7);
             // The width line was skipped, so the window stays centred; the top value that was
             // read does not stop centring by itself.
             EXPECT_TRUE(r.centred);
             EXPECT_EQ(rep.skipped.size(), 4u);
         }},
        {"comments, unknown keys and short lines are skipped", ";00000040:5\n00001050:x\n0000004\nfoo\n\n",
         [](const TolvikState&, const Settings& r, const SettingsReadReport& rep) {
             // The commented width line has no effect. Lines of these kinds are passed over
             // without a report entry, unlike a known key with a bad value.
             EXPECT_EQ(r.width, 938);
             EXPECT_TRUE(rep.skipped.empty());
         }},
        {"databases folder gets its separator", "00001040:/srv/tolvik/dbs\n",
         [](const TolvikState& s, const Settings&, const SettingsReadReport&) {
             // The path gains its closing slash on reading. The test does not create this folder,
             // so the existence check belongs to writing.
             EXPECT_EQ(s.vPathDB, "/srv/tolvik/dbs/");
         }},
        {"a missing language file changes nothing", "00000010:Klingon.txt\n",
         [](const TolvikState& s, const Settings& r, const SettingsReadReport&) {
             // Only Test.txt is written for these cases, so the named file cannot be loaded and
             // the earlier language name stays.
             EXPECT_EQ(s.vLangTolvik, "Default");
             EXPECT_EQ(r.vLangTolvik, "Default");
         }},
        {"an existing language file is loaded", "00000010:Test.txt\n",
         [](const TolvikState& s, const Settings& r, const SettingsReadReport&) {
             EXPECT_EQ(s.vLangTolvik, "Test.txt");
             EXPECT_EQ(r.vLangTolvik, "Test.txt");
             // The caption proves that the file was loaded and not just named: " Probe;" loses its
             // leading blank and its closing semicolon.
             EXPECT_EQ(s.captions.get("vCap0010"), "Probe");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir home;
        TolvikState state(home.path());
        // The language file has to be on disk before readINI runs, since reading key 10 also loads
        // the captions.
        test::makeDirs(state.vPathLng);
        writeFile(state.vPathLng + "Test.txt", "vCap0010= Probe;\n");
        writeFile(home / "tolvik.ini", c.file);
        const Settings& r = state;
        SettingsReadReport rep = readINI(state);
        EXPECT_TRUE(rep.found);
        c.check(state, r, rep);
    }
}

TEST(Settings, MissingFileKeepsDefaults) {
    TempDir home;
    TolvikState state(home.path());
    const Settings& r = state;
    // The found flag tells a missing file from one without a usable line, for which it is still
    // true.
    EXPECT_FALSE(readINI(state).found);
    EXPECT_EQ(r.width, 938);
    EXPECT_TRUE(r.centred);
    EXPECT_EQ(state.vPathDB, home / "databases/");
}

// The shorter of list and string sets how many rows can change, and the number of rows stays the
// same. With "fttff" and "tft", the first three rows become t, f, t and the last two remain f.
TEST(Settings, TickStringsApplyByPosition) {
    struct Case {
        const char* rows;   // ticks before
        const char* ticks;  // string applied
        const char* want;
    } cases[] = {
        {"ff", "tft", "tf"},        // extra characters ignored
        {"fttff", "tft", "tftff"},  // rows past the string keep their tick
        {"ttttt", "tft", "tfttt"}, {"tt", "", "tt"},
        {"tf", "xt", "tt"},  // neither 't' nor 'f': the row keeps its tick
        {"", "ttt", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.rows) + " <- " + c.ticks);
        auto rows = indexRows(c.rows);
        applyTickString(rows, c.ticks);
        EXPECT_EQ(ticksOf(rows), c.want);
    }
}

TEST(Settings, CheckDbAppliesOnlyTheTwoTickStrings) {
    TempDir home;
    TolvikState state(home.path());
    writeFile(home / "tolvik.ini", "00000700:ft\n00000800: tf \n00000040:1000\n00000000:Other\n");
    // The index string is read without its blanks as "tf": on "ftt" it sets the first row, clears
    // the second and leaves the third, giving "tft". The search string "ft" turns t, f, t into f,
    // t, t.
    state.indexList = indexRows("ftt");
    state.indexList[1].entry.Status = "Queued";
    state.searchList = {{true, {}}, {false, {}}, {true, {}}};
    readINICheckDB(state);
    EXPECT_EQ(tickString(state.indexList), "tft");
    EXPECT_EQ(tickString(state.searchList), "ftt");
    EXPECT_EQ(state.indexList[1].entry.Status, "Queued");  // only the tick changes
    // The file also holds a font line, but readINICheckDB leaves it alone and the default name
    // remains.
    EXPECT_EQ(state.vFontName, "Sans Serif");
}

// Sorting a list after the last catalogue save must not hand its ticks to other databases at the next start.
TEST(Settings, TicksOfSortedListsReturnToTheirDatabasesAfterARestart) {
    TempDir home;
    std::map<std::string, bool> indexTicks, searchTicks;
    {
        // The inner scope ends this state before the restart, so just the saved files and the two
        // maps of expected ticks outlive it.
        TolvikState state(home.path());
        for (auto [name, items] :
             {std::pair{"aaaaaaaaaaaaa", "5"}, {"bbbbbbbbbbbbb", "0"}, {"ccccccccccccc", "7"}}) {
            IndexRow row;
            row.entry.RealName = name;
            row.entry.Name = name;
            row.entry.Items = items;
            row.entry.SizeBytes = "1";
            row.entry.LastUpdate = "0";
            state.indexList.push_back(row);
        }
        // Saving the catalogue fixes the order the ticks must follow. It also builds the search
        // list, where b is missing because it has no items.
        ASSERT_TRUE(WriteDataBases(state));                   // search list: a, c, both ticked
        state.indexList[0].ticked = true;                     // a
        state.searchList[1].ticked = false;                   // c
        std::swap(state.indexList[0], state.indexList[2]);    // index list sorted: c, b, a
        std::swap(state.searchList[0], state.searchList[1]);  // search list sorted: c, a
        // Ticks are noted by database name after the sort, so the comparison at the end does not
        // depend on list order.
        for (const auto& r : state.indexList) indexTicks[r.entry.RealName] = r.ticked;
        for (const auto& r : state.searchList) searchTicks[r.entry.NameRealHide] = r.ticked;
        // WriteIni has to put the ticks back in catalogue order. In the sorted order the search
        // ticks would be "ft", and a, first in the catalogue, would come back unticked.
        ASSERT_TRUE(WriteIni(state));
    }
    TolvikState state(home.path());
    // The catalogue is loaded first because ticks apply to existing rows; on empty lists the tick
    // strings would have no effect.
    ASSERT_FALSE(ReadDataBases(state).damaged());
    readINICheckDB(state);
    ASSERT_EQ(state.indexList.size(), 3u);
    ASSERT_EQ(state.searchList.size(), 2u);
    for (const auto& r : state.indexList) {
        SCOPED_TRACE(r.entry.RealName);
        EXPECT_EQ(r.ticked, indexTicks[r.entry.RealName]);
    }
    for (const auto& r : state.searchList) {
        SCOPED_TRACE(r.entry.NameRealHide);
        EXPECT_EQ(r.ticked, searchTicks[r.entry.NameRealHide]);
    }
}

// Key 1070: the databases indexed when their disk is connected. Names the catalogue no longer holds are left
// out at the next write, unless a damaged block of the last load might be theirs.
TEST(Settings, IndexOnConnectNamesFollowTheCatalogue) {
    TempDir home;
    TolvikState state(home.path());
    for (const char* name : {"aaaaaaaaaaaaa", "bbbbbbbbbbbbb"}) {
        IndexRow row;
        row.entry.RealName = row.entry.Name = name;
        state.indexList.push_back(row);
    }
    Settings& w = state;
    setIndexOnConnect(w, "bbbbbbbbbbbbb", true);
    setIndexOnConnect(w, "gonegonegonex", true);  // deleted since
    setIndexOnConnect(w, "aaaaaaaaaaaaa", true);
    setIndexOnConnect(w, "aaaaaaaaaaaaa", true);  // once only
    EXPECT_TRUE(indexesOnConnect(w, "aaaaaaaaaaaaa"));
    // The deleted name is left out of the file but stays in the settings in memory, as the last
    // write of this test shows. The others keep the order in which they were switched on, not that
    // of the catalogue.
    ASSERT_TRUE(WriteIni(state));
    std::string text = readFile(home / "tolvik.ini");
    EXPECT_NE(text.find("\n;Show Icons\n00001060:t\n;Index When Connected\n"
                        "00001070:bbbbbbbbbbbbb[///]aaaaaaaaaaaaa[///]\n"),
              std::string::npos)
        << text;

    TolvikState again(home.path());
    Settings& r = again;
    EXPECT_TRUE(readINI(again).skipped.empty());
    EXPECT_EQ(r.indexOnConnect, (std::vector<std::string>{"bbbbbbbbbbbbb", "aaaaaaaaaaaaa"}));
    // This reader goes to the file: the settings in memory still hold the deleted name, yet the
    // result has two names.
    EXPECT_EQ(readIndexOnConnect(state), r.indexOnConnect);

    // Switched off for both: the key is not written at all, as in a file of a user who never used it.
    setIndexOnConnect(w, "aaaaaaaaaaaaa", false);
    setIndexOnConnect(w, "bbbbbbbbbbbbb", false);
    EXPECT_FALSE(indexesOnConnect(w, "aaaaaaaaaaaaa"));
    ASSERT_TRUE(WriteIni(state));
    // The deleted name is still in memory, but as it is not in the catalogue no name is left to
    // write, and the whole key goes.
    EXPECT_EQ(readFile(home / "tolvik.ini").find("00001070"), std::string::npos);

    // A block the last load left out keeps every name: it may be that database's.
    state.catalogueOrder = {{"aaaaaaaaaaaaa", false}, {"", false}};
    // Neither this name nor the deleted one is in the index list, so both would be dropped without
    // the block that was left out.
    setIndexOnConnect(w, "unknownunknow", true);
    ASSERT_TRUE(WriteIni(state));
    EXPECT_EQ(readIndexOnConnect(state), (std::vector<std::string>{"gonegonegonex", "unknownunknow"}));
}

TEST(Settings, IndexOnConnectReadsOnlyPlainNames) {
    struct Case {
        const char* value;
        std::vector<std::string> want;
    } cases[] = {
        {"abc[///]def[///]", {"abc", "def"}},
        {"abc[///]def", {"abc", "def"}},            // a last name without its separator
        {"abc[///][///]abc[///]", {"abc"}},         // empty and repeated names
        {"../x[///]..[///].[///]ok[///]", {"ok"}},  // never a path
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        TempDir home;
        TolvikState state(home.path());
        writeFile(home / "tolvik.ini", std::string("00001070:") + c.value + "\n");
        const Settings& r = state;
        readINI(state);
        // The full read and the direct read of this one key must apply the same rules, so both are
        // checked. A refused name does not spoil the list: "ok" survives after the three path-like
        // names.
        EXPECT_EQ(r.indexOnConnect, c.want);
        EXPECT_EQ(readIndexOnConnect(state), c.want);
    }
}

// Keys 1110 and 1120: the databases that list the members of their archives, and the read budget. Written
// after the existing keys, the budget only when not the default; a file without them lists none.
TEST(Settings, ArchiveNamesAndBudget) {
    TempDir home;
    TolvikState state(home.path());
    for (const char* name : {"aaaaaaaaaaaaa", "bbbbbbbbbbbbb"}) {
        IndexRow row;
        row.entry.RealName = row.entry.Name = name;
        state.indexList.push_back(row);
    }
    Settings& w = state;
    // The first write has no archive names and the default budget, so both keys are absent and the
    // direct readers must answer with an empty list and 512.
    ASSERT_TRUE(WriteIni(state));
    std::string text = readFile(home / "tolvik.ini");
    EXPECT_EQ(text.find("00001110"), std::string::npos);
    EXPECT_EQ(text.find("00001120"), std::string::npos);
    EXPECT_TRUE(readArchiveNames(state).empty());
    EXPECT_EQ(readArchiveBudgetMegabytes(state), 512);

    setListsArchives(w, "bbbbbbbbbbbbb", true);
    // Fingerprints are switched on for the other database, so that key 1100 is present and the
    // order of the three keys can be checked.
    setKeepsFingerprints(w, "aaaaaaaaaaaaa", true);
    w.archiveBudgetMegabytes = 64;
    ASSERT_TRUE(WriteIni(state));
    text = readFile(home / "tolvik.ini");
    EXPECT_NE(text.find("00001100:aaaaaaaaaaaaa[///]\n;List Archives\n00001110:bbbbbbbbbbbbb[///]\n"
                        ";Archive Read Budget MB\n00001120:64\n"),
              std::string::npos)
        << text;
    TolvikState again(home.path());
    Settings& r = again;
    EXPECT_TRUE(readINI(again).skipped.empty());
    EXPECT_EQ(r.archives, (std::vector<std::string>{"bbbbbbbbbbbbb"}));
    EXPECT_TRUE(listsArchives(r, "bbbbbbbbbbbbb"));
    // This database keeps fingerprints but does not list archives; the two lists must not mix.
    EXPECT_FALSE(listsArchives(r, "aaaaaaaaaaaaa"));
    EXPECT_EQ(r.archiveBudgetMegabytes, 64);
    EXPECT_EQ(readArchiveNames(state), r.archives);
    EXPECT_EQ(readArchiveBudgetMegabytes(state), 64);

    // A budget that is no number is skipped; one out of range is brought into it.
    for (const auto& [value, want, skipped] :
         {std::tuple{"abc", 512, true}, std::tuple{"0", 1, false}, std::tuple{"2048", 2048, false}}) {
        SCOPED_TRACE(value);
        // The file is replaced on each pass and read into a new state, so no value carries over
        // from the previous one.
        writeFile(home / "tolvik.ini", std::string("00001120:") + value + "\n");
        TolvikState b(home.path());
        // Just "abc" counts as skipped and leaves 512. The 0 is raised to 1 without a report
        // entry, and 2048 is taken as it is.
        EXPECT_EQ(readINI(b).skipped.size(), skipped ? 1u : 0u);
        EXPECT_EQ(b.archiveBudgetMegabytes, want);
    }
}

}  // namespace
}  // namespace tolvik
