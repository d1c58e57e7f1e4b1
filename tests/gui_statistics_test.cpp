// The Statistics window offscreen: its sums read on a worker, the treemap walked from the keyboard (Tab
// into it, arrows between rectangles, Return in, Backspace up) and by a click, the path bar, and the
// largest files opened as the results list opens them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QChartView>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineSeries>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>

#include "core/local_time.h"
#include "history/run_history.h"
#include "store/state.h"
#include "support/test_support.h"
#include "views/file_launcher.h"
#include "views/statistics_view.h"
#include "views/treemap_widget.h"

namespace tolvik {
namespace {

using test::TempDir;
using test::writeFile;

QApplication& app() {
    static int argc = 1;
    static char name[] = "gui_statistics_test";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

bool waitFor(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(10);
    }
    return done();
}

std::string item(int folder, const std::string& name, char kind, int64_t size) {
    return std::to_string(folder) + "[///]" + name + "[///]" + kind + "[///]" + std::to_string(size) +
           "[///]1700000000\n";
}

class StatisticsWindowTest : public ::testing::Test {
  protected:
    StatisticsWindowTest() : state((app(), home.path()), true) {
        const std::string db = home.path() + "/databases/";
        test::makeDirs(db);
        // /d/ holds a (with x and y), b (with z), c and d; sizes make the layout of /d/ known.
        writeFile(
            db + "statsguiaaaaa.prt",
            "0[///]/d/\n1[///]/d/a/\n2[///]/d/a/x/\n3[///]/d/a/y/\n4[///]/d/b/\n5[///]/d/b/z/\n6[///]/d/c/\n"
            "7[///]/d/d/\n");
        writeFile(db + "statsguiaaaaa.dbt",
                  ";Databases - NOT EDIT - v.2020\n" + item(0, "a", 'f', 1) + item(0, "b", 'f', 1) +
                      item(0, "c", 'f', 1) + item(0, "d", 'f', 1) + item(1, "x", 'f', 1) +
                      item(1, "y", 'f', 1) + item(2, "movie.mkv", 'a', 5000) +
                      item(3, "photo.jpg", 'a', 3000) + item(4, "z", 'f', 1) +
                      item(4, "notes.txt", 'a', 1000) + item(5, "song.mp3", 'a', 2000) +
                      item(6, "tool.exe", 'a', 2500) + item(7, "small.c", 'a', 400));
        window = new StatisticsWindow(state.captions, {db, {{"statsguiaaaaa", "Disk"}}, {}});
        window->resize(900, 640);
        window->show();
        window->start();
        EXPECT_TRUE(waitFor([&] { return !window->busy() && window->result(); }));
        map = window->treemap();
    }
    ~StatisticsWindowTest() override { delete window; }

    QString shownPath() const { return map->pathOf(map->current()); }
    QString selectedPath() const { return map->pathOf(map->cellNode(map->selectedCell())); }

    TempDir home;
    TolvikState state;
    StatisticsWindow* window = nullptr;
    TreemapWidget* map = nullptr;
};

TEST_F(StatisticsWindowTest, KeyboardWalkThroughTheTreemap) {
    EXPECT_EQ(shownPath(), "/d/");
    EXPECT_FALSE(map->accessibleName().isEmpty());
    // Tab reaches the treemap from the window's first control.
    window->activateWindow();
    window->pages()->tabBar()->setFocus();
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() != nullptr; }));
    for (int i = 0; i < 10 && QApplication::focusWidget() != map; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), map);
    map->repaint();
    ASSERT_EQ(map->cellCount(), 4);  // a, b, c, d: /d/ holds no files of its own
    EXPECT_EQ(map->selectedCell(), 0);
    EXPECT_EQ(selectedPath(), "/d/a/");  // most bytes first
    EXPECT_TRUE(map->accessibleDescription().contains("/d/a/")) << map->accessibleDescription().toStdString();

    // Each arrow chooses a rectangle that lies that way.
    const struct {
        Qt::Key key;
        int dx, dy;
    } moves[] = {{Qt::Key_Right, 1, 0}, {Qt::Key_Down, 0, 1}, {Qt::Key_Left, -1, 0}, {Qt::Key_Up, 0, -1}};
    for (const auto& m : moves) {
        const int before = map->selectedCell();
        const QPointF from = map->cellRect(before).center();
        QTest::keyClick(map, m.key);
        const QPointF to = map->cellRect(map->selectedCell()).center();
        if (map->selectedCell() == before) continue;  // nothing that way
        EXPECT_GT((to.x() - from.x()) * m.dx + (to.y() - from.y()) * m.dy, 0) << m.key;
    }
    // Return goes into /d/a/, whose rectangles are x and y; Backspace comes back with a chosen again.
    QTest::keyClick(map, Qt::Key_Home);
    ASSERT_EQ(selectedPath(), "/d/a/");
    QTest::keyClick(map, Qt::Key_Return);
    EXPECT_EQ(shownPath(), "/d/a/");
    EXPECT_EQ(map->cellCount(), 2);
    EXPECT_EQ(map->trail().size(), 2u);
    QTest::keyClick(map, Qt::Key_Return);  // x holds no folder: nothing to go into
    EXPECT_EQ(shownPath(), "/d/a/");
    QTest::keyClick(map, Qt::Key_Backspace);
    EXPECT_EQ(shownPath(), "/d/");
    EXPECT_EQ(selectedPath(), "/d/a/");
    QTest::keyClick(map, Qt::Key_Backspace);  // at the top: stays
    EXPECT_EQ(shownPath(), "/d/");
}

