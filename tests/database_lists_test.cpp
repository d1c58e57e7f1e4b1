/*
 * Exercises the index list and the search list through their writers, sorts, tick rules and stored
 * column order. A Recorder acts as listener and turns notices into lines of text, so a test can
 * compare a change with what was announced. Fixture ties a state in a temporary home to such a
 * recorder and adds real databases, which index runs, edits, saves, reloads and a search then work
 * on. The sorts compare numbers kept beside the texts, so a changed text must be parsed again
 * before a sort can see it.
 */
#include "store/database_lists.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <thread>
#include <vector>

#include "core/format.h"
#include "core/local_time.h"
#include "index/index_run.h"
#include "search/search_run.h"
#include "store/catalogue.h"
#include "store/database_edit.h"
#include "support/test_support.h"

namespace tolvik {
namespace {

using test::makeDirs;
using test::TempDir;
using test::writeFile;

// Records every notice as one line, e.g. "changed I 0-0", "rebuild S".
struct Recorder : ListListener {
    // Lines stand in the order the notices came, so comparing the whole log also checks that
    // brackets open and close in the right order. Tests clear it before the step they look at.
    std::vector<std::string> log;
    static char id(ListId l) { return l == ListId::Index ? 'I' : 'S'; }
    void rowsChanged(ListId l, int a, int b) override {
        log.push_back(std::string("changed ") + id(l) + " " + std::to_string(a) + "-" + std::to_string(b));
    }
    void rowsAboutToBeInserted(ListId l, int a, int b) override {
        log.push_back(std::string("insert ") + id(l) + " " + std::to_string(a) + "-" + std::to_string(b));
    }
    void rowsInserted(ListId l) override { log.push_back(std::string("inserted ") + id(l)); }
    void rowsAboutToBeRemoved(ListId l, int a, int b) override {
        log.push_back(std::string("remove ") + id(l) + " " + std::to_string(a) + "-" + std::to_string(b));
    }
    void rowsRemoved(ListId l) override { log.push_back(std::string("removed ") + id(l)); }
    void listAboutToBeRebuilt(ListId l) override { log.push_back(std::string("rebuild ") + id(l)); }
    void listRebuilt(ListId l) override { log.push_back(std::string("rebuilt ") + id(l)); }
    // Matches a whole line exactly and ignores its position; used where a step may announce more
    // than the test pins down.
    bool has(const std::string& line) const {
        for (const auto& l : log)
            if (l == line) return true;
        return false;
    }
};

// The member order matters: the state is built from the path of home, so home must come first. The
// listener is set in the constructor body, when rec already exists, and this makes the test's
// thread the owner of the lists.
struct Fixture {
    TempDir home;
    TolvikState state{home.path()};
    Recorder rec;
    Fixture() { state.setListener(&rec); }

