// Search as you type in the window, offscreen: what typing shows equals what Enter shows, the newest
// text wins, a re-indexed database is read again, nothing is searched while the setting is off or a
// content filter is set, a load without the memory turns it off, and unreadable databases are named.
#include <gtest/gtest.h>
#include <utime.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <chrono>
#include <functional>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "core/local_time.h"
#include "core/memory_room.h"
#include "core/semaphore.h"
#include "index/index_run.h"
#include "search/result_entry.h"
#include "store/catalogue.h"
#include "store/database_edit.h"
#include "support/test_support.h"
#include "views/notices.h"
#include "views/results_model.h"
#include "views/results_view.h"
#include "views/run_controller.h"
#include "views/tolvik_main.h"
#include "views/typeahead_controller.h"

namespace tolvik {
namespace {

using test::makeDirs;
using test::TempDir;
using test::writeFile;

QApplication& app() {
    static int argc = 1;
    static char name[] = "gui_test";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);  // never destroyed, as in the other window tests
    return *a;
}

// A program folder with two indexed databases over small trees of mixed names, sizes and dates.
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
        const std::vector<std::pair<std::string, size_t>> alpha = {
            {"Report.PDF", 3000}, {"report-2023.txt", 10},   {"notes.md", 50000},
            {"img001.jpg", 2500}, {"IMG002.JPG", 70000},     {"a*b.txt", 5},
            {"reports/x.doc", 1}, {"reports/rep.jpg", 4000}, {"old/report.jpg", 3000}};
        const std::vector<std::pair<std::string, size_t>> beta = {
            {"REPORT.md", 12},     {"photo.jpg", 900},    {"data/rEpOrT.JPG", 123456},
            {"data/notes.txt", 0}, {"data/more/r.r", 77}, {"old/img003.jpeg", 3000}};
        TolvikState s(home.path());
        for (const auto& [title, files] :
             {std::pair{std::string("alpha"), alpha}, std::pair{std::string("beta"), beta}}) {
            const std::string root = home / ("tree-" + title);
            for (const auto& [name, size] : files) {
                const size_t slash = name.rfind('/');
                if (slash != std::string::npos) makeDirs(root + "/" + name.substr(0, slash));
                makeDirs(root);
                writeFile(root + "/" + name, std::string(size, 'x'));
                if (name.rfind("old/", 0) == 0) {
                    struct tm june = {};
                    june.tm_year = 2005 - 1900;
                    june.tm_mon = 5;
                    june.tm_mday = 15;
                    june.tm_hour = 12;
                    june.tm_isdst = -1;
                    const struct utimbuf t = {mktime(&june), mktime(&june)};
                    ::utime((root + "/" + name).c_str(), &t);
                }
            }
            DatabaseForm f = newDatabaseForm(nowLocalSeconds());
            f.title = title;
            f.includeText = root;
            int row = -1;
            EXPECT_TRUE(newDatabase(s, f, {}, nowLocalSeconds(), true, row).ok);
        }
        IndexRun run(s);
        EXPECT_EQ(run.press(), IndexPress::Ran);
        for (auto& r : s.indexList) r.ticked = true;
        EXPECT_TRUE(WriteDataBases(s).ok);
    }
    ~Fixture() { setNoticeResponder(previous); }
};

// The whole text of a status label (a long one is shortened on screen, whole in its tool tip).
QString wholeText(const QLabel* label) {
    return label->toolTip().isEmpty() ? label->text() : label->toolTip();
}