TEST_F(StatisticsWindowTest, ClickGoesInAndThePathBarGoesBack) {
    map->repaint();
    int b = -1;
    for (int i = 0; i < map->cellCount(); ++i)
        if (map->pathOf(map->cellNode(i)) == "/d/b/") b = i;
    ASSERT_GE(b, 0);
    // Anywhere in b's rectangle: b itself, z (which holds no folder) or b's own files all lead into b.
    QTest::mouseClick(map, Qt::LeftButton, {}, map->cellRect(b).center().toPoint());
    EXPECT_EQ(shownPath(), "/d/b/");
    QCoreApplication::processEvents();  // the new buttons of the bar are shown
    QToolButton* top = nullptr;
    for (QToolButton* button : window->findChildren<QToolButton*>())
        if (button->isVisible() && button->text() == "/d/") top = button;
    ASSERT_NE(top, nullptr);
    top->click();
    EXPECT_EQ(shownPath(), "/d/");
}

TEST_F(StatisticsWindowTest, LargestOpenAsTheResultsListDoes) {
    std::vector<std::pair<LaunchKind, QString>> launched;
    const LaunchRecorder previous =
        setLaunchRecorder([&](LaunchKind k, const QString& p) { launched.emplace_back(k, p); });
    QTreeWidget* list = window->largest();
    ASSERT_GE(list->topLevelItemCount(), 2);
    QTreeWidgetItem* first = list->topLevelItem(0);
    EXPECT_EQ(first->text(0), "/d/a/x/movie.mkv");
    Q_EMIT list->itemDoubleClicked(first, 0);
    Q_EMIT list->itemDoubleClicked(first, 1);
    QTreeWidgetItem* folder = list->findItems("/d/", Qt::MatchExactly, 0).value(0);
    ASSERT_NE(folder, nullptr);
    Q_EMIT list->itemDoubleClicked(folder, 0);
    setLaunchRecorder(previous);
    const std::vector<std::pair<LaunchKind, QString>> expected = {{LaunchKind::OpenFile, "/d/a/x/movie.mkv"},
                                                                  {LaunchKind::ShowFolder, "/d/a/x/"},
                                                                  {LaunchKind::ShowFolder, "/d/"}};
    EXPECT_EQ(launched, expected);
}

// A large database: Stop ends the reading with nothing drawn, and closing the window while it reads
// waits for the worker (ThreadSanitizer runs this too).
TEST(StatisticsWindowStop, StopAndCloseWhileReading) {
    app();
    TempDir home;
    TolvikState state(home.path(), true);
    const std::string db = home.path() + "/databases/";
    test::makeDirs(db);
    std::string items = ";Databases - NOT EDIT - v.2020\n";
    for (int i = 0; i < 400000; ++i) items += item(0, "file" + std::to_string(i) + ".jpg", 'a', i);
    writeFile(db + "statsguibbbbb.prt", "0[///]/big/\n");
    writeFile(db + "statsguibbbbb.dbt", items);
    const StatsRequest request{db, {{"statsguibbbbb", "Big"}}, {}};

    auto* window = new StatisticsWindow(state.captions, request);
    bool finished = false;
    QObject::connect(window, &StatisticsWindow::finished, [&] { finished = true; });
    window->show();
    window->start();
    QPushButton* stop = window->findChild<QPushButton*>("BitBtnStatsStop");
    ASSERT_NE(stop, nullptr);
    stop->click();
    ASSERT_TRUE(waitFor([&] { return finished; }));
    ASSERT_NE(window->result(), nullptr);
    if (window->result()->stopped) {  // else it was done first
        EXPECT_EQ(window->treemap()->cellCount(), 0);
    }
    delete window;

    window = new StatisticsWindow(state.captions, request);
    window->show();
    window->start();
    EXPECT_TRUE(window->busy());
    delete window;  // asks the worker to stop and waits for it
}

