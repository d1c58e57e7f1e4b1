// Disks that come and go in the window, offscreen: the not-connected marks of the index list, the
// search-selection list and the results list follow mounts and catalogue changes; the dialogs' box for
// indexing on connection reaches the settings file, and a database opted in is indexed once when its disk
// comes; "Find Copies" fills the results list with the copies of the chosen file.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/local_time.h"
#include "core/semaphore.h"
#include "dialogs/database_dialog.h"
#include "dialogs/main_window_dialogs.h"
#include "index/index_run.h"
#include "store/catalogue.h"
#include "store/database_edit.h"
#include "store/settings.h"
#include "support/private_mounts.h"
#include "support/test_support.h"
#include "views/connection_marks.h"
#include "views/database_list_models.h"
#include "views/notices.h"
#include "views/results_model.h"
#include "views/results_view.h"
#include "views/run_controller.h"
#include "views/tolvik_main.h"

// Failures show the texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace tolvik {
namespace {

using test::makeDirs;
using test::TempDir;
using test::writeFile;

QApplication& app() {
    static int argc = 1;
    static char name[] = "gui_disks_test";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);  // never destroyed (Qt's clean-up order)
    return *a;
}

// Runs the events until `done()` or `limitMs`; true when `done()` came first.
bool spinUntil(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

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

    // A catalogue of databases, title -> include folder, every one ticked in both lists; indexed when asked.
    void catalogue(const std::vector<std::pair<std::string, std::string>>& databases, bool indexed,
                   const std::vector<std::string>& indexOnConnect = {}) {
        TolvikState s(home.path());
        for (const auto& [title, folder] : databases) {
            DatabaseForm f = newDatabaseForm(nowLocalSeconds());
            f.title = title;
            f.includeText = folder;
            int row = -1;
            ASSERT_TRUE(newDatabase(s, f, {}, nowLocalSeconds(), true, row).ok);
        }
        if (indexed) {
            IndexRun run(s);
            ASSERT_EQ(run.press(), IndexPress::Ran);
        }
        ASSERT_TRUE(WriteDataBases(s).ok);
        Settings& settings = s;
        for (const std::string& title : indexOnConnect)
            for (const IndexRow& r : s.indexList)
                if (r.entry.Name == title) setIndexOnConnect(settings, r.entry.RealName, true);
        ASSERT_TRUE(WriteIni(s).ok);
    }
};