    // Adds a database over a folder with one small file in a subfolder, so that a later index run
    // finds something to count. The failure check is an EXPECT because gtest's ASSERT macros
    // return without a value and do not compile in a function that returns int.
    int add(const std::string& title, bool ticked = true) {
        std::string folder = home / title;
        makeDirs(folder + "/sub");
        writeFile(folder + "/sub/a.txt", "x");
        DatabaseForm f = newDatabaseForm(nowLocalSeconds());
        f.title = title;
        f.includeText = folder;
        int row = -1;
        Status st = newDatabase(state, f, {}, nowLocalSeconds(), ticked, row);
        EXPECT_TRUE(st.ok) << st.message;
        return row;
    }
};

// Builds a row from texts and then derives its numbers. Without readNumbers the comparisons would
// see the default numbers and not the texts given here.
DatabaseEntry entryWith(std::string items, std::string timeIndex, std::string name) {
    DatabaseEntry e;
    e.Items = std::move(items);
    e.TimeIndex = std::move(timeIndex);
    e.Name = std::move(name);
    readNumbers(e);
    return e;
}

// Each writer of the lists changes them as it says and announces just that.
TEST(CatalogueListsWriters, EachWriterAnnouncesItsChange) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table may capture nothing and act only
        // on the lists passed in.
        void (*write)(CatalogueLists&);
        std::vector<std::string> log;
        size_t indexRows, searchRows;
        bool firstTicked;  // of the index row the change leaves first
    } cases[] = {
        {"one index row",
         [](CatalogueLists& l) { l.editIndexRow(0, [](IndexRow& r) { r.ticked = true; }); },
         {"changed I 0-0"},
         3,
         2,
         true},
        {"one search row",
         [](CatalogueLists& l) { l.editSearchRow(1, [](SearchRow& r) { r.entry.Status = "x"; }); },
         {"changed S 1-1"},
         3,
         2,
         false},
        {"index rows from the second",
         [](CatalogueLists& l) {
             // The callback receives the whole list, so rows[0] is its first row, as the expected
             // tick shows. The 1 only sets where the announced range starts: with three rows the
             // notice says 1-2, and the change to row 0 goes unannounced.
             l.editIndexRows([](std::vector<IndexRow>& rows) { rows[0].ticked = true; }, 1);
         },
         {"changed I 1-2"},
         3,
         2,
         true},
        {"every search row",
         [](CatalogueLists& l) { l.editSearchRows([](std::vector<SearchRow>&) {}); },
         {"changed S 0-1"},
         3,
         2,
         false},
        {"a row appended",
         [](CatalogueLists& l) {
             // The notice names the place the new row will take: three rows hold places 0 to 2, so
             // it says 3-3.
             l.appendIndexRow({true, {}});
         },
         {"insert I 3-3", "inserted I"},
         4,
         2,
         false},
        {"the first row removed",
         [](CatalogueLists& l) { l.removeIndexRow(0); },
         {"remove I 0-0", "removed I"},
         2,
         2,
         true},
        {"the search list rebuilt",
         [](CatalogueLists& l) { l.rebuildSearchList([](std::vector<SearchRow>& rows) { rows.clear(); }); },
         {"rebuild S", "rebuilt S"},
         3,
         0,
         false},
        {"both lists rebuilt",
         [](CatalogueLists& l) {
             // Both lists are announced before the callback runs on them, and the closing notices
             // come in reverse order, so the search list's bracket lies inside that of the index
             // list. The index list shrinks from three rows to one and the search list grows from
             // two to three.
             l.rebuildLists([](std::vector<IndexRow>& index, std::vector<SearchRow>& search) {
                 index.resize(1);
                 search.push_back({});
             });
         },
         {"rebuild I", "rebuild S", "rebuilt S", "rebuilt I"},
         1,
         3,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CatalogueLists lists;
        // Only the middle index row is ticked. Removing the first row therefore brings a ticked
        // one to the front, which tells a removal at the right place from one at the end.
        lists.indexList = {{false, {}}, {true, {}}, {false, {}}};
        lists.searchList = {{true, {}}, {false, {}}};
        Recorder rec;
        // Set after the lists are filled, so the log holds nothing but the notices of the writer
        // under test.
        lists.setListener(&rec);
        c.write(lists);
        EXPECT_EQ(rec.log, c.log);
        EXPECT_EQ(lists.indexList.size(), c.indexRows);
        EXPECT_EQ(lists.searchList.size(), c.searchRows);
        if (!lists.indexList.empty()) {
            EXPECT_EQ(lists.indexList[0].ticked, c.firstTicked);
        }
    }
}

// The thread that set the listener alone may change the lists; without a listener (a worker's own copy)
// any thread may.
TEST(CatalogueListsWriters, TheListenersThreadOwnsTheLists) {
    CatalogueLists lists;
    Recorder rec;
    bool elsewhere = false;
    // The join makes the thread's write to the flag visible here before it is checked.
    std::thread([&] { elsewhere = lists.onOwnerThread(); }).join();
    EXPECT_TRUE(elsewhere);
    lists.setListener(&rec);
    EXPECT_TRUE(lists.onOwnerThread());
    std::thread([&] { elsewhere = lists.onOwnerThread(); }).join();
    EXPECT_FALSE(elsewhere);
}

TEST(DatabaseListSort, ComparisonsByColumn) {
    using C = IndexColumn;
    // Pairs are picked so that a plain text comparison would give another answer. "10" is below
    // "9" as text but above it as a number; "01m 05s " is 65 seconds and beats "59s " although its
    // first character is smaller; "Zed" follows "apple" once case is ignored, while the byte Z
    // comes before a.
    struct Case {
        C column;
        DatabaseEntry a, b;
        int expected;
    } cases[] = {
        {C::ItemsShown, entryWith("10", "", ""), entryWith("9", "", ""), 1},  // items as numbers, not text
        {C::ItemsShown, entryWith("x", "", ""), entryWith("0", "", ""), 0},   // unreadable counts as 0
        {C::TimeIndex, entryWith("", "01m 05s ", ""), entryWith("", "59s ", ""), 1},
        {C::TimeIndex, entryWith("", "0.5s", ""), entryWith("", "-", ""), 0},
        {C::TimeIndex, entryWith("", "0s", ""), entryWith("", "01s ", ""), -1},
        {C::Name, entryWith("", "", "apple"), entryWith("", "", "APPLE"), 0},  // A-Z equal a-z
        {C::Name, entryWith("", "", "Zed"), entryWith("", "", "apple"), 1},
        {C::Name, entryWith("", "", "ab"), entryWith("", "", "abc"), -1},
        {C::ExcludeShown, entryWith("", "", "b"), entryWith("", "", "a"), 0},  // both excluded folders empty
        {C::Tick, entryWith("", "", "b"), entryWith("", "", "a"), 0},          // the tick has no key
        {C::Count, entryWith("", "", "b"), entryWith("", "", "a"), 0},         // no such column
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("column " + std::to_string(static_cast<int>(c.column)));
        // The result is checked as exactly -1, 0 or 1, not just by its sign.
        EXPECT_EQ(compareIndexRows(c.a, c.b, static_cast<int>(c.column)), c.expected);
    }
    SearchDbEntry x, y;
    x.itemCount = 10;
    y.itemCount = 9;
    // itemCount was set by hand and the text field left alone, so this shows that the comparison
    // uses the number.
    EXPECT_EQ(compareSearchRows(x, y, static_cast<int>(SelectColumn::Item)), 1);
    EXPECT_EQ(compareSearchRows(x, y, static_cast<int>(SelectColumn::Count)), 0);
}

// Every writer of a row's counts, sizes and times sets the numbers the sorts compare: a new database, an
// index run, an edit, a reload of the catalogue.
TEST(DatabaseListSort, NumbersFollowEveryWriterOfTheTexts) {
    Fixture fx;
    fx.add("one");
    fx.add("two");
    // Parses a copy of each row's texts afresh and compares the result with the numbers the row
    // carries. A writer that changed a text and left the old number behind would fail here, under
    // the name of its step.
    auto expectNumbersOfTexts = [&](const char* step) {
        SCOPED_TRACE(step);
        for (const IndexRow& r : fx.state.indexList) {
            DatabaseEntry parsed = r.entry;
            readNumbers(parsed);
            EXPECT_EQ(r.entry.numbers, parsed.numbers) << r.entry.Name;
        }
        for (const SearchRow& r : fx.state.searchList) {
            int64_t items = 0;
            ASSERT_TRUE(parseInt64(r.entry.ItemRealHide, items));
            EXPECT_EQ(r.entry.itemCount, items) << r.entry.Name;
        }
    };
    expectNumbersOfTexts("new");
    // Guards against an empty agreement: texts and numbers that are both zero would pass the
    // comparison above without proving anything.
    EXPECT_GT(fx.state.indexList[0].entry.numbers.lastUpdate, 0);
    IndexRun run(fx.state);
    ASSERT_EQ(run.press(), IndexPress::Ran);
    expectNumbersOfTexts("index run");
    EXPECT_GT(fx.state.indexList[1].entry.numbers.items, 0);
    EXPECT_GT(fx.state.indexList[1].entry.numbers.sizeBytes, 0);
    ASSERT_EQ(fx.state.searchList.size(), 2u);
    DatabaseForm f = loadEditForm(fx.state, 1);
    f.title = "renamed";
    ASSERT_TRUE(applyEdit(fx.state, 1, f, {}).ok);
    expectNumbersOfTexts("edit");
    ASSERT_FALSE(ReadDataBases(fx.state).damaged());
    expectNumbersOfTexts("reload");
}

TEST(DatabaseListSort, StableBothWaysAndRefusedDuringItsRun) {
    Fixture fx;
    for (const char* t : {"b", "a", "c", "a2"}) fx.add(t);
    for (size_t r = 0; r < 4; ++r) {
        // Items become b 9, a 10, c 9 and a2 1. Changing the text alone would leave the sort on
        // the old numbers, hence the readNumbers call after it.
        DatabaseEntry& e = fx.state.indexList[r].entry;
        e.Items = std::to_string(std::array{9, 10, 9, 1}[r]);
        readNumbers(e);
    }
    const int items = static_cast<int>(IndexColumn::ItemsShown), name = static_cast<int>(IndexColumn::Name);
    auto names = [&] {
        std::string s;
        for (const auto& r : fx.state.indexList) s += r.entry.Name + " ";
        return s;
    };
    ASSERT_TRUE(sortIndexList(fx.state, items, true));
    EXPECT_EQ(names(), "a2 b c a ");  // "b" stays before "c": equal keys keep their order
    ASSERT_TRUE(sortIndexList(fx.state, items, false));
    // Descending is not the ascending order reversed: "b" still precedes "c", because both have 9
    // items and a stable sort leaves them as they were.
    EXPECT_EQ(names(), "a b c a2 ");
    // Set by hand to imitate an index run in progress; the refused sort must leave the rows
    // untouched.
    fx.state.vHiloIndexStart = true;
    EXPECT_FALSE(sortIndexList(fx.state, name, true));
    EXPECT_EQ(names(), "a b c a2 ");
    fx.state.vHiloIndexStart = false;
    fx.state.vHiloSearchStart = true;
    EXPECT_TRUE(sortIndexList(fx.state, name, true));  // a search does not lock the index list
    EXPECT_EQ(names(), "a a2 b c ");
    EXPECT_FALSE(sortSearchList(fx.state, static_cast<int>(SelectColumn::Name), true));
}

// Odd stored fields (signs, leading zeros, the largest and smallest numbers, unreadable durations) load
// with the texts they always had and sort as they always did: unreadable counts as 0, equal keys keep
// their order; blocks whose counts are no whole numbers are left out; a save writes the file unchanged.
TEST(DatabaseListSort, OddStoredFieldsKeepTheirTextsAndOrder) {
    // The first six blocks load and the last three are refused. The letters double as names, so an
    // order can be written as a short string such as "bdaefc".
    struct Stored {
        const char *name, *items, *size, *time, *last;
    } const stored[] = {
        {"a", "+5", "-3", "junk", "007"},
        {"b", "-2", "9223372036854775807", "", "-1"},
        {"c", "9223372036854775807", "0", "-", "1700000000"},
        {"d", "0", "1", "01m 05s", "0"},
        {"e", "5", "-9223372036854775808", "99d 99h 99m 99s", "86400"},
        {"f", "007", "1025", "-5s", "1"},
        {"g", "", "1", "1s", "1"},                      // left out: no item count
        {"h", "1", "99999999999999999999", "1s", "1"},  // left out: size beyond 64 bits
        {"i", "1", "1", "1s", "x"},                     // left out: unreadable last update
    };
    TempDir home;
    TolvikState state(home.path());
    auto header = [](size_t count) {
        return ";Databases - NOT EDIT - v.2020\nNumberDatabases:" + std::to_string(count) + "\n\n";
    };
    // The header of the file read announces nine databases, that of the file expected after saving
    // six: the count is written from the rows that were loaded.
    std::string file = header(std::size(stored)), loadable = header(6);
    for (const Stored& s : stored) {
        const std::string block =
            std::string("         Active:False\n   NameDatabase:") + s.name +
            "\n        Include:/media/a/[///]\n        Exclude:\n     TotalItems:" + s.items +
            "\n   SizeDatabase:" + s.size + "\n      TimeIndex:" + s.time + "\n     LastUpdate:" + s.last +
            "\n    ScheduledDB:False\n          Every:1\n      TimeEvery:2\n      StartDate:0\n"
            "      StartTime:0\n       RealName:" +
            std::string(13, s.name[0]) + "\n             ID:\n\n";
        file += block;
        if (s.name[0] < 'g') loadable += block;
    }
    writeFile(state.vPathDB + "Databases.ini", file);
    // One problem for each of g, h and i; the refused blocks do not stop the others from loading.
    EXPECT_EQ(ReadDataBases(state).problems.size(), 3u);

    // What the cells show is built from the numbers: "+5" shows as 5 and "007" as 7. Sizes round
    // down, so 1025 bytes show as 1 KB, and the largest 64-bit size, just under 2^63, shows as
    // 2^63 / 2^40 = 8388608 TB. Negative sizes appear as bare digits. A last update of zero or
    // less leaves its cell empty.
    struct Shown {
        const char *items, *size, *time;
        bool lastUpdateShown;
    } const shown[] = {
        {"5", "-3", "junk", true},
        {"-2", "8388608 TB", "", false},
        {"9,223,372,036,854,775,807", "0", "-", true},
        {"0", "1 Bytes", "01m 05s", false},
        {"5", "-9223372036854775808", "99d 99h 99m 99s", true},
        {"7", "1 KB", "-5s", true},
    };
    ASSERT_EQ(state.indexList.size(), std::size(shown));
    for (size_t r = 0; r < std::size(shown); ++r) {
        SCOPED_TRACE(stored[r].name);
        const DatabaseEntry& e = state.indexList[r].entry;
        EXPECT_EQ(indexCellText(e, static_cast<int>(IndexColumn::ItemsShown)), shown[r].items);
        EXPECT_EQ(indexCellText(e, static_cast<int>(IndexColumn::SizeShown)), shown[r].size);
        EXPECT_EQ(indexCellText(e, static_cast<int>(IndexColumn::TimeIndex)), shown[r].time);
        EXPECT_EQ(indexCellText(e, static_cast<int>(IndexColumn::LastUpdateShown)).empty(),
                  !shown[r].lastUpdateShown);
    }
    ASSERT_TRUE(WriteDataBases(state).ok);
    // Saving writes the stored texts and not the numbers, so "+5" and "007" come back as they
    // were. Only the refused blocks and the header count differ from the file that was read.
    EXPECT_EQ(test::readFile(state.vPathDB + "Databases.ini"), loadable);

    auto names = [&] {
        std::string s;
        for (const IndexRow& r : state.indexList) s += r.entry.Name;
        return s;
    };
    // Worked example for items: a 5, b -2, c the largest, d 0, e 5, f 7 gives "bdaefc", and
    // descending "cfaedb" with a before e both times. For durations a, b, c and f all count as 0,
    // "-5s" included, so they keep their name order ahead of d and e.
    struct Sort {
        IndexColumn column;
        const char *ascending, *descending;
    } const sorts[] = {
        {IndexColumn::ItemsShown, "bdaefc", "cfaedb"}, {IndexColumn::SizeShown, "eacdfb", "bfdcae"},
        {IndexColumn::TimeIndex, "abcfde", "edabcf"},  {IndexColumn::LastUpdateShown, "bdfaec", "ceafdb"},
        {IndexColumn::Name, "abcdef", "fedcba"},
    };
    for (const Sort& s : sorts) {
        SCOPED_TRACE(static_cast<int>(s.column));
        // Sorting by name first gives the rows a known order, which decides how equal keys end up.
        // Without it each result would depend on the sort before it.
        ASSERT_TRUE(sortIndexList(state, static_cast<int>(IndexColumn::Name), true));
        ASSERT_TRUE(sortIndexList(state, static_cast<int>(s.column), true));
        EXPECT_EQ(names(), s.ascending);
        ASSERT_TRUE(sortIndexList(state, static_cast<int>(IndexColumn::Name), true));
        ASSERT_TRUE(sortIndexList(state, static_cast<int>(s.column), false));
        EXPECT_EQ(names(), s.descending);
    }
    // The search-selection list holds the databases with items, sorted by their count.
    auto searchNames = [&] {
        std::string s;
        for (const SearchRow& r : state.searchList) s += r.entry.Name;
        return s;
    };
    // b with -2 items and d with 0 are not offered for searching.
    EXPECT_EQ(searchNames(), "acef");
    ASSERT_TRUE(sortSearchList(state, static_cast<int>(SelectColumn::Item), true));
    EXPECT_EQ(searchNames(), "aefc");
    ASSERT_TRUE(sortSearchList(state, static_cast<int>(SelectColumn::Item), false));
    // a and e both have 5 items and keep their order in this direction too.
    EXPECT_EQ(searchNames(), "cfae");
}

// The index list's stored places count over its earlier 25 columns. Distinct places within range are taken
// as they stand; others as moves in key order, the way the earlier window applied them. Writing an order
// back gives every column the view did not move the place it had, the gone columns included.
TEST(StoredColumnPlaces, ReadAsPlacedAndWrittenBack) {
    using Places = std::array<int32_t, 10>;
    // The view has eleven columns but only ten stored places: column 0 stays first and has none,
    // and entry k belongs to view column k + 1. In the second case the last entry is 1, so column
    // 10 comes right after column 0, and entries 4 and 3 put column 2 before column 1.
    const std::vector<int> shown = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // With two entries at place 2, column 1 moves there first, then column 2 takes the place and
    // pushes it to 3, which gives {3, 2, ...}. Place 0 counts as out of range like 99, and both
    // columns keep their defaults. In the last case the places 2 to 10 and 20 are dealt out again
    // in the new view order: column 10 gets 2, column 1 gets 3 and column 9 ends up with 20.
    struct Case {
        const char* what;
        Places places;
        std::vector<int> view;   // the view's order read from the places
        std::vector<int> moved;  // the view's order written back (empty: as read)
        Places back;
    } const cases[] = {
        {"defaults", {2, 3, 4, 5, 6, 7, 8, 9, 10, 20}, shown, {}, {2, 3, 4, 5, 6, 7, 8, 9, 10, 20}},
        {"the disk first, \"#\" behind it",
         {4, 3, 5, 6, 7, 8, 9, 10, 11, 1},
         {0, 10, 2, 1, 3, 4, 5, 6, 7, 8, 9},
         {},
         {4, 3, 5, 6, 7, 8, 9, 10, 11, 1}},
        {"a place among the gone columns stays",
         {2, 3, 4, 5, 6, 7, 8, 9, 10, 24},
         shown,
         {},
         {2, 3, 4, 5, 6, 7, 8, 9, 10, 24}},
        {"two at one place: moves in key order",
         {2, 2, 4, 5, 6, 7, 8, 9, 10, 20},
         {0, 2, 1, 3, 4, 5, 6, 7, 8, 9, 10},
         {},
         {3, 2, 4, 5, 6, 7, 8, 9, 10, 20}},
        {"out of range: not moved",
         {0, 3, 99, 5, 6, 7, 8, 9, 10, 20},
         shown,
         {},
         {2, 3, 4, 5, 6, 7, 8, 9, 10, 20}},
        {"the disk moved to the front",
         {2, 3, 4, 5, 6, 7, 8, 9, 10, 20},
         shown,
         {0, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         {3, 4, 5, 6, 7, 8, 9, 10, 20, 2}},
    };
    const StoredColumns set = storedIndexColumns();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<int> order = storedOrder(set, c.places);
        EXPECT_EQ(viewOrder(set, order), c.view);
        const std::vector<int>& moved = c.moved.empty() ? c.view : c.moved;
        // Starts as zeros, and no expected result holds a zero, so a place that was not written
        // would show up in the comparison.
        Places back{};
        storePlaces(set, order, moved, back);
        EXPECT_EQ(back, c.back);
        EXPECT_EQ(viewOrder(set, storedOrder(set, back)), moved);  // read again: the order written
    }
}

TEST(DatabaseListTicks, TickRulesAndBulkButtons) {
    Fixture fx;
    fx.add("one", false);
    // Ticking sets the status text as well as the tick; unticking below clears the text again.
    setIndexTick(fx.state, 0, true);
    EXPECT_EQ(fx.state.indexList[0].entry.Status, "Queued");
    fx.state.indexList[0].entry.StatusCode = "08";
    setIndexTick(fx.state, 0, false);
    EXPECT_EQ(fx.state.indexList[0].entry.Status, "");
    EXPECT_EQ(fx.state.indexList[0].entry.StatusCode, "08");  // the code stays
    EXPECT_TRUE(fx.rec.has("changed I 0-0"));

    // Empty search list: the buttons do nothing, not even a notice.
    fx.rec.log.clear();
    bulkTickSearch(fx.state, BulkTick::All);
    EXPECT_TRUE(fx.rec.log.empty());

    // Rows are made and filled directly, past the announcing writers, so the log stays empty until
    // the button acts. Row 0 starts ticked and queued, row 1 blank, which lets one Invert show
    // both directions.
    fx.state.searchList.resize(2);
    fx.state.searchList[0].ticked = true;
    fx.state.searchList[0].entry.Status = "Queued";
    bulkTickSearch(fx.state, BulkTick::Invert);
    EXPECT_FALSE(fx.state.searchList[0].ticked);
    EXPECT_EQ(fx.state.searchList[0].entry.Status, "");
    EXPECT_TRUE(fx.state.searchList[1].ticked);
    EXPECT_EQ(fx.state.searchList[1].entry.Status, "Queued");
    EXPECT_EQ(fx.state.searchList[1].entry.TypeStatus, "01");
    // A bulk button announces the whole list as one range instead of one notice per row.
    EXPECT_TRUE(fx.rec.has("changed S 0-1"));
    bulkTickSearch(fx.state, BulkTick::None);
    EXPECT_FALSE(fx.state.searchList[1].ticked);
    bulkTickSearch(fx.state, BulkTick::All);
    EXPECT_TRUE(fx.state.searchList[0].ticked && fx.state.searchList[1].ticked);
}

// The notices a window's list models stand on: one row for a row's change, brackets for adds,
// removes and rebuilds, never a rebuild of the index list during a run.
TEST(ListNotices, AddEditDeleteSaveAndIndexRun) {
    Fixture fx;
    fx.add("first");
    // Adding a database touches the index list alone; the search list is rebuilt when the
    // catalogue is saved, as the next step shows.
    EXPECT_EQ(fx.rec.log, (std::vector<std::string>{"insert I 0-0", "inserted I"}));
    fx.add("second");
    ASSERT_TRUE(WriteDataBases(fx.state).ok);
    EXPECT_TRUE(fx.rec.has("rebuild S") && fx.rec.has("rebuilt S"));

    fx.rec.log.clear();
    IndexRun run(fx.state);
    ASSERT_EQ(run.press(), IndexPress::Ran);
    EXPECT_TRUE(fx.rec.has("changed I 0-0"));
    EXPECT_TRUE(fx.rec.has("changed I 1-1"));
    // A run updates its rows in place, one notice per row. A rebuild would make a window drop and
    // reload its list in the middle of the run.
    EXPECT_FALSE(fx.rec.has("rebuild I"));

    fx.rec.log.clear();
    DatabaseForm f = loadEditForm(fx.state, 1);
    f.title = "renamed";
    ASSERT_TRUE(applyEdit(fx.state, 1, f, {}).ok);
    // The whole log is compared, so an edit may announce its own row and nothing more.
    EXPECT_EQ(fx.rec.log, (std::vector<std::string>{"changed I 1-1"}));

    fx.rec.log.clear();
    deleteDatabase(fx.state, 0);
    // Stops the test before log[0] and log[1] are read from a log that is too short. Only these
    // first two notices are fixed; more may follow them.
    ASSERT_GE(fx.rec.log.size(), 2u);
    EXPECT_EQ(fx.rec.log[0], "remove I 0-0");
    EXPECT_EQ(fx.rec.log[1], "removed I");

    fx.rec.log.clear();
    ReadDataBases(fx.state);
    EXPECT_TRUE(fx.rec.has("rebuild I") && fx.rec.has("rebuilt I"));
}

// A stop ends the search with what it found; the listener is told about each row's status.
TEST(ListNotices, SearchRowsAndStop) {
    Fixture fx;
    fx.add("one");
    fx.add("two");
    IndexRun run(fx.state);
    ASSERT_EQ(run.press(), IndexPress::Ran);
    // Both databases hold a file after the run, so both are offered for searching.
    ASSERT_EQ(fx.state.searchList.size(), 2u);
    for (auto& r : fx.state.searchList) r.ticked = true;

    struct Sink : ResultSink {
        void add(const FoundItem&) override {}
    } sink;
    SearchOptions o;
    o.query = "*";
    std::stop_source stop;
    // The stop is requested before the search begins, so the outcome does not depend on timing.
    stop.request_stop();
    fx.rec.log.clear();
    SearchSummary outer = runSearch(fx.state, o, sink, stop.get_token());
    EXPECT_EQ(outer.outcome, SearchOutcome::Stopped);
    // The running flag must be cleared on a stop too, or later sorts of the search list would go
    // on being refused.
    EXPECT_FALSE(fx.state.vHiloSearchStart);
    EXPECT_TRUE(fx.rec.has("changed S 0-0"));
}

}  // namespace
}  // namespace tolvik