// The line over the runs: a page only for databases that keep a history, a chooser when several do, and
// the chart's points are the history's runs (entries on one series, bytes on the other).
TEST(StatisticsWindowRuns, LineOverTheRunsOfEachDatabaseWithAHistory) {
    app();
    TempDir home;
    TolvikState state(home.path(), true);
    const std::string db = home.path() + "/databases/";
    test::makeDirs(db);
    const char* stems[] = {"statsrunsaaaa", "statsrunsbbbb", "statsrunscccc"};
    for (const char* stem : stems) {
        writeFile(db + stem + ".prt", "0[///]/r/\n");
        writeFile(db + stem + ".dbt", ";Databases - NOT EDIT - v.2020\n" + item(0, "a.jpg", 'a', 700));
    }
    // a: a first index and two runs of changes; b: one first index; c: no history.
    const std::vector<std::vector<RunSummary>> runs = {
        {{0, 1700000000, true, true, 5, 5, 0, 0, 0, 2000, 0},
         {0, 1700090000, false, true, 9, 4, 0, 0, 0, 600, 100},
         {0, 1700500000, false, true, 7, 0, 2, 0, 0, 0, 1800}},
        {{0, 1710000000, true, true, 1, 1, 0, 0, 0, 700, 0}},
    };
    for (size_t d = 0; d < runs.size(); ++d)
        for (RunSummary s : runs[d])
            ASSERT_TRUE(appendHistoryRecord(historyPath(db, stems[d]), s, "", 1 << 20).ok);
    const std::vector<std::vector<std::pair<int64_t, int64_t>>> expected = {// entries, bytes
                                                                            {{5, 2000}, {9, 2500}, {7, 700}},
                                                                            {{1, 700}}};

    // The bytes' unit keeps the largest value under 1024 of it, and the series names it.
    const double units[] = {1024, 1};
    const char* unitNames[] = {"(KB)", "(Bytes)"};
    auto open = [&](std::vector<StatsDatabase> dbs) {
        auto* window = new StatisticsWindow(state.captions, {db, std::move(dbs), {}});
        window->show();
        window->start();
        EXPECT_TRUE(waitFor([&] { return !window->busy() && window->result(); }));
        return std::unique_ptr<StatisticsWindow>(window);
    };
    auto lineOf = [](QChartView* view, int series) {
        std::vector<QPointF> out;
        const auto all = view->chart()->series();
        if (series < all.size())
            for (const QPointF& p : static_cast<QLineSeries*>(all[series])->points()) out.push_back(p);
        return out;
    };

    auto window = open({{stems[0], "A"}, {stems[1], "B"}, {stems[2], "C"}});
    QChartView* chart = window->runsChart();
    ASSERT_NE(chart, nullptr);
    EXPECT_GE(window->pages()->indexOf(chart->parentWidget()), 0);
    EXPECT_FALSE(chart->accessibleName().isEmpty());
    QComboBox* choice = window->runsDatabase();
    ASSERT_EQ(choice->count(), 2);  // C has no history
    window->pages()->setCurrentWidget(chart->parentWidget());
    EXPECT_TRUE(choice->isVisible());
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        choice->setCurrentIndex(i);
        QCoreApplication::processEvents();
        const auto entries = lineOf(chart, 0), bytes = lineOf(chart, 1);
        ASSERT_EQ(chart->chart()->series().size(), 2);
        EXPECT_TRUE(chart->chart()->series()[1]->name().endsWith(unitNames[i]))
            << chart->chart()->series()[1]->name().toStdString();
        ASSERT_EQ(entries.size(), expected[i].size());
        ASSERT_EQ(bytes.size(), expected[i].size());
        for (size_t k = 0; k < entries.size(); ++k) {
            EXPECT_EQ(entries[k].x(), double(localSecondsToUnix(runs[i][k].time)) * 1000.0);
            EXPECT_EQ(entries[k].y(), double(expected[i][k].first));
            EXPECT_EQ(bytes[k].x(), entries[k].x());
            EXPECT_DOUBLE_EQ(bytes[k].y() * units[i], double(expected[i][k].second));
        }
    }

    window = open({{stems[2], "C"}});
    EXPECT_EQ(window->runsChart(), nullptr);
    EXPECT_EQ(window->pages()->count(), 4);  // treemap, kinds, years, largest
}

}  // namespace
}  // namespace tolvik