struct Window {
    TolvikState state;
    TTolvikMain w;
    int shownSignals = 0;
    explicit Window(const std::string& home) : state(home), w(state) {
        QObject::connect(&w.typeahead(), &TypeaheadController::resultsShown, [this] { ++shownSignals; });
        w.startUp();
    }
    // A control of the window, found by its object name.
    template <typename T>
    T* child(const char* name) {
        T* c = w.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Runs the window's events until neither a run nor a type-ahead job works.
    void settle() {
        QElapsedTimer t;
        t.start();
        while ((w.runs().busy() || w.typeahead().busy()) && t.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_FALSE(w.runs().busy() || w.typeahead().busy()) << "a job did not end";
        QApplication::processEvents();
    }
    void type(const QString& text) {
        child<QComboBox>("ComboTypeYourSearch")->setEditText(text);
        settle();
    }
    void enter() {
        child<QPushButton>("BitBtnSearch")->click();
        settle();
    }
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (const ResultEntry& e : w.resultsView()->results()->table().entries())
            out.push_back(e.Name + "|" + e.Folder + "|" + e.Extension + "|" + e.Size + "|" + e.Modified +
                          "|" + e.Database + "|" + e.TypeFile);
        return out;
    }
};

TEST(Typeahead, RowsAndFoundPanelEqualTheEnterSearchsForEveryModeAndOption) {
    Fixture fx;
    Window win(fx.home.path());
    win.child<QPushButton>("BitBtnAllDB")->click();
    win.settle();
    const std::vector<std::string> queries = {"r",    "rep",    "report", "*",  "*.jpg",
                                              "img*", "REPORT", "raport", "zzz"};
    enum Option { None, Date, Size };
    int nonEmpty = 0;
    for (int mode = 0; mode < 4; ++mode) {
        for (Option option : {None, Date, Size}) {
            win.child<QComboBox>("ComboBoxTypeSearch")->setCurrentIndex(mode);
            win.child<QCheckBox>("CheckDate")->setChecked(option == Date);
            win.child<QDateEdit>("DateTimePicker01")->setDate(QDate(2005, 6, 1));
            win.child<QDateEdit>("DateTimePicker02")->setDate(QDate(2005, 6, 30));
            win.child<QCheckBox>("CheckSize")->setChecked(option == Size);
            win.child<QLineEdit>("EditSize01")->setText(QStringLiteral("2"));  // 2 KB to 60 KB
            win.child<QLineEdit>("EditSize02")->setText(QStringLiteral("60"));
            win.child<QComboBox>("ComboSize01")->setCurrentIndex(1);
            win.child<QComboBox>("ComboSize02")->setCurrentIndex(1);
            for (const std::string& q : queries) {
                SCOPED_TRACE("mode " + std::to_string(mode) + ", option " + std::to_string(option) + ", " +
                             q);
                win.type(QString());  // an emptied box empties the list
                EXPECT_EQ(win.w.resultsView()->results()->rowCount(), 0);
                const int shownBefore = win.shownSignals;
                win.type(QString::fromStdString(q));
                EXPECT_EQ(win.shownSignals, shownBefore + 1);
                const std::vector<std::string> typed = win.rows();
                const QString typedFound = win.child<QLabel>("PanelFoundFiles")->text();
                win.enter();
                EXPECT_EQ(typed, win.rows());
                EXPECT_EQ(typedFound, win.child<QLabel>("PanelFoundFiles")->text());
                nonEmpty += !typed.empty();
            }
        }
    }
    EXPECT_GT(nonEmpty, 40);  // the table is not made of empty answers
    EXPECT_TRUE(fx.notices.empty());
}

// The first text's search is slowed down on the worker and the second text typed meanwhile: slowed
// before its scan, it sees its stop and ends; slowed after it, it ends finished but out of date. Either
// way its rows never reach the list, and the keystroke does not wait for it.
TEST(Typeahead, ASlowStaleSearchNeverOverwritesANewerOne) {
    for (bool slowAfterTheScan : {false, true}) {
        SCOPED_TRACE(slowAfterTheScan ? "slow after the scan" : "slow before the scan");
        Fixture fx;
        Window win(fx.home.path());
        win.child<QPushButton>("BitBtnAllDB")->click();
        win.settle();
        std::atomic<bool> slowStarted{false}, stopSeen{false};
        win.w.typeahead().setWorkerHook([&](const SearchOptions& o, bool searched, std::stop_token stop) {
            if (o.query != "r" || searched != slowAfterTheScan) return;
            slowStarted = true;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!stop.stop_requested() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            stopSeen = stop.stop_requested();
            if (slowAfterTheScan) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        });
        win.child<QComboBox>("ComboTypeYourSearch")->setEditText(QStringLiteral("r"));
        QElapsedTimer wait;
        wait.start();
        while (!slowStarted && wait.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_TRUE(slowStarted);
        QElapsedTimer keystroke;
        keystroke.start();
        win.child<QComboBox>("ComboTypeYourSearch")->setEditText(QStringLiteral("img"));
        EXPECT_LT(keystroke.elapsed(), 100) << "the keystroke waited for the search";
        win.settle();
        EXPECT_TRUE(stopSeen);
        EXPECT_EQ(win.shownSignals, 1);
        EXPECT_EQ(win.w.typeahead().shownSearches(), 1);
        const std::vector<std::string> typed = win.rows();
        ASSERT_EQ(typed.size(), 3u);  // img001.jpg, IMG002.JPG, img003.jpeg
        win.enter();
        EXPECT_EQ(typed, win.rows());
    }
}

// Loading follows the ticks; an index run that rewrites a loaded database makes the next keystroke
// read it again, with its new entries.
TEST(Typeahead, TicksLoadAndDropAndAReindexedDatabaseGivesItsNewEntries) {
    Fixture fx;
    Window win(fx.home.path());
    win.settle();
    EXPECT_EQ(win.w.typeahead().loadedDatabases(), 0u);
    win.child<QPushButton>("BitBtnAllDB")->click();
    win.settle();
    EXPECT_EQ(win.w.typeahead().loadedDatabases(), 2u);
    EXPECT_EQ(win.w.typeahead().loads(), 2);
    win.child<QPushButton>("BitBtnNoneDB")->click();
    win.settle();
    EXPECT_EQ(win.w.typeahead().loadedDatabases(), 0u);
    win.child<QPushButton>("BitBtnAllDB")->click();
    win.settle();

    win.type(QStringLiteral("fresh"));
    EXPECT_EQ(win.rows().size(), 0u);
    EXPECT_EQ(win.w.typeahead().loads(), 4);  // the two loads after the ticks; the search read nothing
    writeFile(fx.home / "tree-alpha/fresh-file.txt", "new");
    win.child<QPushButton>("BitBtnIndexDB")->click();
    win.settle();
    EXPECT_TRUE(fx.notices.empty());
    win.type(QStringLiteral("fresh-"));
    const std::vector<std::string> typed = win.rows();
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(typed[0].substr(0, typed[0].find('|')), "fresh-file.txt");
    EXPECT_GE(win.w.typeahead().loads(), 5);
    win.enter();
    EXPECT_EQ(typed, win.rows());
}

// Nothing is searched on typing while the setting is off, a content filter is set or a live index run
// holds the semaphore (and no notice is shown for it); Enter still searches as always.
TEST(Typeahead, NoSearchUntilEnterWhileOffWithAContentFilterOrAHeldSemaphore) {
    enum Case { SettingOff, ContentFilter, HeldSemaphore, PastedSize };
    for (Case c : {SettingOff, ContentFilter, HeldSemaphore, PastedSize}) {
        SCOPED_TRACE(c == SettingOff      ? "setting off"
                     : c == ContentFilter ? "content filter"
                     : c == PastedSize    ? "size box not a number"
                                          : "semaphore held");
        Fixture fx;
        IndexSemaphore held;
        Window win(fx.home.path());
        win.child<QPushButton>("BitBtnAllDB")->click();
        win.settle();
        if (c == SettingOff) win.w.settings().searchAsYouType = false;
        if (c == ContentFilter) {
            win.child<QCheckBox>("CheckText")->setChecked(true);
            win.child<QComboBox>("ComboTypeYourContent")->setEditText(QStringLiteral("xxxx"));
        }
        if (c == HeldSemaphore) {
            std::string why;
            ASSERT_EQ(held.acquire(win.state.semaphorePath(), why), IndexSemaphore::Outcome::Held) << why;
        }
        if (c == PastedSize) {  // typing reads the boxes as Enter does, but changes none of them
            win.child<QCheckBox>("CheckSize")->setChecked(true);
            win.child<QLineEdit>("EditSize01")->setText(QString());
            win.child<QLineEdit>("EditSize02")->setText(QStringLiteral("12 KB"));
        }
        win.type(QStringLiteral("rep"));
        win.type(QStringLiteral("report"));
        EXPECT_EQ(win.w.typeahead().shownSearches(), 0);
        EXPECT_EQ(win.w.resultsView()->results()->rowCount(), 0);
        EXPECT_TRUE(fx.notices.empty());
        if (c == PastedSize) {
            EXPECT_EQ(win.child<QLineEdit>("EditSize01")->text(), QString());
            win.enter();  // Enter shows the empty box as 0 and says what is wrong with the other
            EXPECT_EQ(win.child<QLineEdit>("EditSize01")->text(), QStringLiteral("0"));
            EXPECT_EQ(fx.notices.size(), 1u);
            win.child<QLineEdit>("EditSize02")->setText(QStringLiteral("12"));
        }
        if (c == SettingOff) {
            EXPECT_EQ(win.w.typeahead().loadedDatabases(), 0u);  // dropped at the keystroke
        }
        if (c == HeldSemaphore) {
            held.release();
        }
        win.enter();
        EXPECT_GT(win.w.resultsView()->results()->rowCount(), 0);
        EXPECT_EQ(win.w.typeahead().shownSearches(), 0);
    }
}

// A load that fails to allocate, or that would not fit in half of the memory, turns search as you type
// off until the window closes, says so in the status row, and leaves Enter searching the files.
TEST(Typeahead, ALoadWithoutTheMemoryTurnsTypingOffAndEnterStillSearches) {
    for (const bool failedAllocation : {true, false}) {
        SCOPED_TRACE(failedAllocation ? "an allocation fails" : "too large for the memory");
        Fixture fx;
        Window win(fx.home.path());
        win.settle();
        if (failedAllocation)
            win.w.typeahead().setLoadHook([] { throw std::bad_alloc(); });
        else
            win.w.typeahead().setMemoryRoom([] { return MemoryRoom{1000, -1, -1}; });
        win.child<QPushButton>("BitBtnNoneDB")->click();
        win.child<QPushButton>("BitBtnAllDB")->click();
        win.settle();
        EXPECT_TRUE(win.w.typeahead().offForMemory());
        EXPECT_EQ(win.w.typeahead().loadedDatabases(), 0u);
        const QString note = QString::fromStdString(win.state.captions.get("vCap0775"));
        EXPECT_TRUE(wholeText(win.child<QLabel>("PanelProgressFiles")).contains(note))
            << wholeText(win.child<QLabel>("PanelProgressFiles")).toStdString();
        win.type(QStringLiteral("report"));
        EXPECT_EQ(win.w.typeahead().shownSearches(), 0);
        EXPECT_EQ(win.w.typeahead().loadedDatabases(), 0u);
        win.enter();
        EXPECT_GT(win.w.resultsView()->results()->rowCount(), 0);
        EXPECT_TRUE(wholeText(win.child<QLabel>("PanelProgressFiles")).contains(note));
        win.type(QStringLiteral("reports"));  // still off
        EXPECT_EQ(win.w.typeahead().shownSearches(), 0);
    }
}

// A ticked database whose item file went under the open window: its row gets the error status and the
// status row names it, whether Enter or typing read it; the others are searched. Back, it is read again.
TEST(Typeahead, ADatabaseThatCannotBeReadIsNamedForEnterAndTyping) {
    for (const bool typing : {true, false}) {
        SCOPED_TRACE(typing ? "typing" : "Enter");
        Fixture fx;
        Window win(fx.home.path());
        if (!typing) win.w.settings().searchAsYouType = false;  // Enter alone
        win.child<QPushButton>("BitBtnAllDB")->click();
        win.settle();
        size_t alpha = 0;
        while (alpha < win.state.searchList.size() && win.state.searchList[alpha].entry.Name != "alpha")
            ++alpha;
        ASSERT_LT(alpha, win.state.searchList.size());
        const std::string dbt = win.state.vPathDB + win.state.searchList[alpha].entry.NameRealHide + ".dbt";
        ASSERT_EQ(::rename(dbt.c_str(), (dbt + ".away").c_str()), 0);
        win.type(QStringLiteral("report"));
        if (!typing) win.enter();
        const QString notReadable = QString::fromStdString(win.state.captions.get("vCap0785"));
        QLabel* progress = win.child<QLabel>("PanelProgressFiles");
        EXPECT_TRUE(wholeText(progress).contains(notReadable + QStringLiteral(" alpha")))
            << wholeText(progress).toStdString();
        EXPECT_EQ(win.state.searchList[alpha].entry.TypeStatus, "06");
        EXPECT_EQ(win.state.searchList[alpha].entry.Status, win.state.captions.get("vCap4020"));
        EXPECT_GT(win.w.resultsView()->results()->rowCount(), 0);  // beta's rows
        for (const ResultEntry& e : win.w.resultsView()->results()->table().entries())
            EXPECT_EQ(e.Database, "beta");

        ASSERT_EQ(::rename((dbt + ".away").c_str(), dbt.c_str()), 0);
        win.type(QStringLiteral("repor"));
        if (!typing) win.enter();
        EXPECT_FALSE(wholeText(progress).contains(notReadable)) << wholeText(progress).toStdString();
        EXPECT_NE(win.state.searchList[alpha].entry.TypeStatus, "06");
    }
}

// A change of mode, or of a date or size option in force, searches again as a change of text does (the
// rows then equal what Enter gives); a change of an option not in force searches nothing. Enter always
// searches, the same text a second time included, and also when the key comes through the window.
TEST(Typeahead, AChangeOfModeOrOptionSearchesAgainAndEnterAlwaysSearches) {
    Fixture fx;
    Window win(fx.home.path());
    win.child<QPushButton>("BitBtnAllDB")->click();
    win.settle();
    win.type(QStringLiteral("rep"));
    auto* mode = win.child<QComboBox>("ComboBoxTypeSearch");
    auto* date = win.child<QCheckBox>("CheckDate");
    auto* to = win.child<QDateEdit>("DateTimePicker02");
    auto* size = win.child<QCheckBox>("CheckSize");
    auto* maxSize = win.child<QLineEdit>("EditSize02");
    auto* maxUnit = win.child<QComboBox>("ComboSize02");
    win.child<QDateEdit>("DateTimePicker01")->setDate(QDate(2005, 6, 1));
    win.child<QLineEdit>("EditSize01")->setText(QStringLiteral("2"));
    win.settle();
    struct Case {
        const char* what;
        std::function<void()> change;
        int searches;  // new searches shown
    };
    const Case cases[] = {
        {"mode Sensitive", [&] { mode->setCurrentIndex(3); }, 1},
        {"mode Full", [&] { mode->setCurrentIndex(0); }, 1},
        {"end date while dates are off", [&] { to->setDate(QDate(2005, 6, 30)); }, 0},
        {"dates on", [&] { date->setChecked(true); }, 1},
        {"end date", [&] { to->setDate(QDate(2005, 6, 10)); }, 1},
        {"dates off", [&] { date->setChecked(false); }, 1},
        {"sizes on", [&] { size->setChecked(true); }, 1},
        {"largest size", [&] { maxSize->setText(QStringLiteral("3")); }, 1},
        {"unit of the largest size", [&] { maxUnit->setCurrentIndex(2); }, 1},
    };
    std::vector<std::string> before = win.rows();
    int changedRows = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int shownBefore = win.shownSignals;
        c.change();
        win.settle();
        EXPECT_EQ(win.shownSignals, shownBefore + c.searches);
        const std::vector<std::string> typed = win.rows();
        changedRows += typed != before;
        win.enter();
        EXPECT_EQ(typed, win.rows());
        before = win.rows();
    }
    EXPECT_GE(changedRows, 5);  // the changes gave other rows, not the same ones again

    auto* query = win.child<QComboBox>("ComboTypeYourSearch");
    win.w.show();
    int finished = 0;
    QObject::connect(&win.w.runs(), &RunController::searchFinished,
                     [&](const SearchSummary&) { ++finished; });
    query->setFocus(Qt::OtherFocusReason);
    for (int press = 1; press <= 2; ++press) {
        QTest::keyClick(win.w.windowHandle(), Qt::Key_Return);
        win.settle();
        EXPECT_EQ(finished, press);
    }
    EXPECT_TRUE(fx.notices.empty());
}

}  // namespace
}  // namespace tolvik