struct Window {
    TolvikState state;
    TTolvikMain w;
    explicit Window(const std::string& home) : state(home), w(state) {
        w.startUp();
        spinUntil([] { return false; }, 150);  // the first look at the disks, after the catalogue's load
    }
    // A control of the window, found by its object name.
    template <typename T>
    T* child(const char* name) {
        T* c = w.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    void waitForRuns() {
        ASSERT_TRUE(spinUntil([this] { return !w.runs().busy(); }, 60000)) << "a run did not end";
        QApplication::processEvents();
    }
    int indexRow(const std::string& title) const {
        for (size_t r = 0; r < state.indexList.size(); ++r)
            if (state.indexList[r].entry.Name == title) return static_cast<int>(r);
        return -1;
    }
    int searchRow(const std::string& title) const {
        for (size_t r = 0; r < state.searchList.size(); ++r)
            if (state.searchList[r].entry.Name == title) return static_cast<int>(r);
        return -1;
    }
    // The tooltip of the title cell of database `title` in each of the two lists ("" without a mark or a
    // row), after checking that the icon and the accessible description go with it.
    std::pair<QString, QString> marks(const std::string& title) {
        std::pair<QString, QString> out;
        auto look = [&](DatabaseListModel* m, int row, QString& tip) {
            if (row < 0) return;  // the search selection holds only databases that were indexed
            const QModelIndex cell = m->index(row, m->titleColumn());
            EXPECT_EQ(cell.data().toString(), QString::fromStdString(title)) << "the mark goes on the title";
            const QString description = cell.data(Qt::AccessibleDescriptionRole).toString();
            const bool icon = !cell.data(Qt::DecorationRole).value<QIcon>().isNull();
            EXPECT_EQ(icon, !description.isEmpty()) << title;
            if (!description.isEmpty()) {
                EXPECT_EQ(cell.data(Qt::ToolTipRole).toString(), description);
            }
            tip = description;
        };
        look(w.indexModel(), indexRow(title), out.first);
        look(w.searchModel(), searchRow(title), out.second);
        return out;
    }
    void search(const char* query) {
        child<QPushButton>("BitBtnAllDB")->click();
        child<QComboBox>("ComboTypeYourSearch")->setEditText(QString::fromLatin1(query));
        child<QPushButton>("BitBtnSearch")->click();
        waitForRuns();
    }
};

QString notConnected(const std::string& folder) {
    return QStringLiteral("Not connected: ") + QString::fromStdString(folder);
}

// A tmpfs comes and goes under an included folder: the marks of both lists and of the results rows follow
// within a second, told by the mount table alone; the database, opted in, is indexed when it comes back.
TEST(ConnectionMarks, FollowMountAndUnmountWithinASecond) {
    Fixture fx;
    std::string why;
    if (!test::enterPrivateMounts(fx.home.path(), why)) GTEST_SKIP() << "no mounts here: " << why;
    const std::string point = fx.home / "disk", stage = fx.home / "stage";
    makeDirs(point);
    makeDirs(stage);
    // The included folder lies inside the volume: without it mounted, the folder is not there.
    auto plugIn = [&](int extra) {
        if (!test::mountTmpfs("tolvik-disk", stage)) return false;
        makeDirs(stage + "/photos");
        writeFile(stage + "/photos/beach.jpg", "jpg");
        for (int i = 0; i < extra; ++i) writeFile(stage + "/photos/new" + std::to_string(i) + ".jpg", "n");
        return test::moveMount(stage, point);  // the folder appears in one change of the table
    };
    ASSERT_TRUE(plugIn(0));
    const std::string photos = point + "/photos";
    const std::string other = fx.home / "other";
    makeDirs(other);
    writeFile(other + "/notes.txt", "n");
    fx.catalogue({{"photos", photos}, {"other", other}}, true, {"photos"});

    Window win(fx.home.path());
    ASSERT_TRUE(win.w.connectionMarks()->watching());
    win.search("*");
    ResultsModel* results = win.w.resultsView()->results();
    int photoRow = -1;
    for (int r = 0; r < results->rowCount(); ++r)
        if (results->table().name(static_cast<size_t>(r)) == "beach.jpg") photoRow = r;
    ASSERT_GE(photoRow, 0);
    const QModelIndex photoCell = results->index(photoRow, 1);
    EXPECT_EQ(win.marks("photos"), std::make_pair(QString(), QString()));
    EXPECT_FALSE(photoCell.data(Qt::ForegroundRole).isValid());

    ASSERT_TRUE(test::unmount(point));
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(spinUntil([&] { return !win.marks("photos").first.isEmpty(); }, 1000))
        << "no mark within 1 s";
    EXPECT_EQ(win.marks("photos"), std::make_pair(notConnected(photos), notConnected(photos)));
    EXPECT_EQ(win.marks("other"), std::make_pair(QString(), QString()));
    EXPECT_EQ(photoCell.data(Qt::ForegroundRole).value<QBrush>().color(),
              QApplication::palette().color(QPalette::Disabled, QPalette::Text));
    EXPECT_EQ(photoCell.data(Qt::ToolTipRole).toString(), notConnected(photos));

    auto entry = [&] { return win.state.indexList[static_cast<size_t>(win.indexRow("photos"))].entry; };
    EXPECT_EQ(entry().Items, "1");
    ASSERT_TRUE(plugIn(2));
    EXPECT_TRUE(spinUntil([&] { return win.marks("photos").first.isEmpty(); }, 1000))
        << "the mark stayed over 1 s after the disk came back";
    EXPECT_FALSE(photoCell.data(Qt::ForegroundRole).isValid());
    // Opted in: the disk's coming starts the database's run, which finds the new files.
    EXPECT_TRUE(spinUntil([&] { return entry().Items == "3"; }, 5000)) << "not indexed on connection";
    win.waitForRuns();
    EXPECT_EQ(entry().Status, "Scheduled Completed");
    test::unmount(point);
}

// Without mounts: a folder that goes is marked at the next change of the catalogue (here the end of an
// index run of it), and an edit that points the database at a folder that is there clears the mark.
TEST(ConnectionMarks, FollowTheCatalogueWithoutAMount) {
    Fixture fx;
    const std::string gone = fx.home / "gone", there = fx.home / "there";
    makeDirs(gone);
    makeDirs(there);
    writeFile(gone + "/a.txt", "a");
    fx.catalogue({{"gone", gone}}, true);
    Window win(fx.home.path());
    EXPECT_EQ(win.marks("gone").first, QString());

    std::filesystem::remove_all(gone);
    QApplication::processEvents();
    EXPECT_EQ(win.marks("gone").first, QString()) << "nothing told the window yet";
    win.child<QPushButton>("BitBtnIndexDB")->click();
    win.waitForRuns();
    EXPECT_TRUE(spinUntil([&] { return !win.marks("gone").first.isEmpty(); }, 1000));
    EXPECT_EQ(win.marks("gone"), std::make_pair(notConnected(gone), notConnected(gone)));

    DatabaseForm form = loadEditForm(win.state, 0);
    form.includeText = there;
    ASSERT_TRUE(applyEdit(win.state, 0, form, {}).ok);
    EXPECT_TRUE(spinUntil([&] { return win.marks("gone").first.isEmpty(); }, 1000));
}

// A look stalled on its thread (a hung network mount) leaves the window's thread free; changes that come
// meanwhile make one more look when it ends, whose answers are shown; a window closed during a stalled look
// goes at once.
TEST(ConnectionMarks, AStalledLookLeavesTheWindowFree) {
    Fixture fx;
    const std::string gone = fx.home / "gone";
    makeDirs(gone);
    fx.catalogue({{"gone", gone}}, true);
    std::atomic<int> entered{0}, left{0};
    std::atomic<bool> release{false};
    auto stall = [&] {
        ++entered;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ++left;
    };
    {
        auto win = std::make_unique<Window>(fx.home.path());
        ConnectionMarks* marks = win->w.connectionMarks();
        marks->setLookHook(stall);
        std::filesystem::remove_all(gone);
        marks->recheckSoon(true);
        ASSERT_TRUE(spinUntil([&] { return entered == 1; }, 2000));
        int ticks = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        tick.start(10);
        marks->recheckSoon(true);  // a second change while the look stalls
        spinUntil([] { return false; }, 300);
        EXPECT_GE(ticks, 10) << "the window's thread waited for the look";
        EXPECT_EQ(entered, 1) << "a second look began while the first ran";
        EXPECT_TRUE(marks->looking());
        EXPECT_EQ(win->marks("gone").first, QString());
        release = true;
        EXPECT_TRUE(spinUntil([&] { return entered == 2 && !marks->looking(); }, 2000))
            << "the change that came meanwhile made no look";
        EXPECT_EQ(win->marks("gone").first, notConnected(gone));

        release = false;
        makeDirs(gone);
        marks->recheckSoon(true);
        ASSERT_TRUE(spinUntil([&] { return entered == 3; }, 2000));
        QElapsedTimer t;
        t.start();
        win.reset();
        EXPECT_LT(t.elapsed(), 1000) << "the close waited for the look";
    }
    release = true;
    EXPECT_TRUE(spinUntil([&] { return left == 3; }, 2000));
    spinUntil([] { return false; }, 50);  // the stalled look's thread hands nothing to the closed window
}

// The box of the new and edit dialogs is kept in the settings file, and shown again by the next edit.
TEST(IndexOnConnectBox, RoundTripThroughTheSettingsFile) {
    Fixture fx;
    const std::string folder = fx.home / "data";
    makeDirs(folder);
    fx.catalogue({{"alpha", folder}}, false);
    Window win(fx.home.path());
    auto* dialogs = new MainWindowDialogs(win.w);
    const std::string alpha = win.state.indexList[0].entry.RealName;

    TEditDBMain& edit = dialogs->dialogs().editDialog();
    auto* box = edit.findChild<QCheckBox*>(QStringLiteral("CheckBoxIndexOnConnect"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Index when its disk is connected"));
    edit.FormShow(0);
    EXPECT_FALSE(box->isChecked());
    box->setChecked(true);
    edit.BitBtnOkClick();
    EXPECT_EQ(readIndexOnConnect(win.state), std::vector<std::string>{alpha});
    edit.FormShow(0);
    EXPECT_TRUE(box->isChecked());

    TNewDBMain& made = dialogs->dialogs().newDialog();
    auto* newBox = made.findChild<QCheckBox*>(QStringLiteral("CheckBoxIndexOnConnect"));
    made.FormShow();
    EXPECT_FALSE(newBox->isChecked());
    made.findChild<QLineEdit*>(QStringLiteral("EditDBTitle"))->setText(QStringLiteral("beta"));
    made.findChild<QPlainTextEdit*>(QStringLiteral("MemoInclFolder"))
        ->setPlainText(QString::fromStdString(folder));
    newBox->setChecked(true);
    made.BitBtnOkClick();
    ASSERT_GE(made.addedRow(), 0);
    const std::string beta = win.state.indexList[static_cast<size_t>(made.addedRow())].entry.RealName;
    EXPECT_EQ(readIndexOnConnect(win.state), (std::vector<std::string>{alpha, beta}));

    edit.FormShow(0);
    box->setChecked(false);
    edit.BitBtnOkClick();
    EXPECT_EQ(readIndexOnConnect(win.state), std::vector<std::string>{beta});
}

// The "List the contents of archives" box of the new and edit dialogs: kept in the settings file (key 1110),
// shown again by the next edit, reachable by Tab.
TEST(ListArchivesBox, RoundTripThroughTheSettingsFile) {
    Fixture fx;
    const std::string folder = fx.home / "data";
    makeDirs(folder);
    fx.catalogue({{"alpha", folder}}, false);
    Window win(fx.home.path());
    auto* dialogs = new MainWindowDialogs(win.w);
    const std::string alpha = win.state.indexList[0].entry.RealName;

    TEditDBMain& edit = dialogs->dialogs().editDialog();
    auto* box = edit.findChild<QCheckBox*>(QStringLiteral("CheckBoxListArchives"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("List the contents of archives"));
    EXPECT_NE(box->focusPolicy() & Qt::TabFocus, 0);
    edit.FormShow(0);
    EXPECT_FALSE(box->isChecked()) << "off for a database that exists";
    box->setChecked(true);
    edit.BitBtnOkClick();
    EXPECT_EQ(readArchiveNames(win.state), std::vector<std::string>{alpha});
    EXPECT_TRUE(readIndexOnConnect(win.state).empty()) << "the other box is its own";
    edit.FormShow(0);
    EXPECT_TRUE(box->isChecked());

    TNewDBMain& made = dialogs->dialogs().newDialog();
    auto* newBox = made.findChild<QCheckBox*>(QStringLiteral("CheckBoxListArchives"));
    made.FormShow();
    EXPECT_FALSE(newBox->isChecked());
    made.findChild<QLineEdit*>(QStringLiteral("EditDBTitle"))->setText(QStringLiteral("beta"));
    made.findChild<QPlainTextEdit*>(QStringLiteral("MemoInclFolder"))
        ->setPlainText(QString::fromStdString(folder));
    newBox->setChecked(true);
    made.BitBtnOkClick();
    ASSERT_GE(made.addedRow(), 0);
    const std::string beta = win.state.indexList[static_cast<size_t>(made.addedRow())].entry.RealName;
    EXPECT_EQ(readArchiveNames(win.state), (std::vector<std::string>{alpha, beta}));

    edit.FormShow(0);
    box->setChecked(false);
    edit.BitBtnOkClick();
    EXPECT_EQ(readArchiveNames(win.state), std::vector<std::string>{beta});
}

// A database opted in whose folder comes is queued as a due one, waits while a dialog edits the catalogue,
// and is indexed once by a scheduled run; one that is not opted in is left alone.
TEST(IndexOnConnect, QueuedDatabaseRunsOnceAfterTheWait) {
    Fixture fx;
    const std::string card = fx.home / "card", stick = fx.home / "stick";
    fx.catalogue({{"card", card}, {"stick", stick}}, false, {"card"});
    Window win(fx.home.path());
    int runs = 0;
    QObject::connect(&win.w.runs(), &RunController::indexFinished, [&] { ++runs; });
    EXPECT_FALSE(win.marks("card").first.isEmpty());

    for (const std::string& f : {card, stick}) {
        makeDirs(f + "/dcim");
        writeFile(f + "/dcim/a.jpg", "a");
        writeFile(f + "/dcim/b.jpg", "b");
    }
    win.state.vEditDB = true;  // a dialog is open: the run waits
    win.w.connectionMarks()->recheck();
    EXPECT_TRUE(win.marks("card").first.isEmpty());
    EXPECT_EQ(win.w.connectQueue(), (std::set<std::string>{win.state.indexList[0].entry.RealName}));
    EXPECT_FALSE(win.w.runs().busy());

    win.state.vEditDB = false;
    win.w.runs().scheduledTimerTick();  // the retry timer's tick
    win.waitForRuns();
    spinUntil([] { return false; }, 200);  // the end of the run tries the queue again: nothing is left
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(win.w.connectQueue().empty());
    const DatabaseEntry& c = win.state.indexList[static_cast<size_t>(win.indexRow("card"))].entry;
    const DatabaseEntry& s = win.state.indexList[static_cast<size_t>(win.indexRow("stick"))].entry;
    EXPECT_EQ(c.Status, "Scheduled Completed");
    EXPECT_EQ(c.Items, "3");  // the folder and its two files
    EXPECT_EQ(s.Items, "0");
    EXPECT_FALSE(win.state.vScheduled);
}

// "Find Copies" on a file: the files of the same name and size in the ticked databases, the file itself
// included, fill the list as a search would; folders have no such item; an index run refuses it.
TEST(FindCopies, FillsTheListWithTheCopiesInTheTickedDatabases) {
    Fixture fx;
    const std::string a = fx.home / "a", b = fx.home / "b", c = fx.home / "c";
    for (const std::string& f : {a + "/docs", a + "/old", b + "/backup", c}) makeDirs(f);
    writeFile(a + "/docs/report.pdf", "12345");
    writeFile(a + "/old/report.pdf", "1234567");  // other size
    writeFile(b + "/backup/report.pdf", "abcde");
    writeFile(b + "/backup/summary.pdf", "abcde");  // other name
    writeFile(b + "/backup/Report.pdf", "abcde");   // other case
    writeFile(c + "/report.pdf", "12345");          // not ticked
    fx.catalogue({{"a", a}, {"b", b}, {"c", c}}, true);
    Window win(fx.home.path());
    ResultsView* view = win.w.resultsView();
    ResultsModel* results = view->results();
    win.search("report.pdf");
    win.w.searchModel()->setTicked(win.searchRow("c"), false);

    auto rowOf = [&](std::string_view name, char kind, int64_t size = -1) {
        const ResultTable& t = results->table();
        for (int r = 0; r < results->rowCount(); ++r) {
            const auto i = static_cast<size_t>(r);
            if (t.name(i) == name && t.kind(i) == kind && (size < 0 || t.sizeBytes(i) == size)) return r;
        }
        return -1;
    };
    auto choose = [&](int row) {
        view->setCurrentIndex(results->index(row, 1));
        view->selectionModel()->select(results->index(row, 1),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    };
    const int file = rowOf("report.pdf", 'a', 5);
    ASSERT_GE(file, 0);
    choose(file);
    EXPECT_EQ(view->findCopiesRow(), file);
    view->MenuItemFindCopies->trigger();
    EXPECT_TRUE(win.state.vHiloSearchStart);
    win.waitForRuns();

    std::multiset<std::string> rows;
    for (int r = 0; r < results->rowCount(); ++r)
        rows.insert(std::string(results->table().database(static_cast<size_t>(r))) + ":" +
                    std::string(results->table().folder(static_cast<size_t>(r))) +
                    std::string(results->table().name(static_cast<size_t>(r))));
    EXPECT_EQ(rows,
              (std::multiset<std::string>{"a:" + a + "/docs/report.pdf", "b:" + b + "/backup/report.pdf"}));
    EXPECT_EQ(win.child<QLabel>("PanelFoundFiles")->text(), QStringLiteral(" Found: 2"));
    EXPECT_EQ(win.state.searchList[static_cast<size_t>(win.searchRow("a"))].entry.TypeStatus, "04");
    EXPECT_EQ(win.state.searchList[static_cast<size_t>(win.searchRow("c"))].entry.Status, "");
    EXPECT_FALSE(win.state.vHiloSearchStart);

    win.search("docs");  // a folder row
    const int folder = rowOf("docs", 'f') >= 0 ? rowOf("docs", 'f') : rowOf("docs", 'F');
    ASSERT_GE(folder, 0);
    choose(folder);
    EXPECT_EQ(view->findCopiesRow(), -1);
    EXPECT_FALSE(view->MenuItemFindCopies->isEnabled());

    win.search("report.pdf");
    choose(rowOf("report.pdf", 'a', 5));
    const int before = results->rowCount();
    IndexSemaphore held;
    std::string why;
    ASSERT_EQ(held.acquire(fx.home / "databases/semaphore", why), IndexSemaphore::Outcome::Held) << why;
    view->MenuItemFindCopies->trigger();
    win.waitForRuns();
    EXPECT_EQ(fx.notices.size(), 1u);
    EXPECT_EQ(fx.notices.back().kind, NoticeKind::StopIndex);
    EXPECT_EQ(results->rowCount(), before) << "a refused run leaves the list";
    held.release();
}

}  // namespace
}  // namespace tolvik
