// The main window, offscreen, each test in its own program folder; notices are answered by a responder.
#include <gtest/gtest.h>
#include <utime.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <array>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "archive/export_databases.h"
#include "core/instance_name.h"
#include "core/local_time.h"
#include "core/semaphore.h"
#include "dialogs/import_dialog.h"
#include "dialogs/main_window_dialogs.h"
#include "dialogs/setup_dialog.h"
#include "index/database_files.h"
#include "index/index_run.h"
#include "search/result_entry.h"
#include "store/catalogue.h"
#include "store/database_edit.h"
#include "store/database_lists.h"
#include "support/archive_fixtures.h"
#include "support/dialog_testing.h"
#include "support/test_support.h"
#include "texts/captions.h"
#include "views/database_list_models.h"
#include "views/database_list_view.h"
#include "views/grid_lines.h"
#include "views/hover_help.h"
#include "views/index_panel.h"
#include "views/notices.h"
#include "views/panel_layout.h"
#include "views/results_model.h"
#include "views/results_view.h"
#include "views/roll_out_panel.h"
#include "views/run_controller.h"
#include "views/tolvik_main.h"
#include "views/tree_preview.h"
#include "views/tree_preview_model.h"

namespace tolvik {
namespace {

using test::addDatabase;
using test::exists;
using test::makeDirs;
using test::onNextModal;
using test::readFile;
using test::sampleEntry;
using test::TempDir;
using test::writeFile;

constexpr int kName = static_cast<int>(IndexColumn::Name);  // a cell of the index list's title column

QApplication& app() {
    static int argc = 1;
    static char name[] = "gui_test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: a QApplication torn down among the static destructors crashes in Qt's own clean-up.
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

// A program folder holding a catalogue built through the core, then a window started on it.
struct Fixture {
    TempDir home;
    std::vector<Notice> notices;
    NoticeResponder previous;

    Fixture() {
        app();
        previous = setNoticeResponder([this](const Notice& n) {
            notices.push_back(n);
            return true;
        });
    }
    ~Fixture() { setNoticeResponder(previous); }

    std::string tree(const std::string& name, int folders, int files) {
        std::string root = home / name;
        for (int d = 0; d < folders; ++d) {
            makeDirs(root + "/d" + std::to_string(d));
            for (int f = 0; f < files; ++f)
                writeFile(root + "/d" + std::to_string(d) + "/f" + std::to_string(f), "x");
        }
        return root;
    }
    // Writes a catalogue of databases over trees (indexed when `indexed`), as a previous session left it.
    void catalogue(const std::vector<std::string>& titles, bool indexed, bool ticked = false) {
        TolvikState s(home.path());
        for (const auto& t : titles) {
            DatabaseForm f = newDatabaseForm(nowLocalSeconds());
            f.title = t;
            f.includeText = tree(t, 3, 2);
            int row = -1;
            ASSERT_TRUE(newDatabase(s, f, {}, nowLocalSeconds(), true, row).ok);
        }
        if (indexed) {
            IndexRun run(s);
            ASSERT_EQ(run.press(), IndexPress::Ran);
        }
        for (auto& r : s.indexList) r.ticked = ticked;
        ASSERT_TRUE(WriteDataBases(s).ok);
    }
    size_t count(NoticeKind k) const {
        size_t n = 0;
        for (const auto& x : notices) n += x.kind == k;
        return n;
    }
};

struct Window {
    TolvikState state;
    TTolvikMain w;
    explicit Window(const std::string& home) : state(home), w(state) { w.startUp(); }
    // Runs the window's events until no run works (the workers have posted their ends).
    void waitForRuns() {
        QElapsedTimer t;
        t.start();
        while (w.runs().busy() && t.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_FALSE(w.runs().busy()) << "a run did not end";
        QApplication::processEvents();
    }
    // A control of the window, found by its object name.
    template <typename T>
    T* child(const char* name) {
        T* c = w.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    void search() {
        child<QPushButton>("BitBtnSearch")->click();
        waitForRuns();
    }
};

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int64_t kStopWithinMs = 400;  // the sanitizers slow every line down several times
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr int64_t kStopWithinMs = 400;
#else
constexpr int64_t kStopWithinMs = 100;
#endif
#else
constexpr int64_t kStopWithinMs = 100;
#endif

std::string ini(std::initializer_list<std::string> lines) {
    std::string s = ";Tolvik INI\n";
    for (const auto& l : lines) s += l + "\n";
    return s;
}

TEST(MainWindowStartUp, AppliesSettingsTicksAndLanguageAndRemovesTheSemaphore) {
    Fixture fx;
    fx.catalogue({"alpha", "beta"}, true);
    makeDirs(fx.home / "lang");
    writeFile(fx.home / "lang/Test.txt", "vCap0010= Buscar;\nvCap4000= En cola;\n");
    writeFile(fx.home / "tolvik.ini", ini({"00000010:Test.txt", "00000040:1000", "00000800:ft", "00000700:tf",
                                           "00001010:400", "00000520:222"}));
    writeFile(fx.home / "databases/semaphore", "\n");
    Window win(fx.home.path());
    EXPECT_EQ(win.w.width(), 1000);
    EXPECT_EQ(win.child<QTabWidget>("PageControl1")->tabText(0), QStringLiteral("Buscar"));
    EXPECT_FALSE(win.state.indexList[0].ticked);
    EXPECT_TRUE(win.state.indexList[1].ticked);
    EXPECT_TRUE(win.state.searchList[0].ticked);
    EXPECT_FALSE(win.state.searchList[1].ticked);
    EXPECT_EQ(win.child<QTreeView>("VSTIndexDB")
                  ->header()
                  ->sectionSize(static_cast<int>(IndexColumn::IncludeShown)),
              222);  // key 520: "Included Folder"
    EXPECT_FALSE(exists(fx.home / "databases/semaphore"));
    EXPECT_EQ(win.w.indexModel()->rowCount(), 2);
    EXPECT_EQ(win.w.searchModel()->rowCount(), 2);
    EXPECT_TRUE(fx.notices.empty());
}

// The Modified column holds a whole date and time while its width is the default one; a width the user
// chose (any other stored value) stays as it is.
TEST(MainWindowStartUp, ModifiedColumnShowsWholeDatesUnlessTheUserChoseAWidth) {
    const int modified = static_cast<int>(Column::Modified);
    for (const char* stored : {"", "00000140:150", "00000140:60"}) {
        SCOPED_TRACE(stored);
        Fixture fx;
        fx.catalogue({"alpha"}, true);
        writeFile(fx.home / "tolvik.ini", ini({"00000020:12", stored}));  // the largest font size
        Window win(fx.home.path());
        QHeaderView* h = win.w.resultsView()->header();
        ModifiedFormatter format;
        const QString widest = QString::fromStdString(format.format(1790204338));  // 23 Sep 2026 22:58:58
        if (std::string_view(stored) == "00000140:60") {
            EXPECT_EQ(h->sectionSize(modified), 60);
        } else {
            EXPECT_GT(h->sectionSize(modified), win.w.resultsView()->fontMetrics().horizontalAdvance(widest));
        }
    }
}

// A semaphore file that a live index run holds (tolvik-cli index, here this process) is never taken for
// stale: not at start-up, not at close; searching is refused while it is there.
TEST(MainWindowStartUp, KeepsASemaphoreALiveIndexRunHolds) {
    Fixture fx;
    fx.catalogue({"alpha"}, true, true);
    IndexSemaphore held;
    std::string why;
    ASSERT_EQ(held.acquire(fx.home / "databases/semaphore", why), IndexSemaphore::Outcome::Held) << why;
    {
        Window win(fx.home.path());
        EXPECT_TRUE(exists(fx.home / "databases/semaphore"));
        win.child<QPushButton>("BitBtnAllDB")->click();
        win.child<QComboBox>("ComboTypeYourSearch")->setEditText(QStringLiteral("*"));
        win.search();
        EXPECT_EQ(fx.count(NoticeKind::StopIndex), 1u);
        EXPECT_EQ(win.w.resultsView()->results()->rowCount(), 0);
        win.w.close();
        EXPECT_TRUE(exists(fx.home / "databases/semaphore"));
    }
    held.release();
    EXPECT_FALSE(exists(fx.home / "databases/semaphore"));
}

TEST(MainWindowStartUp, MissingDatabasesFolderFallsBackWithItsNotice) {
    Fixture fx;
    fx.catalogue({"alpha"}, false);
    writeFile(fx.home / "tolvik.ini", ini({"00001040:" + (fx.home / "gone/")}));
    Window win(fx.home.path());
    ASSERT_EQ(fx.count(NoticeKind::DatabasePathError), 1u);
    // The notice carries the folder; the path-error window words the message around it, once.
    for (const Notice& n : fx.notices) {
        if (n.kind == NoticeKind::DatabasePathError) {
            EXPECT_EQ(n.text, QString::fromStdString(fx.home / "databases/"));
        }
    }
    EXPECT_EQ(win.state.vPathDB, fx.home / "databases/");
    EXPECT_EQ(win.state.indexList.size(), 1u);  // loaded from the default folder
    ASSERT_TRUE(win.w.WriteIni().ok);
    EXPECT_NE(readFile(fx.home / "tolvik.ini").find("00001040:" + (fx.home / "databases/")),
              std::string::npos);
}

// The three lists' stored widths and places reach their own columns (the places of the database lists count
// over their earlier columns, where the texts without a column were hidden ones) and are written back under
// the same keys.
TEST(MainWindowStartUp, ColumnWidthsAndPlacesOfTheThreeListsComeBackAsStored) {
    Fixture fx;
    fx.catalogue({"alpha"}, true);
    struct Case {
        const char* view;
        int widthKey, placeKey, column, width, place, shownPlace;
    } cases[] = {
        {"VSTSelectFilesINFO", 120, 220, 3, 133, 1, 1},
        {"VSTSearchDB", 310, 410, static_cast<int>(SelectColumn::Name), 144, 1, 1},
        {"VSTIndexDB", 590, 690, static_cast<int>(IndexColumn::DiskId), 177, 3, 2},  // after the tick and "#"
    };
    auto line = [](int key, int value) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%08d:%d", key, value);
        return std::string(buf);
    };
    std::string text = ";Tolvik INI\n";
    for (const Case& c : cases) text += line(c.widthKey, c.width) + "\n" + line(c.placeKey, c.place) + "\n";
    writeFile(fx.home / "tolvik.ini", text);
    Window win(fx.home.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        QHeaderView* h = win.child<QTreeView>(c.view)->header();
        EXPECT_EQ(h->sectionSize(c.column), c.width);
        EXPECT_EQ(h->visualIndex(c.column), c.shownPlace);
    }
    ASSERT_TRUE(win.w.WriteIni().ok);
    const std::string written = readFile(fx.home / "tolvik.ini");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        EXPECT_NE(written.find(line(c.widthKey, c.width)), std::string::npos);
        EXPECT_NE(written.find(line(c.placeKey, c.place)), std::string::npos);
    }
}

// A settings file the earlier window wrote after the user moved and widened columns of both database lists
// (their places count over columns that are no longer there): read, it shows the lists as the user left
// them; written back without a change it is the same byte for byte; after a move, the file written is
// read back to the same order by the next start, and written back unchanged again.
TEST(MainWindowStartUp, EarlierSettingsFileKeepsTheColumnsAndComesBackByteForByte) {
    Fixture fx;
    fx.catalogue({"a", "b", "c", "d", "e"}, true);
    const std::string written =
        ";Tolvik INI\n;Font Tolvik\n00000000:Sans Serif\n;Language "
        "File\n00000010:Default\n;Size\n00000020:9\n"
        ";Windows State wsNormal - wsMaximized - wsMinimized\n00000030:wsNormal\n;Size Form\n00000040:938\n"
        "00000050:400\n;Location Form\n00000060:0\n00000070:0\n;Size Columns Results\n00000100:150\n"
        "00000110:150\n00000120:100\n00000130:100\n00000140:156\n00000150:150\n;Position Columns Results\n"
        "00000200:1\n00000210:2\n00000220:3\n00000230:4\n00000240:5\n00000250:6\n;Size Columns Select DB\n"
        "00000300:70\n00000310:90\n00000320:95\n;Position Columns Select DB\n00000400:2\n00000410:3\n"
        "00000420:1\n;Size Columns Index DB\n00000500:80\n00000510:150\n00000520:222\n00000530:150\n"
        "00000540:77\n00000550:100\n00000560:150\n00000570:150\n00000580:100\n00000590:200\n"
        ";Position Columns Index DB\n00000600:4\n00000610:3\n00000620:5\n00000630:6\n00000640:7\n"
        "00000650:8\n00000660:9\n00000670:10\n00000680:11\n00000690:1\n;Check DbSearch\n00000700:fffff\n"
        ";Check DbIndex\n00000800:tftft\n;Check TreeDB\n00001000:f\n;Spliter Position\n00001010:336\n"
        ";Check GridLines\n00001020:t\n;Original Icon\n00001030:f\n;DB Path\n00001040:" +
        (fx.home / "databases/") + "\n;Show Icons\n00001060:t\n;Search As You Type\n00001080:t\n";
    writeFile(fx.home / "tolvik.ini", written);
    using I = IndexColumn;
    using S = SelectColumn;
    auto order = [](QTreeView* view) {
        std::vector<int> columns;
        for (int place = 0; place < view->header()->count(); ++place)
            columns.push_back(view->header()->logicalIndex(place));
        return columns;
    };
    auto ids = []<class Column>(std::initializer_list<Column> columns) {
        std::vector<int> out;
        for (auto c : columns) out.push_back(static_cast<int>(c));
        return out;
    };
    const std::vector<int> indexOrder =
        ids({I::Tick, I::DiskId, I::Name, I::Status, I::IncludeShown, I::ExcludeShown, I::ItemsShown,
             I::SizeShown, I::TimeIndex, I::LastUpdateShown, I::ScheduledShown});
    std::vector<int> movedOrder = indexOrder;
    {
        Window win(fx.home.path());
        QTreeView* index = win.child<QTreeView>("VSTIndexDB");
        QTreeView* selection = win.child<QTreeView>("VSTSearchDB");
        EXPECT_EQ(order(index), indexOrder);
        EXPECT_EQ(order(selection), ids({S::Tick, S::Item, S::Status, S::Name}));
        EXPECT_EQ(index->header()->sectionSize(static_cast<int>(I::IncludeShown)), 222);
        EXPECT_EQ(index->header()->sectionSize(static_cast<int>(I::ItemsShown)), 77);
        EXPECT_EQ(selection->header()->sectionSize(static_cast<int>(S::Name)), 90);
        ASSERT_TRUE(win.w.WriteIni().ok);
        EXPECT_EQ(readFile(fx.home / "tolvik.ini"), written);

        // The user drags "Items" to the front and "Status" to the end.
        QHeaderView* h = index->header();
        h->moveSection(h->visualIndex(static_cast<int>(I::ItemsShown)), 1);
        h->moveSection(h->visualIndex(static_cast<int>(I::Status)), h->count() - 1);
        movedOrder = order(index);
        ASSERT_TRUE(win.w.WriteIni().ok);
    }
    const std::string moved = readFile(fx.home / "tolvik.ini");
    EXPECT_NE(moved, written);
    {
        Window win(fx.home.path());
        EXPECT_EQ(order(win.child<QTreeView>("VSTIndexDB")), movedOrder);
        ASSERT_TRUE(win.w.WriteIni().ok);
        EXPECT_EQ(readFile(fx.home / "tolvik.ini"), moved);
    }
}

TEST(MainWindowStartUp, DamagedCatalogueIsReportedAndTheRestLoaded) {
    Fixture fx;
    fx.catalogue({"alpha", "beta"}, false);
    std::string text = readFile(fx.home / "databases/Databases.ini");
    const std::string key = "     TotalItems:";
    size_t second = text.find(key, text.find(key) + 1);
    ASSERT_NE(second, std::string::npos);
    text.insert(second + key.size(), "zz");
    writeFile(fx.home / "databases/Databases.ini", text);
    Window win(fx.home.path());
    ASSERT_EQ(fx.count(NoticeKind::Warning), 1u);
    EXPECT_TRUE(fx.notices[0].text.contains(QStringLiteral("beta")));
    ASSERT_EQ(win.state.indexList.size(), 1u);
    EXPECT_EQ(win.state.indexList[0].entry.Name, "alpha");
}

TEST(MainWindowStartUp, ASecondCopyQuitsWithoutAWindow) {
    app();
    const QString channel = QString::fromStdString(singleInstanceName());
    QLocalServer first;
    QLocalSocket probe;
    probe.connectToServer(channel);
    if (!probe.waitForConnected(300)) {       // no copy runs: this test plays the first one
        QLocalServer::removeServer(channel);  // a channel file left by a copy that was killed
        ASSERT_TRUE(first.listen(channel)) << first.errorString().toStdString();
    }
    probe.abort();
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(TOLVIK_GUI_PATH), {});
    ASSERT_TRUE(second.waitForStarted(5000));
    // Answer the probe meanwhile: the first copy's channel must be seen as alive.
    QElapsedTimer t;
    t.start();
    while (second.state() != QProcess::NotRunning && t.elapsed() < 15000) {
        app().processEvents(QEventLoop::AllEvents, 50);
        second.waitForFinished(50);
    }
    ASSERT_EQ(second.state(), QProcess::NotRunning) << "the second copy kept running";
    EXPECT_EQ(second.exitCode(), 0);
}

// A Stop Index press while the walk works stops the run: the database in progress keeps what was
// counted, the next one is untouched, the catalogue is saved and the list repaints rows without a
// reset, keeping the selection. The stop lands within kStopWithinMs of the press.
TEST(MainWindowIndexRun, StopPressPartWayRecordsAndSaves) {
    Fixture fx;
    fx.catalogue({"alpha", "beta"}, false, true);
    fx.tree("alpha/big", 12, 2500);  // 30,000 entries more: the walk outlasts the press
    Window win(fx.home.path());
    win.child<QTreeView>("VSTIndexDB")->setCurrentIndex(win.w.indexModel()->index(1, kName));
    QSignalSpy resets(win.w.indexModel(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(win.w.indexModel(), &QAbstractItemModel::dataChanged);
    win.child<QPushButton>("BitBtnIndexDB")->click();
    EXPECT_EQ(win.child<QPushButton>("BitBtnIndexDB")->text(), QStringLiteral("Stop Index"));
    EXPECT_TRUE(win.child<QTimer>("TimerIndex")->isActive() &&
                !win.child<QTimer>("TimerScheduled")->isActive());
    QElapsedTimer t;
    t.start();
    while (win.w.indexRun().progress().items() < 1000 && t.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 1);
    win.w.runs().indexTimerTick();
    EXPECT_TRUE(win.child<QLabel>("PanelIndexedDB")->text().startsWith(QStringLiteral(" Indexed: ")))
        << "snapshot shown";
    t.restart();
    win.child<QPushButton>("BitBtnIndexDB")->click();
    win.waitForRuns();
    const int64_t stopMs = t.elapsed();
    EXPECT_LE(stopMs, kStopWithinMs) << "from the Stop press to the run's end";
    EXPECT_FALSE(win.state.vHiloIndexStart);
    EXPECT_EQ(win.child<QPushButton>("BitBtnIndexDB")->text(), QStringLiteral("Index"));
    EXPECT_FALSE(win.child<QTimer>("TimerIndex")->isActive());
    EXPECT_TRUE(win.child<QTimer>("TimerScheduled")->isActive());
    EXPECT_FALSE(exists(fx.home / "databases/semaphore"));
    const DatabaseEntry& a = win.state.indexList[0].entry;
    const DatabaseEntry& b = win.state.indexList[1].entry;
    EXPECT_EQ(a.Status, "Completed");
    EXPECT_GE(std::stoll(a.Items), 1000);
    EXPECT_LT(std::stoll(a.Items), 30000);  // the big folder was not walked to its end
    EXPECT_EQ(b.Items, "0");
    EXPECT_EQ(b.Status, "Queued");
    EXPECT_EQ(resets.count(), 0);
    EXPECT_GT(changes.count(), 0);
    EXPECT_EQ(win.child<QTreeView>("VSTIndexDB")->currentIndex().row(), 1);
    // The catalogue on disk has the first database's counts.
    TolvikState reread(fx.home.path());
    ReadDataBases(reread);
    ASSERT_EQ(reread.indexList.size(), 2u);
    EXPECT_EQ(reread.indexList[0].entry.Items, a.Items);
}

// Index pressed on a database whose folder holds nothing now (its disk's mount point left behind): the
// window asks before the empty files replace the catalogue, and No keeps the files and counts.
TEST(MainWindowIndexRun, AnIndexThatWouldEmptyADatabaseAsksFirst) {
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        Fixture fx;
        fx.catalogue({"alpha"}, true, true);
        std::filesystem::remove_all(fx.home / "alpha");
        makeDirs(fx.home / "alpha");
        const std::string stem = [&] {
            TolvikState s(fx.home.path());
            ReadDataBases(s);
            return s.indexList.at(0).entry.RealName;
        }();
        const std::string dbt = fx.home / ("databases/" + stem + ".dbt");
        const std::string before = readFile(dbt);
        setNoticeResponder([&fx, yes](const Notice& n) {
            fx.notices.push_back(n);
            return n.kind == NoticeKind::Question ? yes : true;
        });
        Window win(fx.home.path());
        win.child<QPushButton>("BitBtnIndexDB")->click();
        win.waitForRuns();
        ASSERT_EQ(fx.count(NoticeKind::Question), 1u);
        EXPECT_TRUE(
            fx.notices.back().text.contains(QStringLiteral("Replace its catalogue with an empty one?")));
        EXPECT_TRUE(fx.notices.back().text.startsWith(QStringLiteral("alpha\n")));
        const DatabaseEntry& e = win.state.indexList[0].entry;
        EXPECT_EQ(e.Status, yes ? "Completed" : "Stopped");
        EXPECT_EQ(e.Items, yes ? "0" : "9");
        if (yes) {
            EXPECT_EQ(test::readLines(dbt).size(), 1u);
        } else {
            EXPECT_EQ(readFile(dbt), before);
        }
    }
}

// A search over a database of 2,000,000 entries (made here) is stopped by a second press within
// kStopWithinMs; the button and indicator return to idle, the rows found so far are shown, and an
// index press during a search is refused with the stop-search notice.
TEST(MainWindowSearch, SecondPressStopsALargeSearchAtOnce) {
    Fixture fx;
    fx.catalogue({"alpha"}, true);
    {
        TolvikState s(fx.home.path());
        ReadDataBases(s);
        const std::string stem = s.vPathDB + s.indexList[0].entry.RealName;
        LineFileWriter items, paths;
        ASSERT_TRUE(items.open(stem + ".dbt").ok);
        ASSERT_TRUE(paths.open(stem + ".prt").ok);
        items.write(kDatabaseHeader);
        items.put('\n');
        writePathLine(paths, 0, "/data/reports/");
        std::string name;
        for (int i = 0; i < 2000000; ++i) {
            name = "quarterly-report-" + std::to_string(i) + ".pdf";
            writeItemLine(items, 0, name, 'a', i, 1700000000 + i);
        }
        ASSERT_TRUE(items.commit().ok);
        ASSERT_TRUE(paths.commit().ok);
    }
    Window win(fx.home.path());
    win.child<QPushButton>("BitBtnAllDB")->click();
    // Fuzzy names are compared line by line: a long run to stop.
    win.child<QComboBox>("ComboBoxTypeSearch")->setCurrentIndex(static_cast<int>(SearchMode::Fuzzy));
    win.child<QComboBox>("ComboTypeYourSearch")->setEditText(QStringLiteral("quarterly-raport-1.pdf"));
    win.child<QPushButton>("BitBtnSearch")->click();
    EXPECT_TRUE(win.state.vHiloSearchStart);
    EXPECT_EQ(win.child<QPushButton>("BitBtnSearch")->text(), QStringLiteral("Stop Search"));
    // The window is free while the worker reads: an index press is refused with its notice.
    win.child<QPushButton>("BitBtnIndexDB")->click();
    EXPECT_EQ(fx.count(NoticeKind::StopSearch), 1u);
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(win.w.runs().searchRunning()) << "the search ended before it could be stopped";
    QElapsedTimer t;
    t.start();
    win.child<QPushButton>("BitBtnSearch")->click();
    win.waitForRuns();
    EXPECT_LE(t.elapsed(), kStopWithinMs) << "from the Stop press to the run's end";
    EXPECT_FALSE(win.state.vHiloSearchStart);
    EXPECT_EQ(win.child<QPushButton>("BitBtnSearch")->text(), QStringLiteral("Search"));
    EXPECT_FALSE(win.child<IndicatorShape>("ProgressBarSearch")->lit());
    EXPECT_EQ(win.state.searchList[0].entry.TypeStatus, "03");  // "Stopped", posted by the worker
    EXPECT_TRUE(win.child<QLabel>("PanelFoundFiles")->text().startsWith(QStringLiteral(" Found: ")));
}

// Enter in the query box presses Search once: the run goes to its end (issue: the combo box handed the
// Enter back to its line edit, which pressed Search again and stopped the run it had just started). The
// key comes as a test sends it to the line edit, and as the window system delivers it: to the window,
// whose focus widget is the combo box (a filter there once dropped it, so Enter searched nothing).
TEST(MainWindowSearch, EnterInTheQueryBoxRunsOneSearchToItsEnd) {
    for (const bool throughTheWindow : {false, true}) {
        SCOPED_TRACE(throughTheWindow ? "through the window" : "to the line edit");
        Fixture fx;
        fx.catalogue({"alpha", "beta"}, true);
        Window win(fx.home.path());
        win.w.show();
        win.child<QPushButton>("BitBtnAllDB")->click();
        auto* query = win.child<QComboBox>("ComboTypeYourSearch");
        query->setEditText(QStringLiteral("*"));
        int stops = 0;
        QObject::connect(&win.w.runs(), &RunController::searchFinished,
                         [&](const SearchSummary& s) { stops += s.outcome == SearchOutcome::Stopped; });
        if (throughTheWindow) {
            query->setFocus(Qt::OtherFocusReason);
            ASSERT_NE(win.w.windowHandle(), nullptr);
            ASSERT_TRUE(win.w.focusWidget() == query || win.w.focusWidget() == query->lineEdit());
            QTest::keyClick(win.w.windowHandle(), Qt::Key_Return);
        } else {
            QTest::keyClick(query->lineEdit(), Qt::Key_Return);
        }
        win.waitForRuns();
        EXPECT_EQ(stops, 0);
        EXPECT_EQ(win.state.searchList[0].entry.TypeStatus, "04");
        EXPECT_EQ(win.state.searchList[1].entry.TypeStatus, "04");
        EXPECT_EQ(win.w.resultsView()->results()->rowCount(), 2 * (3 + 3 * 2));  // 3 folders of 2 files each
    }
}

// The date and size controls filter the results; a size box holding pasted non-digits starts nothing.
TEST(MainWindowSearch, DateAndSizeControlsFilterAndPastedNonDigitsStartNothing) {
    Fixture fx;
    const std::string root = fx.home / "files";
    makeDirs(root);
    writeFile(root + "/small.bin", std::string(10, 'x'));
    writeFile(root + "/mid.bin", std::string(3000, 'x'));
    writeFile(root + "/big.bin", std::string(50000, 'x'));
    writeFile(root + "/old.bin", std::string(3000, 'x'));
    struct tm june = {};
    june.tm_year = 2005 - 1900;
    june.tm_mon = 5;
    june.tm_mday = 15;
    june.tm_hour = 12;
    june.tm_isdst = -1;
    const struct utimbuf t = {mktime(&june), mktime(&june)};
    ASSERT_EQ(::utime((root + "/old.bin").c_str(), &t), 0);
    {
        TolvikState s(fx.home.path());
        DatabaseForm f = newDatabaseForm(nowLocalSeconds());
        f.title = "files";
        f.includeText = root;
        int row = -1;
        ASSERT_TRUE(newDatabase(s, f, {}, nowLocalSeconds(), true, row).ok);
        IndexRun run(s);
        ASSERT_EQ(run.press(), IndexPress::Ran);
        ASSERT_TRUE(WriteDataBases(s).ok);
    }
    Window win(fx.home.path());
    win.child<QPushButton>("BitBtnAllDB")->click();
    win.child<QComboBox>("ComboTypeYourSearch")->setEditText(QStringLiteral("*.bin"));
    auto found = [&] {
        win.search();
        const ResultsModel& m = *win.w.resultsView()->results();
        std::set<std::string> names;
        for (int r = 0; r < m.rowCount(); ++r) names.insert(m.cellText(r, 1).toStdString());
        return names;
    };
    using Names = std::set<std::string>;
    EXPECT_EQ(found(), (Names{"small.bin", "mid.bin", "big.bin", "old.bin"}));

    win.child<QCheckBox>("CheckSize")->setChecked(true);
    EXPECT_TRUE(win.child<QLineEdit>("EditSize01")->isEnabled());
    win.child<QLineEdit>("EditSize01")->setText(QStringLiteral("10"));  // swapped range: 10 KB down to 1 KB
    win.child<QLineEdit>("EditSize02")->setText(QStringLiteral("1"));
    win.child<QComboBox>("ComboSize01")->setCurrentIndex(1);
    win.child<QComboBox>("ComboSize02")->setCurrentIndex(1);
    EXPECT_EQ(found(), (Names{"mid.bin", "old.bin"}));
    win.child<QLineEdit>("EditSize01")->setText(QString());  // an empty box counts as 0 and shows it
    win.child<QLineEdit>("EditSize02")->setText(QStringLiteral("10"));
    win.child<QComboBox>("ComboSize02")->setCurrentIndex(0);
    EXPECT_EQ(found(), (Names{"small.bin"}));
    EXPECT_EQ(win.child<QLineEdit>("EditSize01")->text(), QStringLiteral("0"));
    win.child<QCheckBox>("CheckSize")->setChecked(false);

    win.child<QCheckBox>("CheckDate")->setChecked(true);
    EXPECT_TRUE(win.child<QDateEdit>("DateTimePicker01")->isEnabled());
    win.child<QDateEdit>("DateTimePicker01")->setDate(QDate(2005, 6, 30));  // swapped too
    win.child<QDateEdit>("DateTimePicker02")->setDate(QDate(2005, 6, 15));
    EXPECT_EQ(found(), (Names{"old.bin"}));
    win.child<QDateEdit>("DateTimePicker01")
        ->setDate(QDate(2005, 6, 16));  // the day after to the end of the month
    win.child<QDateEdit>("DateTimePicker02")->setDate(QDate(2005, 6, 30));
    EXPECT_EQ(found(), Names{});
    win.child<QCheckBox>("CheckDate")->setChecked(false);

    // Typing lets only digits in; a paste goes around that. No run starts, the notice says why.
    EXPECT_EQ(found(), (Names{"small.bin", "mid.bin", "big.bin", "old.bin"}));
    win.child<QCheckBox>("CheckSize")->setChecked(true);
    win.child<QLineEdit>("EditSize02")->setText(QStringLiteral("12 KB"));
    fx.notices.clear();
    EXPECT_EQ(found(), (Names{"small.bin", "mid.bin", "big.bin", "old.bin"}));  // the last run's rows stay
    ASSERT_EQ(fx.notices.size(), 1u);
    EXPECT_EQ(fx.notices[0].text, QStringLiteral("Type only digits in the size boxes"));
    EXPECT_FALSE(win.state.vHiloSearchStart);
    EXPECT_EQ(win.child<QPushButton>("BitBtnSearch")->text(), QStringLiteral("Search"));
    EXPECT_FALSE(win.child<IndicatorShape>("ProgressBarSearch")->lit());
    EXPECT_EQ(win.child<QLineEdit>("EditSize02")->text(),
              QStringLiteral("12 KB"));  // kept for the user to mend
}

// A selection total longer than its panel widens the panel, as a longer caption does.
TEST(MainWindowSearch, SelectionTotalsWidenTheirPanels) {
    Fixture fx;
    fx.catalogue({"alpha"}, true);
    Window win(fx.home.path());
    win.w.show();
    QApplication::processEvents();
    win.child<QPushButton>("BitBtnAllDB")->click();
    win.child<QComboBox>("ComboTypeYourSearch")->setEditText(QStringLiteral("*"));
    win.search();
    ASSERT_GT(win.w.resultsView()->results()->rowCount(), 2);
    win.w.resultsView()->selectAll();
    QApplication::processEvents();
    QLabel* size = win.child<QLabel>("PanelSizeFiles");
    EXPECT_TRUE(size->text().startsWith(QStringLiteral(" Size: "))) << size->text().toStdString();
    EXPECT_GE(size->width(), size->fontMetrics().horizontalAdvance(size->text()));
    EXPECT_LE(size->geometry().right(), win.child<QLabel>("PanelTimeFiles")->geometry().left());
}

TEST(MainWindowIndexRun, ScheduledRowStartsOnOneTimerTick) {
    Fixture fx;
    fx.catalogue({"alpha", "beta"}, false);
    {
        TolvikState s(fx.home.path());
        ReadDataBases(s);
        DatabaseEntry& e = s.indexList[1].entry;
        e.ScheduledShown = s.captions.get("vCap4120");
        e.ScheduledCode = "1";
        e.Every = "1";
        e.TimeEvery = "1";
        e.StartDate = e.StartTime = std::to_string(nowLocalSeconds() - 3 * 3600 - 600);
        ASSERT_TRUE(WriteDataBases(s).ok);
    }
    Window win(fx.home.path());
    win.w.runs().scheduledTimerTick();
    win.waitForRuns();
    EXPECT_EQ(win.state.indexList[1].entry.Status, "Scheduled Completed");
    EXPECT_GT(std::stoll(win.state.indexList[1].entry.StartDate), nowLocalSeconds());
    EXPECT_EQ(win.state.indexList[0].entry.Items, "0");  // not due: untouched
    EXPECT_FALSE(win.state.vScheduled);
}

TEST(MainWindowLists, HeaderSortTwiceAndRefusalDuringARun) {
    Fixture fx;
    fx.catalogue({"b", "a", "c"}, false);
    Window win(fx.home.path());
    for (size_t r = 0; r < 3; ++r) {
        DatabaseEntry& e = win.state.indexList[r].entry;
        e.Items = std::to_string(std::array{9, 10, 2}[r]);
        readNumbers(e);
    }
    const int items = static_cast<int>(IndexColumn::ItemsShown);
    auto names = [&] {
        std::string s;
        for (const auto& r : win.state.indexList) s += r.entry.Name;
        return s;
    };
    QHeaderView* h = win.child<QTreeView>("VSTIndexDB")->header();
    win.w.indexPanel()->list()->headerClicked(items);
    EXPECT_EQ(names(), "cba");
    EXPECT_EQ(h->sortIndicatorSection(), items);
    win.w.indexPanel()->list()->headerClicked(items);
    EXPECT_EQ(names(), "abc");
    EXPECT_EQ(h->sortIndicatorOrder(), Qt::DescendingOrder);
    win.w.indexPanel()->list()->headerClicked(0);  // the tick column does not sort
    EXPECT_EQ(names(), "abc");
    win.state.vHiloIndexStart = true;
    win.w.indexPanel()->list()->headerClicked(static_cast<int>(IndexColumn::Name));
    win.state.vHiloIndexStart = false;
    EXPECT_EQ(fx.count(NoticeKind::StopIndex), 1u);
    EXPECT_EQ(names(), "abc");
    EXPECT_EQ(h->sortIndicatorSection(), items);
    EXPECT_EQ(h->sortIndicatorOrder(), Qt::DescendingOrder);
}

// The texts of a row that no column shows come from any cell of the row through a role; the search-
// selection list answers only the roles it has.
TEST(MainWindowLists, TextsWithoutAColumnComeThroughRoles) {
    Fixture fx;
    fx.catalogue({"alpha"}, true);
    Window win(fx.home.path());
    const DatabaseEntry& e = win.state.indexList[0].entry;
    ASSERT_EQ(e.RealName.size(), 13u);
    DatabaseListModel* index = win.w.indexModel();
    DatabaseListModel* search = win.w.searchModel();
    EXPECT_EQ(index->columnCount(), 11);
    EXPECT_EQ(search->columnCount(), 4);
    auto role = [](DatabaseListModel* m, int column, ListRole r) {
        return m->index(0, column).data(static_cast<int>(r));
    };
    const struct {
        ListRole role;
        std::string index, search;  // "?" where the list has no such role
    } cases[] = {
        {ListRole::Number, "1", "?"},
        {ListRole::RealName, e.RealName, e.RealName},
        {ListRole::Items, e.Items, e.Items},
        {ListRole::StatusCode, e.StatusCode, win.state.searchList[0].entry.TypeStatus},
        {ListRole::Include, e.Include, "?"},
        {ListRole::ScheduledCode, "0", "?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.role));
        for (int column : {0, kName, static_cast<int>(IndexColumn::DiskId)})
            EXPECT_EQ(role(index, column, c.role).toString().toStdString(), c.index);
        const QVariant fromSearch = role(search, static_cast<int>(SelectColumn::Item), c.role);
        EXPECT_EQ(fromSearch.isValid() ? fromSearch.toString().toStdString() : "?", c.search);
    }
    EXPECT_NE(e.Items, "0");
    EXPECT_FALSE(role(index, 0, ListRole::End).isValid());
}

TEST(MainWindowLists, AllNoneInvertAndSpaceTicks) {
    Fixture fx;
    fx.catalogue({"a", "b"}, true);
    Window win(fx.home.path());
    DatabaseListModel* m = win.w.searchModel();
    ASSERT_EQ(m->rowCount(), 2);
    win.child<QPushButton>("BitBtnNoneDB")->click();
    m->setData(m->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    win.child<QPushButton>("BitBtnInverDB")->click();
    EXPECT_EQ(m->data(m->index(0, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(m->data(m->index(0, 1), Qt::DisplayRole).toString(), QString());
    EXPECT_EQ(m->data(m->index(1, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(m->data(m->index(1, 1), Qt::DisplayRole).toString(), QStringLiteral("Queued"));
    win.child<QPushButton>("BitBtnAllDB")->click();
    EXPECT_TRUE(win.state.searchList[0].ticked && win.state.searchList[1].ticked);
    // Space on a row of the index list ticks it, whichever cell is current.
    win.child<QTreeView>("VSTIndexDB")->setCurrentIndex(win.w.indexModel()->index(0, kName));
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(win.child<QTreeView>("VSTIndexDB"), &space);
    EXPECT_TRUE(win.state.indexList[0].ticked);
    EXPECT_EQ(win.state.indexList[0].entry.Status, "Queued");
    EXPECT_TRUE(win.w.indexModel()->flags(win.w.indexModel()->index(0, 0)) & Qt::ItemIsUserCheckable);
}

// The preview switch and the index list's focused row drive the tree preview.
TEST(MainWindowLists, PreviewFollowsTheSwitchAndTheFocusedRow) {
    Fixture fx;
    fx.catalogue({"a", "b"}, true);
    Window win(fx.home.path());
    TreePreview* p = win.w.treePreview();
    win.child<QTreeView>("VSTIndexDB")->setCurrentIndex(win.w.indexModel()->index(1, kName));
    QApplication::processEvents();
    EXPECT_EQ(p->folderModel()->rowCount(), 0);  // switched off
    win.child<QCheckBox>("CheckBoxTreeView")->setChecked(true);
    EXPECT_EQ(win.child<QCheckBox>("CheckBoxTreeView")->text(), QStringLiteral("On"));
    EXPECT_GT(p->folderModel()->rowCount(), 0);
    // A click: the current row moves first, the selection follows; the preview opens the new row.
    p->clear();
    QItemSelectionModel* sel = win.child<QTreeView>("VSTIndexDB")->selectionModel();
    sel->clearSelection();
    sel->setCurrentIndex(win.w.indexModel()->index(0, kName), QItemSelectionModel::NoUpdate);
    sel->select(win.w.indexModel()->index(0, kName),
                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QApplication::processEvents();
    EXPECT_GT(p->folderModel()->rowCount(), 0);
    win.child<QCheckBox>("CheckBoxTreeView")->setChecked(false);
    EXPECT_EQ(p->folderModel()->rowCount(), 0);
    EXPECT_EQ(win.child<QCheckBox>("CheckBoxTreeView")->text(), QStringLiteral("Off"));
}

// The grid-line option reaches the four lists: from the settings file at start-up, then from the
// settings dialog's check box; and the lines are really drawn.
TEST(MainWindowLists, GridLinesFollowTheSettingOnTheFourLists) {
    Fixture fx;
    fx.catalogue({"a"}, true);
    writeFile(fx.home / "tolvik.ini", ini({"00001020:f"}));
    Window win(fx.home.path());
    QAbstractItemView* const lists[] = {
        win.child<QTreeView>("VSTIndexDB"), win.child<QTreeView>("VSTSearchDB"),
        win.child<QTreeView>("VSTSelectFilesINFO"), win.child<QTreeView>("VSTreeView")};
    for (QAbstractItemView* v : lists) EXPECT_FALSE(gridLinesShown(v)) << v->objectName().toStdString();
    EXPECT_FALSE(gridLinesShown(win.child<QTreeView>("TreeViewDB")));  // the folder tree has none

    win.w.resize(1000, 600);
    win.w.show();
    win.child<QTabWidget>("PageControl1")->setCurrentIndex(1);
    QApplication::processEvents();
    const QRect cell = win.child<QTreeView>("VSTIndexDB")->visualRect(win.w.indexModel()->index(0, kName));
    ASSERT_TRUE(cell.isValid());
    const QPoint bottom(cell.center().x(), cell.bottom()), right(cell.right(), cell.center().y());
    const QImage without = win.child<QTreeView>("VSTIndexDB")->viewport()->grab().toImage();

    auto* dialogs = new MainWindowDialogs(win.w);
    auto* grid = dialogs->dialogs().setupDialog().findChild<QCheckBox*>(QStringLiteral("CheckBoxGrid"));
    ASSERT_NE(grid, nullptr);
    grid->setChecked(false);
    grid->click();
    for (QAbstractItemView* v : lists) EXPECT_TRUE(gridLinesShown(v)) << v->objectName().toStdString();
    EXPECT_TRUE(win.w.settings().gridLines);
    const QImage with = win.child<QTreeView>("VSTIndexDB")->viewport()->grab().toImage();
    EXPECT_NE(with.pixel(bottom), without.pixel(bottom));
    EXPECT_NE(with.pixel(right), without.pixel(right));
    grid->click();
    for (QAbstractItemView* v : lists) EXPECT_FALSE(gridLinesShown(v)) << v->objectName().toStdString();
    ASSERT_TRUE(win.w.WriteIni().ok);
    EXPECT_NE(readFile(fx.home / "tolvik.ini").find("00001020:f\n"), std::string::npos);
}

TEST(MainWindowLanguage, ChangeRetranslatesCaptionsStatusesAndTwoStateTexts) {
    Fixture fx;
    fx.catalogue({"a"}, false, true);
    makeDirs(fx.home / "lang");
    writeFile(fx.home / "lang/Test.txt",
              "vCap0010= Buscar;\nvCap4000= En cola;\nvCap1050= Indexar;\nvCap1305= Apagado;\n"
              "vCap0400= Bases;\nvHlp1050= Ayuda indice;\nvCap4120= Si;\nvCap1090= Listas;\n"
              "vCap1460= Contenido;\nvCap1430= Tamano;\n");
    Window win(fx.home.path());
    win.child<QComboBox>("ComboTypeYourSearch")->setEditText(QStringLiteral("typed"));
    win.w.changeLanguage("Test.txt");
    EXPECT_EQ(win.child<QTabWidget>("PageControl1")->tabText(0), QStringLiteral("Buscar"));
    EXPECT_EQ(win.child<QPushButton>("BitBtnIndexDB")->text(), QStringLiteral("Indexar"));
    EXPECT_EQ(win.child<QCheckBox>("CheckBoxTreeView")->text(), QStringLiteral("Apagado"));
    EXPECT_EQ(win.child<QTreeView>("VSTSearchDB")->accessibleName(), QStringLiteral("Bases"));
    EXPECT_EQ(win.child<QTreeView>("VSTIndexDB")->accessibleName(), QStringLiteral("Listas"));
    EXPECT_EQ(win.child<QTreeView>("VSTreeView")->accessibleName(), QStringLiteral("Contenido"));
    EXPECT_EQ(win.child<QTreeView>("VSTreeView")->model()->headerData(4, Qt::Horizontal).toString(),
              QStringLiteral("Tamano"));
    EXPECT_EQ(win.child<QPushButton>("BitBtnIndexDB")->accessibleDescription(),
              QStringLiteral("Ayuda indice"));
    EXPECT_EQ(win.child<QComboBox>("ComboTypeYourSearch")->currentText(), QStringLiteral("Type Your Search"));
    EXPECT_EQ(win.w.indexModel()->index(0, static_cast<int>(IndexColumn::Status)).data().toString(),
              QStringLiteral("En cola"));
    EXPECT_EQ(win.w.indexModel()->index(0, static_cast<int>(IndexColumn::ScheduledShown)).data().toString(),
              QStringLiteral("No"));
    win.w.changeLanguage("Missing.txt");  // nothing happens
    EXPECT_EQ(win.state.vLangTolvik, "Test.txt");
}

// Every accessible name and description, and every button's text, comes from the captions: under a
// language that marks each caption with its key, none is left in the built-in English.
TEST(MainWindowLanguage, AccessibleNamesAndButtonTextsAllComeFromTheCaptions) {
    Fixture fx;
    fx.catalogue({"a"}, true);
    makeDirs(fx.home / "lang");
    std::string marked;
    for (std::string_view key : Captions::keys())
        marked += std::string(key) + "= @" + std::string(key) + ";\n";
    writeFile(fx.home / "lang/Marked.txt", marked);
    Window win(fx.home.path());
    win.w.changeLanguage("Marked.txt");
    const QString mark = QStringLiteral("@");
    for (QWidget* w : win.w.findChildren<QWidget*>()) {
        if (qobject_cast<QTabBar*>(w->parentWidget())) continue;  // the tab bar's own scroll arrows
        SCOPED_TRACE(w->objectName().toStdString() + " (" + w->metaObject()->className() + ")");
        if (!w->accessibleName().isEmpty()) {
            EXPECT_TRUE(w->accessibleName().startsWith(mark)) << w->accessibleName().toStdString();
        }
        if (!w->accessibleDescription().isEmpty()) {
            EXPECT_TRUE(w->accessibleDescription().startsWith(mark))
                << w->accessibleDescription().toStdString();
        }
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->text().isEmpty()) {
            EXPECT_TRUE(b->text().startsWith(mark)) << b->text().toStdString();
        }
    }
    // The lists are all named (their headers and a combo box's own pop-up list aside).
    for (QAbstractItemView* v : win.w.findChildren<QAbstractItemView*>()) {
        if (qobject_cast<QHeaderView*>(v)) continue;
        if (qobject_cast<QComboBox*>(v->parentWidget() ? v->parentWidget()->parentWidget() : nullptr))
            continue;
        SCOPED_TRACE(std::string(v->metaObject()->className()) + " " + v->objectName().toStdString());
        EXPECT_FALSE(v->accessibleName().isEmpty());
    }
}

TEST(MainWindowClose, WritesSettingsAndRemovesScratchFiles) {
    Fixture fx;
    fx.catalogue({"a", "b"}, false, true);
    Window win(fx.home.path());
    win.w.resize(1100, 500);
    win.w.show();
    writeFile(fx.home / "databases/tree.txt", "x\n");
    writeFile(fx.home / "databases/semaphore", "\n");
    win.state.indexList[0].ticked = false;
    win.w.close();
    EXPECT_FALSE(exists(fx.home / "databases/tree.txt"));
    EXPECT_FALSE(exists(fx.home / "databases/semaphore"));
    const std::string text = readFile(fx.home / "tolvik.ini");
    EXPECT_NE(text.find("00000040:1100\n"), std::string::npos) << text;
    EXPECT_NE(text.find("00000800:ft\n"), std::string::npos) << text;
    EXPECT_NE(text.find("00000030:wsNormal\n"), std::string::npos) << text;
}

// Without a tray (the offscreen desktop has none) minimising keeps the window; closing minimised stores
// that state; the tray's "Show Tolvik" always restores maximised.
TEST(MainWindowClose, MinimisedWithoutTrayAndRestoreMaximised) {
    Fixture fx;
    Window win(fx.home.path());
    win.w.show();
    win.w.setWindowState(Qt::WindowMinimized);
    QApplication::processEvents();
    EXPECT_TRUE(win.w.isVisible());
    EXPECT_FALSE(win.child<QSystemTrayIcon>("TrayIcon")->isVisible());
    win.w.close();
    EXPECT_NE(readFile(fx.home / "tolvik.ini").find("00000030:wsMinimized\n"), std::string::npos);
    win.child<QAction>("ShowTolvik")->trigger();
    EXPECT_TRUE(win.w.windowState() & Qt::WindowMaximized);
    EXPECT_FALSE(win.child<QSystemTrayIcon>("TrayIcon")->isVisible());
}

// Closing in the middle of an index run asks it to stop and closes when it has finished (no wait in
// the close itself): the run's end is recorded, the settings saved, the semaphore gone.
TEST(MainWindowClose, DuringAnIndexRunStopsItFirst) {
    Fixture fx;
    fx.catalogue({"a", "b"}, false, true);
    fx.tree("a/big", 8, 2500);
    Window win(fx.home.path());
    win.w.show();
    win.child<QPushButton>("BitBtnIndexDB")->click();
    QElapsedTimer t;
    t.start();
    while (win.w.indexRun().progress().items() < 100 && t.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 1);
    t.restart();
    EXPECT_FALSE(win.w.close()) << "the close waits for the run";
    EXPECT_LT(t.elapsed(), 50) << "the close returned at once";
    EXPECT_TRUE(win.w.isVisible());
    win.waitForRuns();
    QApplication::processEvents();
    EXPECT_FALSE(win.state.vHiloIndexStart);
    EXPECT_FALSE(win.w.isVisible());
    EXPECT_FALSE(exists(fx.home / "databases/semaphore"));
    EXPECT_TRUE(exists(fx.home / "tolvik.ini"));
    EXPECT_EQ(win.state.indexList[0].entry.Status, "Completed");
    EXPECT_EQ(win.state.indexList[1].entry.Items, "0");
}

// An import that fails half way (one database of the archive cannot be placed: a folder holds its file
// name here) leaves the index list, and the model over it, as a reload of the catalogue shows it, row
// for row (issue: the failed database's row was dropped without the list model being told).
TEST(MainWindowImport, AFailedImportLeavesTheListAsAReloadOfTheCatalogue) {
    Fixture fx;
    fx.catalogue({"alpha", "beta"}, true);
    TempDir other;
    const std::string archive = other / "two.exp";
    {
        TolvikState src(other.path());
        addDatabase(src, sampleEntry("good", "ggggggggggggg"));
        addDatabase(src, sampleEntry("bad", "bbbbbbbbbbbbb"));
        ASSERT_TRUE(exportDatabases(src, {src.indexList[0].entry, src.indexList[1].entry}, archive, {}).ok);
    }
    makeDirs(fx.home / "databases/bbbbbbbbbbbbb.dbt");
    Window win(fx.home.path());
    auto* dialogs = new MainWindowDialogs(win.w);
    dialogs->dialogs().importDialog().chooseImportFile = [&](QWidget*) {
        return QString::fromStdString(archive);
    };
    // The rows the views were told of: the model's signals counted as a view counts them.
    DatabaseListModel* model = win.w.indexModel();
    int told = model->rowCount();
    QObject::connect(model, &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int last) { told += last - first + 1; });
    QObject::connect(model, &QAbstractItemModel::rowsRemoved,
                     [&](const QModelIndex&, int first, int last) { told -= last - first + 1; });
    QObject::connect(model, &QAbstractItemModel::modelReset, [&] { told = model->rowCount(); });
    QString log;
    onNextModal([&](QWidget* w) {
        auto* d = qobject_cast<TImporDBMain*>(w);
        ASSERT_NE(d, nullptr);
        d->findChild<QPushButton*>(QStringLiteral("BitBtnSelectDB"))->click();
        d->waitForImport();
        log = d->findChild<QPlainTextEdit*>(QStringLiteral("MemoLog"))->toPlainText();
        d->findChild<QPushButton*>(QStringLiteral("BitBtnClose"))->click();
    });
    win.child<QPushButton>("BitBtnImportDB")->click();
    EXPECT_TRUE(log.contains(QStringLiteral("\"bad\" left out"))) << log.toStdString();

    TolvikState reread(fx.home.path(), false);
    ReadDataBases(reread);
    std::vector<std::string> shown, stored;
    for (const IndexRow& r : win.state.indexList) shown.push_back(r.entry.Name + "|" + r.entry.RealName);
    for (const IndexRow& r : reread.indexList) stored.push_back(r.entry.Name + "|" + r.entry.RealName);
    EXPECT_EQ(shown, stored);
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[2], "good|ggggggggggggg");
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(told, 3) << "the views were told of every row change";
    EXPECT_EQ(win.w.searchModel()->rowCount(), static_cast<int>(win.state.searchList.size()));
    EXPECT_FALSE(exists(fx.home / "databases/bbbbbbbbbbbbb.prt")) << "the left-out database's files go";
}

TEST(MainWindowHoverHelp, ControlsPanelsAndTabs) {
    Fixture fx;
    Window win(fx.home.path());
    HoverHelp* h = win.w.hoverHelp();
    struct Case {
        QWidget* w;
        const char* expected;
    } cases[] = {
        {win.child<QPushButton>("BitBtnSearch"), "Start / Stop Search"},
        {win.child<QWidget>("PanelMainSearch"), ""},
        {win.child<QComboBox>("ComboSize01"), "Select Unit"},
        {win.child<QComboBox>("ComboSize02"), "Select Unit"},
        {win.child<QPushButton>("BitBtnNoneDB"), "Deselect All Databases to Searc"},
        {win.child<QTreeView>("VSTIndexDB")->viewport(),
         "Database Information Panel / Control Indexing of Databases"},
        {win.child<QComboBox>("ComboTypeYourSearch")->lineEdit(),
         "Enter Search Terms - See Help menu for WildCard use"},
        {win.child<QLabel>("PanelHelpInfo"), "Show Info of Tolvik"},
        {win.child<QWidget>("Panel37"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w->objectName().toStdString());
        win.child<QLabel>("PanelHelpInfo")->setText(QStringLiteral("previous"));
        EXPECT_TRUE(h->showFor(c.w));
        EXPECT_EQ(win.child<QLabel>("PanelHelpInfo")->text(), QString::fromUtf8(c.expected));
    }
    // The results list keeps the line as it is.
    win.child<QLabel>("PanelHelpInfo")->setText(QStringLiteral("previous"));
    h->showFor(win.child<QTreeView>("VSTSelectFilesINFO")->viewport());
    EXPECT_EQ(win.child<QLabel>("PanelHelpInfo")->text(), QStringLiteral("previous"));
    EXPECT_EQ(win.child<QPushButton>("BitBtnIndexDB")->accessibleDescription(),
              QStringLiteral("Start / Stop Indexing of Databases Selected"));
    win.child<QTabWidget>("PageControl1")->setCurrentIndex(1);
    EXPECT_EQ(win.child<QLabel>("PanelHelpInfo")->text(), QStringLiteral("Main Indexing Panel"));
}

TEST(PanelLayout, WidthRules) {
    auto b = selectButtonSpans(100);
    EXPECT_EQ(b[0].left, 0);
    EXPECT_EQ(b[0].width, 33);
    EXPECT_EQ(b[1].left, 33);
    EXPECT_EQ(b[1].width, 33);
    EXPECT_EQ(b[2].left, 66);
    EXPECT_EQ(b[2].width, 35);
    auto r = resultStatusSpans(704);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r[i].width, 100);
        EXPECT_EQ(r[i].left, i * 102);
    }
    EXPECT_EQ(r[4].width, 289);
    auto s = indexStatusSpans(1000);
    EXPECT_EQ(s[0].width, 180);
    EXPECT_EQ(s[1].width, 1000 - 250 - 300);
    EXPECT_EQ(s[2].width, 160);
    EXPECT_EQ(s[3].width, 1000 - 180 - 450 - 160 - 10);
    EXPECT_EQ(s[3].left, s[2].left + 162);
}

}  // namespace
}  // namespace tolvik
