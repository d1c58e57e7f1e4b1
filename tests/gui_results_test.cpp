/*
 * Drives the results list through a real ResultsView and ResultsModel, without a user or a real
 * file launch. A test pushes rows through a ResultsModel::Fill sink, as a search run does, then
 * calls the view's handlers or sends Qt events and reads back cells, selection, panels and menu
 * state. The fixture diverts launches and notices into two string vectors, so opening a file or
 * meeting a question can be checked as text. Rows appear when the sink is told the run is finished
 * and are sorted by extension at that moment, so row numbers in the tests refer to the sorted list
 * and not to the order of the input.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <map>

#include "search/file_icon_index.h"
#include "store/state.h"
#include "support/test_support.h"
#include "views/file_launcher.h"
#include "views/notices.h"
#include "views/results_model.h"
#include "views/results_view.h"

namespace tolvik {
namespace {

QApplication& app() {
    // QApplication takes argc by reference and keeps using argv, so both must live as long as the
    // application; static storage gives them that.
    static int argc = 1;
    static char name[] = "gui_results_test";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);  // never destroyed, see gui_tree_preview_test
    return *a;
}

// Stays an aggregate so that tests can write rows as brace lists. The default database lets a row
// leave out its last value.
struct Item {
    std::string folder, name;
    char kind;
    int64_t size, time;
    std::string database = "Disk";
};

// Column 0 is the position number, and 7 to 10 are the hidden columns that carry raw values.
constexpr int kName = 1, kFolder = 2, kExtension = 3, kSize = 4, kModified = 5, kDatabase = 6;

// Member order matters here: home is built before state, which takes its path, and state before
// view, which is built on it.
class ResultsTest : public ::testing::Test {
  protected:
    // The comma expression calls app() before home.path(), so the QApplication exists before the
    // view and the two labels are built. Qt does not allow a widget without one.
    ResultsTest() : state((app(), home.path()), true), view(state) {
        view.attachStatusPanels(&selected, &size);
        view.resize(900, 500);
        launches.clear();
        // The recorder captures this, so it has to be taken off again before the fixture goes
        // away.
        setLaunchRecorder([this](LaunchKind k, const QString& p) {
            launches.push_back((k == LaunchKind::OpenFile ? "file " : "folder ") + p.toStdString());
        });
        // Returns true as the answer to each notice and keeps it as "title | text", so no dialog
        // waits for a user.
        setNoticeResponder([this](const Notice& n) {
            notices.push_back(n.title.toStdString() + " | " + n.text.toStdString());
            return true;
        });
    }
    ~ResultsTest() override {
        // Both hooks are set outside the fixture and would otherwise keep lambdas pointing at a
        // destroyed test object.
        setLaunchRecorder({});
        setNoticeResponder({});
    }

    // Fills the list as a search run does (the run's end sorts by extension, stably).
    void fill(const std::vector<Item>& items) {
        ResultsModel::Fill sink(*view.results());
        // The first report empties the list, so a second fill() in the same test replaces the rows
        // instead of adding to them.
        sink.rowStatusChanged(0);
        std::map<std::string, size_t> rowOfDatabase;  // a search-selection row per database
        for (const Item& it : items) {
            FoundItem f;
            f.folder = it.folder;
            f.name = it.name;
            f.kind = it.kind;
            // The texts sit in named locals until add() has returned, so they are valid during the
            // call whether the item views or copies them.
            const std::string rs = std::to_string(it.size), rt = std::to_string(it.time);
            f.rawSize = rs;
            f.rawTime = rt;
            f.size = it.size;
            f.time = it.time;
            f.database = it.database;
            // The size is taken before the insertion, and emplace leaves an existing entry alone.
            // Databases Disk, Disk, Other therefore get rows 0, 0, 1.
            f.row = rowOfDatabase.emplace(it.database, rowOfDatabase.size()).first->second;
            sink.add(f);
        }
        // Publishes the added rows; until this call the model still reports no rows.
        sink.finished({});
    }
    std::string cell(int row, int column) const { return model().cellText(row, column).toStdString(); }
    std::vector<std::string> column(int c) const {
        std::vector<std::string> out;
        for (int r = 0; r < model().rowCount(); ++r) out.push_back(cell(r, c));
        return out;
    }
    const ResultsModel& model() const { return *view.results(); }
    // Spans are inclusive row pairs and may overlap or come in any order. An empty list just
    // clears the selection. The current index is left where it was, since clearSelection() does
    // not touch it.
    void selectRows(std::initializer_list<std::pair<int, int>> spans) {
        view.selectionModel()->clearSelection();
        for (auto [top, bottom] : spans)
            view.selectionModel()->select(
                QItemSelection(model().index(top, 0), model().index(bottom, kColumnCount - 1)),
                QItemSelectionModel::Select);
    }
    // `n` text files of 1,000 bytes each in /data/.
    void fillTexts(int n) {
        // All names share .txt, so the stable sort at the end leaves them in creation order: row 0
        // is f10.txt and row 9 is f19.txt.
        std::vector<Item> items;
        for (int i = 0; i < n; ++i)
            items.push_back({"/data/", "f" + std::to_string(10 + i) + ".txt", 'a', 1000, 0});
        fill(items);
    }

    test::TempDir home;
    TolvikState state;
    ResultsView view;
    QLabel selected, size;
    std::vector<std::string> launches, notices;
};

TEST_F(ResultsTest, CellsHeadersAndPositionNumbers) {
    fill({{"/m/", "b.txt", 'a', 2048, 1700000000},
          {"/m/", "photos", 'f', 4096, 1700003600},
          {"/m/", "README", 'a', 0, 1699920000}});
    ASSERT_EQ(model().rowCount(), 3);
    ASSERT_EQ(model().columnCount(), 11);
    // The run's end: folders, then extensions, then names without one.
    EXPECT_EQ(column(kName), (std::vector<std::string>{"photos", "b.txt", "README"}));
    // Numbers follow the position after sorting: photos went in second but is shown as 1.
    EXPECT_EQ(column(0), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(column(kExtension), (std::vector<std::string>{" Folder", ".txt", ""}));
    EXPECT_EQ(column(kSize), (std::vector<std::string>{"4 KB", "2 KB", "0 Bytes"}));
    // Columns 7 to 10 hold the plain values behind the shown text, such as 4096 behind "4 KB".
    EXPECT_EQ(column(7), (std::vector<std::string>{"4096", "2048", "0"}));
    // In byte order a space comes before a dot, and "~" comes after the letters. These texts
    // therefore run in the same order as the rows: folder, .txt, no extension.
    EXPECT_EQ(column(8), (std::vector<std::string>{" Folder", ".txt", ".~~~"}));
    EXPECT_EQ(column(9), (std::vector<std::string>{"f", "a", "a"}));
    EXPECT_EQ(column(10), (std::vector<std::string>{"1700003600", "1700000000", "1699920000"}));
    // 1699920000 is exactly 19,675 days of 86,400 seconds, so no time of day is left over.
    EXPECT_EQ(cell(2, kModified), "14 Nov 2023");  // midnight: the date alone
    EXPECT_EQ(cell(1, kFolder), "/m/");
    EXPECT_EQ(cell(1, kDatabase), "Disk");
    EXPECT_EQ(model().filePath(1).toStdString(), "/m/b.txt");

    const std::vector<std::string> titles = {
        " #",       "Name",        "Folder",           "Extension",       "Size",          "Modified",
        "Database", "Size (Hide)", "Extension (Hide)", "TypeFile (Hide)", "Modified(hide)"};
    for (int c = 0; c < 11; ++c) {
        EXPECT_EQ(model().headerData(c, Qt::Horizontal).toString().toStdString(), titles[size_t(c)]);
        EXPECT_EQ(view.isColumnHidden(c), c >= 7) << c;
    }
    EXPECT_EQ(view.objectName().toStdString(), "VSTSelectFilesINFO");
    EXPECT_EQ(view.accessibleName().toStdString(), "Results");
    state.captions.set("vCap0500", "Nombre");
    state.captions.set("vCap0560", "Resultados");
    // One call after both entries are set has to leave the column title and the accessible name in
    // the new language, with the rows still in place.
    view.captionsChanged();
    EXPECT_EQ(model().headerData(kName, Qt::Horizontal).toString().toStdString(), "Nombre");
    EXPECT_EQ(view.accessibleName().toStdString(), "Resultados");
}

TEST_F(ResultsTest, RowsAppearWhenTheRunEndsAndAClickThatStartsNothingKeepsThem) {
    fillTexts(3);
    {
        // A second click during a run starts nothing: its sink hears nothing and the list stays.
        ResultsModel::Fill idle(*view.results());
        EXPECT_EQ(model().rowCount(), 3);
    }
    ResultsModel::Fill sink(*view.results());
    sink.rowStatusChanged(0);  // the run's first report empties the list
    EXPECT_EQ(model().rowCount(), 0);
    FoundItem f;
    f.folder = "/x/";
    f.name = "new.txt";
    f.rawSize = "1";
    f.rawTime = "0";
    f.size = 1;
    sink.add(f);
    EXPECT_EQ(model().rowCount(), 0);           // nothing painted during the run
    view.VSTSelectFilesINFOHeaderClick(kSize);  // a title click during the run sorts nothing yet
    EXPECT_EQ(model().rowCount(), 0);
    sink.finished({});
    EXPECT_EQ(model().rowCount(), 1);
    EXPECT_EQ(cell(0, kName), "new.txt");
}

TEST_F(ResultsTest, HeaderSortingFollowsTheListRules) {
    // The rows are chosen to collide: two names differ just in case, two share a folder and three
    // share a database, so the sort's stability shows.
    fill({{"/b/", "beta.TXT", 'a', 900 * 1024, 1700000000},
          {"/a/", "Alpha.txt", 'a', 1024 * 1024, 1600000000},
          {"/c/", "alpha.txt", 'a', 10, 1800000000},
          {"/a/", "gamma", 'a', 5, 1500000000, "Other"}});
    // After a search the mark is on Extension, ascending, the order the rows come in; a click on Name
    // sorts ascending, a second one descending.
    EXPECT_EQ(view.header()->sortIndicatorSection(), kExtension);
    EXPECT_EQ(view.header()->sortIndicatorOrder(), Qt::AscendingOrder);
    view.VSTSelectFilesINFOHeaderClick(kName);
    EXPECT_EQ(model().sortOrder(), Qt::AscendingOrder);
    view.VSTSelectFilesINFOHeaderClick(kName);
    EXPECT_EQ(model().sortOrder(), Qt::DescendingOrder);
    EXPECT_EQ(view.header()->sortIndicatorOrder(), Qt::DescendingOrder);
    // Descending is not the ascending list turned round: Alpha.txt and alpha.txt compare equal and
    // keep their order in both directions.
    EXPECT_EQ(column(kName), (std::vector<std::string>{"gamma", "beta.TXT", "Alpha.txt", "alpha.txt"}));
    view.VSTSelectFilesINFOHeaderClick(kName);  // equal under A-Z folding: they keep their order
    EXPECT_EQ(column(kName), (std::vector<std::string>{"Alpha.txt", "alpha.txt", "beta.TXT", "gamma"}));

    // Size has to compare numbers: 921,600 bytes come before 1,048,576, while the shown texts "900
    // KB" and "1 MB" would sort the other way.
    struct Case {
        int column;
        std::vector<std::string> names;  // after one click (ascending)
    } cases[] = {
        {kSize, {"gamma", "alpha.txt", "beta.TXT", "Alpha.txt"}},  // 900 KB before 1 MB
        {kModified, {"gamma", "Alpha.txt", "beta.TXT", "alpha.txt"}},
        {kFolder, {"gamma", "Alpha.txt", "beta.TXT", "alpha.txt"}},
        {kDatabase, {"gamma", "Alpha.txt", "beta.TXT", "alpha.txt"}},  // "Disk" rows keep their order
        {kExtension, {"gamma", "Alpha.txt", "beta.TXT", "alpha.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        view.VSTSelectFilesINFOHeaderClick(kModified);  // a known order before each case
        // If the mark was already on Modified, ascending, the click above turned it to descending,
        // as happens before the Folder case. Another click turns it back.
        if (model().sortOrder() == Qt::DescendingOrder) view.VSTSelectFilesINFOHeaderClick(kModified);
        view.VSTSelectFilesINFOHeaderClick(c.column);
        // For Modified itself the case's click is a repeat and gives descending, so one more is
        // needed to return to ascending.
        if (c.column == kModified) view.VSTSelectFilesINFOHeaderClick(c.column);
        EXPECT_EQ(model().sortOrder(), Qt::AscendingOrder);
        if (c.column == kDatabase) {
            EXPECT_EQ(column(kDatabase), (std::vector<std::string>{"Disk", "Disk", "Disk", "Other"}));
        } else if (c.column == kExtension) {
            EXPECT_EQ(column(kExtension)[3], "");
        } else {
            EXPECT_EQ(column(kName), c.names);
        }
    }
    // " #" and hidden titles do not sort and leave the mark where it is.
    const std::vector<std::string> before = column(kName);
    view.VSTSelectFilesINFOHeaderClick(0);
    EXPECT_EQ(column(kName), before);
    // Extension is the last entry in the case table, so the mark must still be there; reordering
    // the table changes this expectation.
    EXPECT_EQ(view.header()->sortIndicatorSection(), kExtension);
    EXPECT_EQ(column(0), (std::vector<std::string>{"1", "2", "3", "4"}));
}

TEST_F(ResultsTest, SelectionFollowsItsRowsThroughASort) {
    // The three rows share an extension and keep their input order, so c.txt starts in row 0. Its
    // size of 3 is the largest and sends it to row 2.
    fill({{"/d/", "c.txt", 'a', 3, 3}, {"/d/", "a.txt", 'a', 1, 1}, {"/d/", "b.txt", 'a', 2, 2}});
    selectRows({{0, 0}});  // c.txt
    view.setCurrentIndex(model().index(0, kName));
    view.VSTSelectFilesINFOHeaderClick(kSize);
    EXPECT_EQ(cell(2, kName), "c.txt");
    const QModelIndexList rows = view.selectionModel()->selectedRows();
    // Exactly one row may be selected: the selection has to move with c.txt and not also stay
    // behind on row 0.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].row(), 2);
    EXPECT_EQ(view.currentIndex().row(), 2);
}

TEST_F(ResultsTest, SelectionTotalsInThePanels) {
    fill({{"/d/", "a.txt", 'a', 1024, 0},
          {"/d/", "b.txt", 'a', 2048, 0},
          {"/d/", "z1.txt", 'a', 0, 0},
          {"/d/", "z2.txt", 'a', 0, 0}});
    // Row 1 lies in both ranges. Counted once, the total is 1024 + 2048 = 3072 bytes, or 3 KB;
    // counted twice it would be 5 KB and three rows.
    selectRows({{0, 1}, {1, 1}});  // a row in two ranges counts once
    EXPECT_EQ(selected.text().toStdString(), " Selected: 2");
    EXPECT_EQ(size.text().toStdString(), " Size: 3 KB");
    selectRows({});
    EXPECT_EQ(selected.text().toStdString(), " Selected: 0");
    EXPECT_EQ(size.text().toStdString(), " Size: 3 KB");  // kept
    selectRows({{2, 3}});
    // Selected files that add up to zero do update the size panel, unlike an empty selection,
    // which leaves the last total standing.
    EXPECT_EQ(size.text().toStdString(), " Size: 0 Bytes");
    fillTexts(2);  // new rows: nothing selected any more
    EXPECT_EQ(selected.text().toStdString(), " Selected: 0");

    // 1,200 files of 1,000 bytes are 1,200,000 bytes; divided by 1,048,576 that is 1.144, shown as
    // 1.14 MB. The count gets a thousands separator.
    fillTexts(1200);
    view.selectAll();
    EXPECT_EQ(selected.text().toStdString(), " Selected: 1,200");
    EXPECT_EQ(size.text().toStdString(), " Size: 1.14 MB");
}

TEST_F(ResultsTest, DoubleClickActsByColumnAndEnterOpensTheFocusedFile) {
    fill({{"/m/", "a.txt", 'a', 1, 0}, {"/n/", "b.txt", 'a', 1, 0}});
    struct Case {
        int column;
        const char* launch;  // nullptr: nothing
    } cases[] = {{0, nullptr},
                 {kName, "file /m/a.txt"},
                 {kFolder, "folder /m/"},
                 {kExtension, "folder /m/"},
                 {kSize, "folder /m/"},
                 {kModified, "folder /m/"},
                 {kDatabase, "folder /m/"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        launches.clear();
        view.VSTSelectFilesINFODblClick(model().index(0, c.column));
        // Comparing the whole vector also catches a double click that launches twice.
        EXPECT_EQ(launches, c.launch ? std::vector<std::string>{c.launch} : std::vector<std::string>{});
    }
    launches.clear();
    selectRows({{0, 0}});
    view.setCurrentIndex(model().index(1, kSize));  // focus, whatever the selection
    // Setting the current index also moves the selection to row 1, so row 0 is selected again.
    // Focus and selection now differ, and Enter must follow the focus.
    selectRows({{0, 0}});
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent() delivers at once and straight to the view, so the window needs neither to be
    // shown nor to have the keyboard focus.
    QCoreApplication::sendEvent(&view, &enter);
    EXPECT_EQ(launches, (std::vector<std::string>{"file /n/b.txt"}));
}

TEST_F(ResultsTest, MenuOpensAtMostTenItemsTopDown) {
    fillTexts(12);
    view.MenuItemOpenFileClick();  // nothing selected
    view.MenuItemOpenFolderClick();
    EXPECT_TRUE(launches.empty());
    EXPECT_TRUE(notices.empty());

    // The lower range is given first to show that files open in row order, not in the order they
    // were selected. Ten rows are still within the limit.
    selectRows({{5, 9}, {0, 4}});
    view.MenuItemOpenFileClick();
    ASSERT_EQ(launches.size(), 10u);
    EXPECT_EQ(launches.front(), "file /data/f10.txt");
    EXPECT_EQ(launches.back(), "file /data/f19.txt");
    launches.clear();
    view.MenuItemOpenFolderClick();  // one folder, opened once per row
    EXPECT_EQ(launches, std::vector<std::string>(10, "folder /data/"));

    launches.clear();
    // Rows 0 to 10 are eleven, one over the limit. Both commands open nothing, not even the first
    // ten, although the responder answers true; each leaves its own notice.
    selectRows({{0, 10}});
    view.MenuItemOpenFileClick();
    view.MenuItemOpenFolderClick();
    EXPECT_TRUE(launches.empty());
    EXPECT_EQ(notices, std::vector<std::string>(
                           2, "Open more than 10 Items ? | No More than 10 Items can be Opened !"));
}

TEST_F(ResultsTest, MenuItemsAndWhereTheMenuOpens) {
    fillTexts(3);
    const QList<QAction*> actions = view.PopupMenuVSTFiles->actions();
    std::vector<std::string> texts;
    for (const QAction* a : actions) texts.push_back(a->isSeparator() ? "|" : a->text().toStdString());
    // The last text ends in a single ellipsis character. toStdString() gives UTF-8, so this source
    // must be stored in that encoding for the comparison to hold.
    EXPECT_EQ(texts, (std::vector<std::string>{"|", "Open File", "Open Folder", "Show in Folder", "|",
                                               "Copy Path", "Copy Name", "|", "Change Path", "|",
                                               "Find Copies", "|", "Export Results…"}));
    EXPECT_FALSE(view.MenuItemPath->isEnabled());
    int changed = 0;
    view.setChangePathHandler([&] { ++changed; });
    EXPECT_TRUE(view.MenuItemPath->isEnabled());
    // Qt ignores trigger() on a disabled action, so the handler is reached just because setting it
    // enabled the item.
    view.MenuItemPath->trigger();
    EXPECT_EQ(changed, 1);

    view.show();
    QHeaderView* h = view.header();
    EXPECT_TRUE(view.menuAllowedAt(QPoint(h->sectionViewportPosition(0) + 5, 5)));
    EXPECT_TRUE(
        view.menuAllowedAt(QPoint(h->sectionViewportPosition(kDatabase) + 5, 200)));  // below the rows
    // Database is the last visible column, so this x lies 5 pixels past its right edge, in the
    // empty strip of the viewport.
    const int right = h->sectionViewportPosition(kDatabase) + h->sectionSize(kDatabase) + 5;
    // The checks below need that empty strip; columns wide enough to fill the view would make them
    // test a different place.
    ASSERT_LT(right, view.viewport()->width());
    EXPECT_FALSE(view.menuAllowedAt(QPoint(right, 5)));
    EXPECT_FALSE(view.PopupMenuVSTFiles->isVisible());
    QContextMenuEvent outside(QContextMenuEvent::Mouse, QPoint(right, 5), QPoint(right, 5));
    QCoreApplication::sendEvent(view.viewport(), &outside);
    EXPECT_FALSE(view.PopupMenuVSTFiles->isVisible());
    view.setCurrentIndex(model().index(1, kName));
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0), QPoint(0, 0));
    // The event is handled before sendEvent() returns, so the menu has to open without running a
    // loop of its own; otherwise the test would hang here.
    QCoreApplication::sendEvent(&view, &key);
    EXPECT_TRUE(view.PopupMenuVSTFiles->isVisible());
    view.PopupMenuVSTFiles->hide();
}

// "Find Copies" acts on the focused row while it is a selected file: not a folder, not a link, not
// without a selection or a handler.
TEST_F(ResultsTest, FindCopiesOnlyForASelectedFile) {
    fill({{"/p/", "a.jpg", 'a', 1, 0}, {"/p/", "b.jpg", 'A', 1, 0}, {"/p/", "c", 'f', 1, 0}});
    std::vector<int> asked;
    // The order matters: setCurrentIndex() also selects the row, so the selection is cleared
    // afterwards. The row then keeps the focus while being unselected.
    auto focus = [&](int row, bool selected) {
        view.setCurrentIndex(model().index(row, kName));
        if (!selected) view.selectionModel()->clearSelection();
        return view.MenuItemFindCopies->isEnabled();
    };
    EXPECT_FALSE(focus(0, true)) << "no handler";
    view.setFindCopiesHandler([&](int row) { asked.push_back(row); });
    const struct {
        std::string name;
        bool selected, enabled;
    } cases[] = {{"a.jpg", true, true}, {"a.jpg", false, false}, {"b.jpg", true, false}, {"c", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + (c.selected ? " selected" : " not selected"));
        // The sort puts the folder c above the two pictures, so rows are looked up by name. The
        // search ends only at a match, so a case must name one of the rows filled in above.
        int row = 0;
        while (model().table().name(static_cast<size_t>(row)) != c.name) ++row;
        EXPECT_EQ(focus(row, c.selected), c.enabled);
        // Triggered in the disabled cases too: the action then does nothing and asked has to stay
        // empty.
        view.MenuItemFindCopies->trigger();
        EXPECT_EQ(asked, c.enabled ? std::vector<int>{row} : std::vector<int>{});
        asked.clear();
    }
}

TEST_F(ResultsTest, IconsFollowTheShowIconsSetting) {
    // The set covers an upper-case extension, one that gets the plain file icon, a link without an
    // extension, and a folder whose name ends in .jpg: there the kind decides, not the extension.
    fill({{"/p/", "Photo.JPG", 'a', 1, 0},
          {"/p/", "report.docx", 'a', 1, 0},
          {"/p/", "german.lng", 'a', 1, 0},
          {"/p/", "notes", 'A', 1, 0},
          {"/p/", "photos.jpg", 'f', 1, 0}});
    // Keyed by name because the sort at the end of the run moves the rows.
    std::map<std::string, int> want = {{"Photo.JPG", kIconImage},
                                       {"report.docx", kIconDocument},
                                       {"german.lng", kIconFile},
                                       {"notes", kIconLink},
                                       {"photos.jpg", kIconFolder}};
    for (int r = 0; r < model().rowCount(); ++r) {
        SCOPED_TRACE(cell(r, kName));
        EXPECT_EQ(model().iconIndex(r), want[cell(r, kName)]);
        EXPECT_TRUE(model().data(model().index(r, 0), Qt::DecorationRole).isValid());
        // The icon belongs to the position column, so the Name cell must not offer one as well.
        EXPECT_FALSE(model().data(model().index(r, kName), Qt::DecorationRole).isValid());
    }
    state.xShowIcons = false;  // a run takes the setting at its start
    fill({{"/p/", "Photo.JPG", 'a', 1, 0}});
    EXPECT_EQ(model().iconIndex(0), kNoFileIcon);
    EXPECT_FALSE(model().data(model().index(0, 0), Qt::DecorationRole).isValid());
    // Switching the model directly works on the rows already listed, with no new run.
    view.results()->setShowIcons(true);
    EXPECT_EQ(model().iconIndex(0), kIconImage);
}

// A search run from real database files fills the list through the model's sink.
TEST_F(ResultsTest, SearchRunFillsTheList) {
    // The .prt file numbers the folders, and the first field of a .dbt line picks one of them: the
    // line for a.jpg starts with 1, so it lies in /vol/pics/.
    test::writeFile(state.vPathDB + "aaaaaaaaaaaaa.prt", "0[///]/vol/\n1[///]/vol/pics/\n");
    test::writeFile(state.vPathDB + "aaaaaaaaaaaaa.dbt",
                    ";Databases - NOT EDIT - v.2020\n"
                    "0[///]pics[///]f[///]0[///]1700000000\n"
                    "1[///]b.png[///]a[///]10[///]1700000000\n"
                    "1[///]a.jpg[///]a[///]20[///]1700000000\n"
                    "0[///]readme[///]a[///]5[///]1700000000\n");
    SearchRow row;
    row.ticked = true;
    row.entry.Name = "Vol";
    // This is the stem of the two files written above, while Name is the text that appears in the
    // Database column.
    row.entry.NameRealHide = "aaaaaaaaaaaaa";
    state.searchList.push_back(row);
    SearchOptions o;
    o.query = "*";
    ResultsModel::Fill sink(*view.results());
    // runSearch() makes the sink calls that fill() makes by hand, so the rows are ready when it
    // returns.
    const SearchSummary s = runSearch(state, o, sink);
    EXPECT_EQ(s.outcome, SearchOutcome::Finished);
    // b.png stands before a.jpg in the file; .jpg sorting before .png swaps them, with the folder
    // first and the name without an extension last.
    EXPECT_EQ(column(kName), (std::vector<std::string>{"pics", "a.jpg", "b.png", "readme"}));
    EXPECT_EQ(cell(1, kFolder), "/vol/pics/");
    EXPECT_EQ(cell(1, kDatabase), "Vol");
}

}  // namespace
}  // namespace tolvik
