// What a first-time user meets in the window, offscreen: the line that shows the way while no database
// exists, the caption in the query and content boxes, the sort mark after a new search, whole dates in
// the date boxes, Ctrl+Tab from the Help tab, the focus on the links, what copying and exporting say,
// and a scheduled tick beside another program's index run.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "archive/import_databases.h"
#include "core/local_time.h"
#include "core/semaphore.h"
#include "dialogs/about_dialog.h"
#include "dialogs/change_path_dialog.h"
#include "dialogs/database_dialog.h"
#include "dialogs/delete_dialog.h"
#include "dialogs/export_dialog.h"
#include "dialogs/import_dialog.h"
#include "dialogs/main_window_dialogs.h"
#include "dialogs/setup_dialog.h"
#include "dialogs/version_dialog.h"
#include "index/index_run.h"
#include "store/catalogue.h"
#include "store/database_edit.h"
#include "support/archive_fixtures.h"
#include "support/dialog_testing.h"
#include "support/test_support.h"
#include "views/notices.h"
#include "views/results_model.h"
#include "views/results_view.h"
#include "views/roll_out_panel.h"
#include "views/run_controller.h"
#include "views/status_row.h"
#include "views/tolvik_main.h"
#include "views/typeahead_controller.h"

namespace tolvik {
namespace {

using test::makeDirs;
using test::onNextModal;
using test::readFile;
using test::TempDir;
using test::writeFile;

QApplication& app() {
    static int argc = 1;
    static char name[] = "gui_first_use_test";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);  // never destroyed (see gui_main_window_test)
    return *a;
}

// A program folder, its notices recorded; optionally with databases over small trees.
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

    std::string tree(const std::string& name) {
        const std::string root = home / name;
        for (const char* f : {"a.txt", "b.jpg", "c.jpg", "d.pdf", "sub/e.txt", "sub/f"}) {
            makeDirs(root + "/sub");
            writeFile(root + "/" + f, std::string(std::string(f).size() * 100, 'x'));
        }
        return root;
    }
    // Databases over trees, indexed and ticked in both lists.
    void catalogue(const std::vector<std::string>& titles) {
        TolvikState s(home.path());
        for (const auto& t : titles) {
            DatabaseForm f = newDatabaseForm(nowLocalSeconds());
            f.title = t;
            f.includeText = tree(t);
            int row = -1;
            ASSERT_TRUE(newDatabase(s, f, {}, nowLocalSeconds(), true, row).ok);
        }
        IndexRun run(s);
        ASSERT_EQ(run.press(), IndexPress::Ran);
        for (auto& r : s.indexList) r.ticked = true;
        for (auto& r : s.searchList) r.ticked = true;
        ASSERT_TRUE(WriteDataBases(s).ok);
    }
    void german() {
        makeDirs(home / "lang");
        writeFile(home / "lang/Deutsch.txt", readFile(std::string(TOLVIK_SOURCE_DIR) + "/lang/Deutsch.txt"));
        writeFile(home / "tolvik.ini", ";Tolvik INI\n00000010:Deutsch.txt\n");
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
    MainWindowDialogs* dialogs;  // New, Edit, Delete, Import, Export, Setup, About, as the program has them
    explicit Window(const std::string& home) : state(home), w(state), dialogs(new MainWindowDialogs(w)) {
        w.startUp();
    }
    template <typename T>
    T* child(const char* name) {
        T* c = w.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    void settle() {
        QElapsedTimer t;
        t.start();
        while ((w.runs().busy() || w.typeahead().busy()) && t.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_FALSE(w.runs().busy() || w.typeahead().busy()) << "a job did not end";
        QApplication::processEvents();
    }
    // Ticks every database of the search-selection list (the ticks live in the settings file).
    void tickAll() {
        child<QPushButton>("BitBtnAllDB")->click();
        settle();
    }
    void showActive() {
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    QString caption(const char* key) const { return QString::fromStdString(state.captions.get(key)); }
};

// With no database, both lists say where to begin (in the language chosen) and Search says it too; the
// first database, made with New, takes the line away from both.
TEST(FirstStart, BothListsShowTheWayUntilTheFirstDatabase) {
    for (const bool german : {false, true}) {
        SCOPED_TRACE(german ? "Deutsch" : "English");
        Fixture fx;
        if (german) fx.german();
        Window win(fx.home.path());
        win.w.show();
        const QString hint = win.caption("vCap8501");
        EXPECT_TRUE(hint.startsWith(german ? QStringLiteral("Noch nichts") : QStringLiteral("Nothing")))
            << hint.toStdString();
        auto* overIndex = win.child<QLabel>("LabelFirstStartIndex");
        auto* overResults = win.child<QLabel>("LabelFirstStartSearch");
        for (QLabel* l : {overIndex, overResults}) {
            EXPECT_EQ(l->text(), hint);
            EXPECT_FALSE(l->isHidden());  // the Index tab's one shows with its tab
        }
        EXPECT_TRUE(overResults->isVisible());  // the Search tab is the one shown

        win.child<QComboBox>("ComboTypeYourSearch")->setEditText(QStringLiteral("*"));
        win.child<QPushButton>("BitBtnSearch")->click();
        ASSERT_EQ(fx.notices.size(), 1u);
        EXPECT_EQ(fx.notices[0].text, hint);
        EXPECT_FALSE(win.w.runs().busy());

        const std::string folder = fx.tree("docs");
        onNextModal([&](QWidget* dialog) {
            dialog->findChild<QPlainTextEdit*>(QStringLiteral("MemoInclFolder"))
                ->setPlainText(QString::fromStdString(folder));
            dialog->findChild<QLineEdit*>(QStringLiteral("EditDBTitle"))->setText(QStringLiteral("Docs"));
            dialog->findChild<QPushButton*>(QStringLiteral("BitBtnOk"))->click();
        });
        win.child<QPushButton>("BitBtnNewDB")->click();
        win.settle();
        ASSERT_EQ(win.state.indexList.size(), 1u);
        EXPECT_TRUE(overIndex->isHidden());
        EXPECT_TRUE(overResults->isHidden());
        EXPECT_EQ(fx.notices.size(), 1u);
    }
}

// A scheduled tick that finds another program's run holding the semaphore file shows nothing, leaves the
// database due and tries again at the next tick; a press of Index shows the notice, once.
TEST(ScheduledTick, AnotherProgramsRunIsWaitedForWithoutANotice) {
    Fixture fx;
    fx.catalogue({"alpha"});
    {
        TolvikState s(fx.home.path());
        ReadDataBases(s);
        DatabaseEntry& e = s.indexList[0].entry;
        e.ScheduledShown = s.captions.get("vCap4120");
        e.ScheduledCode = "1";
        e.Every = "1";
        e.TimeEvery = "1";
        e.StartDate = e.StartTime = std::to_string(nowLocalSeconds() - 600);
        ASSERT_TRUE(WriteDataBases(s).ok);
    }
    IndexSemaphore other;  // tolvik-cli index, as far as the window can tell
    std::string why;
    ASSERT_EQ(other.acquire(fx.home / "databases/semaphore", why), IndexSemaphore::Outcome::Held) << why;
    Window win(fx.home.path());
    const std::string statusBefore = win.state.indexList[0].entry.StatusCode;
    for (int tick = 0; tick < 3; ++tick) {
        win.w.runs().scheduledTimerTick();
        QApplication::processEvents();
    }
    EXPECT_TRUE(fx.notices.empty());
    EXPECT_EQ(win.state.indexList[0].entry.ScheduledRun, "True");  // still due
    EXPECT_EQ(win.state.indexList[0].entry.StatusCode, statusBefore);
    EXPECT_FALSE(win.state.vScheduled);
    EXPECT_FALSE(win.state.vHiloIndexStart);

    win.child<QPushButton>("BitBtnIndexDB")->click();  // the person's press
    QApplication::processEvents();
    EXPECT_EQ(fx.count(NoticeKind::StopIndex), 1u);
    EXPECT_EQ(fx.notices.size(), 1u);

    other.release();  // the other run has ended: the next tick indexes the due database
    win.w.runs().scheduledTimerTick();
    win.settle();
    EXPECT_EQ(win.state.indexList[0].entry.Status, "Scheduled Completed");
    EXPECT_GT(std::stoll(win.state.indexList[0].entry.StartDate), nowLocalSeconds());
    EXPECT_EQ(fx.notices.size(), 1u);
}

// While a box holds its untouched caption, a click or the focus selects it all and typing replaces it; a
// box holding the person's own text keeps it.
TEST(FirstStart, TypingIntoABoxThatShowsItsCaptionReplacesTheCaption) {
    Fixture fx;
    fx.catalogue({"alpha"});
    Window win(fx.home.path());
    win.child<RollOutPanel>("JvRollOut2")->setExpanded(true);
    win.child<QCheckBox>("CheckText")->setChecked(true);  // the content box takes input only then
    win.showActive();
    auto* query = win.child<QComboBox>("ComboTypeYourSearch")->lineEdit();
    auto* content = win.child<QComboBox>("ComboTypeYourContent")->lineEdit();
    struct Case {
        const char* what;
        QLineEdit* box;
        const char* caption;
        bool click;  // else the focus alone
    };
    const Case cases[] = {
        {"query box, click", query, "vCap0060", true},
        {"query box, focus", query, "vCap0060", false},
        {"content box, click", content, "vCap0310", true},
        {"content box, focus", content, "vCap0310", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        win.child<QPushButton>("BitBtnSearch")->setFocus();  // away from both boxes
        c.box->setText(win.caption(c.caption));
        QApplication::processEvents();
        if (c.click) {
            QTest::mouseClick(c.box, Qt::LeftButton, {}, QPoint(c.box->width() / 2, c.box->height() / 2));
        } else {
            c.box->setFocus(Qt::OtherFocusReason);
        }
        QApplication::processEvents();
        QApplication::processEvents();
        ASSERT_TRUE(c.box->hasFocus());
        QTest::keyClicks(c.box, QStringLiteral("readme"));
        EXPECT_EQ(c.box->text(), QStringLiteral("readme"));

        // The person's own text: a click at its end places the cursor there.
        win.child<QPushButton>("BitBtnSearch")->setFocus();
        QTest::mouseClick(c.box, Qt::LeftButton, {}, QPoint(c.box->width() - 4, c.box->height() / 2));
        QApplication::processEvents();
        QTest::keyClicks(c.box, QStringLiteral("2"));
        EXPECT_EQ(c.box->text(), QStringLiteral("readme2"));
    }
    win.settle();
}

// A new search puts the sort mark where its rows are: on Extension, ascending, whatever the list was
// sorted by before.
TEST(FirstStart, TheSortMarkMatchesTheRowsOfANewSearch) {
    Fixture fx;
    fx.catalogue({"alpha"});
    Window win(fx.home.path());
    win.tickAll();
    ResultsView* view = win.w.resultsView();
    const int extension = static_cast<int>(Column::Extension);
    const int size = static_cast<int>(Column::Size);
    auto extensions = [&] {
        std::vector<std::string> out;
        for (int r = 0; r < view->results()->rowCount(); ++r)
            out.push_back(view->results()->cellText(r, extension).toStdString());
        return out;
    };
    for (const bool typing : {false, true}) {
        SCOPED_TRACE(typing ? "search as you type" : "Enter");
        win.w.settings().searchAsYouType = typing;
        win.child<QComboBox>("ComboTypeYourSearch")
            ->setEditText(typing ? QStringLiteral("**") : QStringLiteral("*"));
        if (!typing) win.child<QPushButton>("BitBtnSearch")->click();
        win.settle();
        ASSERT_GT(view->results()->rowCount(), 3);
        view->VSTSelectFilesINFOHeaderClick(size);
        view->VSTSelectFilesINFOHeaderClick(size);  // descending by size
        ASSERT_EQ(view->header()->sortIndicatorSection(), size);
        win.child<QComboBox>("ComboTypeYourSearch")
            ->setEditText(typing ? QStringLiteral("*") : QStringLiteral("*.*"));
        if (!typing) win.child<QPushButton>("BitBtnSearch")->click();
        win.settle();
        ASSERT_GT(view->results()->rowCount(), 3);
        EXPECT_EQ(view->header()->sortIndicatorSection(), extension);
        EXPECT_EQ(view->header()->sortIndicatorOrder(), Qt::AscendingOrder);
        const std::vector<std::string> shown = extensions();
        view->VSTSelectFilesINFOHeaderClick(extension);  // descending
        view->VSTSelectFilesINFOHeaderClick(extension);  // ascending again: the order the mark promised
        EXPECT_EQ(extensions(), shown);
    }
}

// The date boxes show a date whole, four-digit year included, and a date typed as shown is that date:
// in the four languages' locales, in the search options and in the New dialog.
TEST(FirstStart, DateBoxesShowDatesWholeAndReadThemAsShown) {
    const QLocale before;
    for (const char* name : {"en_US", "es_ES", "de_DE", "fr_FR"}) {
        SCOPED_TRACE(name);
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        Fixture fx;
        Window win(fx.home.path());
        win.child<RollOutPanel>("JvRollOut1")->setExpanded(true);
        win.w.show();
        win.child<QCheckBox>("CheckDate")->setChecked(true);
        auto check = [](QDateEdit* box) {
            const QDate date(2030, 6, 30);  // ahead of today: the start of a schedule may not lie behind
            box->setDate(date);
            QApplication::processEvents();
            auto* edit = box->findChild<QLineEdit*>();
            ASSERT_NE(edit, nullptr);
            const QString shown = edit->text();
            EXPECT_TRUE(shown.contains(QStringLiteral("2030"))) << shown.toStdString();
            EXPECT_GE(edit->contentsRect().width(), edit->fontMetrics().horizontalAdvance(shown))
                << shown.toStdString();
            box->setDate(QDate(2029, 1, 1));
            box->setFocus();
            box->selectAll();
            QTest::keyClicks(box, shown);  // as typed, through the box's own key handling
            EXPECT_EQ(box->date(), date)
                << shown.toStdString() << " typed into " << box->objectName().toStdString();
        };
        win.showActive();
        check(win.child<QDateEdit>("DateTimePicker01"));
        bool checked = false;
        onNextModal([&](QWidget* dialog) {
            dialog->findChild<QCheckBox*>(QStringLiteral("CheckBoxScheduledUpdates"))->setChecked(true);
            check(dialog->findChild<QDateEdit*>(QStringLiteral("DateTimePickerStartDate")));
            checked = true;
            dialog->close();
        });
        win.child<QPushButton>("BitBtnNewDB")->click();
        EXPECT_TRUE(checked);
    }
    QLocale::setDefault(before);
}

// Ctrl+Tab goes from the Help tab's pages on to the window's next tab; a link with the keyboard focus
// looks otherwise than without it.
TEST(FirstStart, CtrlTabLeavesTheHelpTabAndTheLinksShowTheirFocus) {
    Fixture fx;
    Window win(fx.home.path());
    win.showActive();
    auto* tabs = win.child<QTabWidget>("PageControl1");
    tabs->setCurrentIndex(2);
    auto* pages = win.child<QTabWidget>("PageControlHelp");
    pages->tabBar()->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(pages->tabBar()->hasFocus());
    QTest::keyClick(win.w.windowHandle(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(pages->currentIndex(), 0);

    for (const char* name : {"StaticTextSetup", "StaticTextAbout"}) {
        SCOPED_TRACE(name);
        auto* link = win.child<QToolButton>(name);
        win.child<QPushButton>("BitBtnSearch")->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        const QImage plain = link->grab().toImage();
        link->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        ASSERT_TRUE(link->hasFocus());
        EXPECT_NE(link->grab().toImage(), plain);
    }
}

// Copy Path, Copy Name and Export say in the status row what they did, for a moment.
TEST(FirstStart, CopyAndExportSayWhatTheyDidInTheStatusRow) {
    Fixture fx;
    fx.catalogue({"alpha"});
    Window win(fx.home.path());
    win.tickAll();
    win.w.settings().searchAsYouType = false;
    win.child<QComboBox>("ComboTypeYourSearch")->setEditText(QStringLiteral("*.jpg"));
    win.child<QPushButton>("BitBtnSearch")->click();
    win.settle();
    ResultsView* view = win.w.resultsView();
    ASSERT_EQ(view->results()->rowCount(), 2);
    auto* line = win.child<QLabel>("PanelHelpInfo");
    auto* moment = win.child<QTimer>("TimerSay");
    moment->setInterval(50);
    const std::string file = fx.home / "out.tsv";
    struct Case {
        const char* what;
        int rows;  // selected
        std::function<void()> act;
        QString said;
    };
    const Case cases[] = {
        {"Ctrl+C", 2, [&] { QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier); },
         QStringLiteral("2 paths copied")},
        {"Copy Path", 1, [&] { view->MenuItemCopyPathClick(); }, QStringLiteral("1 path copied")},
        {"Copy Name", 2, [&] { view->MenuItemCopyNameClick(); }, QStringLiteral("2 names copied")},
        {"Export", 0,
         [&] { ASSERT_TRUE(view->exportTo(QString::fromStdString(file), ExportFormat::Tsv).ok); },
         QStringLiteral("2 rows written to ") + QString::fromStdString(file)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        line->setText(QStringLiteral("before"));
        view->selectionModel()->clearSelection();
        for (int r = 0; r < c.rows; ++r)
            view->selectionModel()->select(view->results()->index(r, 1),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        c.act();
        EXPECT_EQ(line->text(), c.said);
        QTest::qWait(120);
        EXPECT_EQ(line->text(), QStringLiteral("before"));  // a moment, then back
    }
    EXPECT_TRUE(fx.notices.empty());
}

// While the content filter reads a file, the progress panel shows that file; when the search ends it
// reads " Progress: " again.
TEST(WhatAPersonSees, TheProgressPanelNamesTheFileReadThenGoesBack) {
    Fixture fx;
    fx.catalogue({"alpha"});
    Window win(fx.home.path());
    win.tickAll();
    win.w.settings().searchAsYouType = false;
    win.w.show();
    auto* panel = win.child<QLabel>("PanelProgressFiles");
    QStringList shown;  // the panel as the window shows it after each file's report
    // Connected after the window's own handler: called right after it has written the panel.
    QObject::connect(&win.w.runs(), &RunController::contentFileChanged, panel,
                     [&] { shown << panel->text(); });
    win.child<QCheckBox>("CheckText")->setChecked(true);
    win.child<QComboBox>("ComboTypeYourContent")->setEditText(QStringLiteral("needle"));
    win.child<QComboBox>("ComboTypeYourSearch")->setEditText(QStringLiteral("*.txt"));
    win.child<QPushButton>("BitBtnSearch")->click();
    win.settle();
    ASSERT_FALSE(shown.isEmpty());
    const QString idle = win.caption("vCap0640");
    bool namedAFile = false;
    for (const QString& t : shown) {
        EXPECT_NE(t, idle);
        namedAFile = namedAFile || t.endsWith(QStringLiteral("a.txt")) || t.endsWith(QStringLiteral("e.txt"));
    }
    EXPECT_TRUE(namedAFile) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(panel->text(), idle);
}

// Closing the window while a search runs stops the search, and the window closes when it has ended:
// the settings file is written whole, the catalogue is as it was, and nothing is left half written.
TEST(WhatAPersonSees, ClosingDuringASearchStopsItAndWritesNothingHalf) {
    Fixture fx;
    fx.catalogue({"alpha"});
    // Enough to read that the search is still at work when the first file's report reaches the window.
    const std::string bulk(16 * 1024, 'h');
    for (int f = 0; f < 3000; ++f) writeFile(fx.home / ("alpha/sub/n" + std::to_string(f) + ".txt"), bulk);
    {
        TolvikState s(fx.home.path());
        ReadDataBases(s);
        IndexRun run(s);
        ASSERT_EQ(run.press(), IndexPress::Ran);
    }
    const std::string catalogue = readFile(fx.home / "databases/Databases.ini");
    auto folderListing = [&](const std::string& folder) {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename());
        return names;
    };
    const std::set<std::string> databasesBefore = folderListing(fx.home / "databases");
    Window win(fx.home.path());
    win.tickAll();
    win.w.settings().searchAsYouType = false;
    win.w.show();
    bool closeReturned = true;
    int asked = 0;
    QObject::connect(&win.w.runs(), &RunController::contentFileChanged, &win.w, [&] {
        if (asked++ == 0) closeReturned = win.w.close();  // in the middle of the content search
    });
    win.child<QCheckBox>("CheckText")->setChecked(true);
    win.child<QComboBox>("ComboTypeYourContent")->setEditText(QStringLiteral("needle"));
    win.child<QComboBox>("ComboTypeYourSearch")->setEditText(QStringLiteral("*.txt"));
    win.child<QPushButton>("BitBtnSearch")->click();
    win.settle();
    ASSERT_GT(asked, 0);
    EXPECT_FALSE(closeReturned) << "the close waits for the search";
    QApplication::processEvents();
    EXPECT_FALSE(win.w.isVisible());
    EXPECT_FALSE(win.state.vHiloSearchStart);
    EXPECT_EQ(win.state.searchList[0].entry.TypeStatus, "03");  // "Stopped"
    const std::string ini = readFile(fx.home / "tolvik.ini");
    EXPECT_EQ(ini.rfind(";Tolvik INI\n", 0), 0u) << ini;
    EXPECT_EQ(ini.back(), '\n');
    EXPECT_NE(ini.find("\n00000040:"), std::string::npos) << ini;
    EXPECT_EQ(readFile(fx.home / "databases/Databases.ini"), catalogue);
    EXPECT_EQ(folderListing(fx.home / "databases"), databasesBefore);
    std::set<std::string> home = folderListing(fx.home.path());
    for (const std::string& n : home) EXPECT_EQ(n.find(".tmp"), std::string::npos) << n;
}

// The help line follows the pointer as the window system moves it: over a control its help, onto the
// panel around it an empty line.
TEST(WhatAPersonSees, HoverHelpFollowsThePointerOntoAControlAndOffIt) {
    Fixture fx;
    Window win(fx.home.path());
    win.showActive();
    auto* line = win.child<QLabel>("PanelHelpInfo");
    auto* search = win.child<QPushButton>("BitBtnSearch");
    auto* query = win.child<QComboBox>("ComboTypeYourSearch");
    auto* row = win.child<QWidget>("PanelMainSearch");
    auto at = [&](QWidget* w, QPoint p) { return w->mapTo(&win.w, p); };
    line->setText(QStringLiteral("before"));
    // The pointer comes into the window over the index indicator (no help of its own), then goes on.
    QWidget* indicator = win.child<QWidget>("Panel37");
    QTest::mouseMove(win.w.windowHandle(), at(indicator, indicator->rect().center()));
    QApplication::processEvents();
    QTest::mouseMove(win.w.windowHandle(), at(search, search->rect().center()));
    QApplication::processEvents();
    EXPECT_EQ(line->text(), win.caption("vHlp0100")) << line->text().toStdString();
    // The gap between the query box and the mode list belongs to the panel of the row.
    const QPoint gap(query->geometry().right() + 6, query->geometry().center().y());
    ASSERT_EQ(row->childAt(gap), nullptr);
    QTest::mouseMove(win.w.windowHandle(), at(row, gap));
    QApplication::processEvents();
    EXPECT_EQ(line->text(), QString()) << line->text().toStdString();
    QTest::mouseMove(win.w.windowHandle(), at(query, query->rect().center()));
    QApplication::processEvents();
    EXPECT_EQ(line->text(), win.caption("vHlp0060")) << line->text().toStdString();
}

// Every text a widget under `root` shows or tells a screen reader: labels, buttons, titles, tab and list
// titles, the items of fixed lists, menus, tool tips, accessible names, logs. The Help tab's examples and
// the editable boxes' own items (example queries) are the same in every language; what a person typed
// is not looked at.
void collectTexts(QWidget* root, QStringList& out) {
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    if (qobject_cast<QDialog*>(root)) out << root->windowTitle();  // the main window's title is fixed
    for (QWidget* w : widgets) {
        if (qobject_cast<QTabBar*>(w->parentWidget())) continue;  // the toolkit's own scroll arrows
        out << w->toolTip() << w->accessibleName();
        for (QAction* a : w->actions()) out << a->text() << a->toolTip();
        if (auto* l = qobject_cast<QLabel*>(w); l && !l->property("fixedExample").toBool()) out << l->text();
        if (auto* b = qobject_cast<QAbstractButton*>(w)) out << b->text();
        if (auto* g = qobject_cast<QGroupBox*>(w)) out << g->title();
        if (auto* t = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < t->count(); ++i) out << t->tabText(i);
        // Font names are the fonts' own.
        if (auto* c = qobject_cast<QComboBox*>(w); c && !c->isEditable() && c->objectName() != "ComboFont")
            for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
        if (auto* e = qobject_cast<QLineEdit*>(w)) out << e->placeholderText();
        if (auto* p = qobject_cast<QPlainTextEdit*>(w)) out << p->toPlainText();
        if (auto* v = qobject_cast<QTreeView*>(w); v && v->model())
            for (int c = 0; c < v->model()->columnCount(); ++c)
                if (!v->isColumnHidden(c)) out << v->model()->headerData(c, Qt::Horizontal).toString();
    }
}

// The words of the German texts, in lower case.
QSet<QString> germanWords() {
    QSet<QString> words;
    static const QRegularExpression word(QStringLiteral("\\p{L}+"));
    const QString file =
        QString::fromStdString(readFile(std::string(TOLVIK_SOURCE_DIR) + "/lang/Deutsch.txt"));
    for (auto m = word.globalMatch(file); m.hasNext();) words.insert(m.next().captured().toLower());
    return words;
}

// Every word a person reads in the window, its dialogs and an import's log, in German, is a word of the
// German texts or one of the few shared by every language below.
TEST(GermanTexts, NoEnglishIsLeftOutsideTheEnglishSet) {
    // Words the German texts need not hold, each for its reason.
    const QSet<QString> shared = {
        QStringLiteral("tolvik"),  // the program's name
        QStringLiteral("ok"),      // the button word of every language
        QStringLiteral("kb"),      // the units of the size boxes
        QStringLiteral("mb"),       QStringLiteral("gb"), QStringLiteral("tb"), QStringLiteral("bytes"),
        QStringLiteral("about"),    // the About dialog's and the Version dialog's titles and the
        QStringLiteral("version"),  // word "Freeware" stay as designed in every language
        QStringLiteral("freeware"),
        QStringLiteral("txt"),  // the ending of file names (the language files, the archive's stray file)
    };
    Fixture fx;
    fx.german();
    fx.catalogue({"alpha"});
    Window win(fx.home.path());
    win.w.show();
    ASSERT_EQ(win.state.vLangTolvik, "Deutsch.txt");
    // The Help tab's page on what the program does beyond its searches: the keys of the results list,
    // Find Copies, the disk marks and the command line, in German.
    auto* more = win.child<QWidget>("TabSheetMore");
    QStringList page;
    for (QLabel* l : more->findChildren<QLabel*>()) page << l->text();
    for (const QString& shown :
         {QStringLiteral("Ctrl+C"), QStringLiteral("Ctrl+Shift+C"), QStringLiteral("Ctrl+Return"),
          QStringLiteral("Ctrl+S"), QStringLiteral("Suche beim Tippen"), QStringLiteral("Kopien finden"),
          QStringLiteral("Datenträgermarken"), QStringLiteral("tolvik-cli watch")})
        EXPECT_TRUE(page.contains(shown)) << shown.toStdString();
    EXPECT_EQ(win.child<QTabWidget>("PageControlHelp")->tabText(2), QStringLiteral("Weitere Funktionen"));
    QStringList texts;
    collectTexts(&win.w, texts);
    // The statuses and the Yes/No of the database lists.
    for (const IndexRow& r : win.state.indexList)
        texts << QString::fromStdString(r.entry.Status + " " + r.entry.ScheduledShown);

    TolvikDialogs& dialogs = win.dialogs->dialogs();
    for (QWidget* d : std::initializer_list<QWidget*>{&dialogs.newDialog(), &dialogs.editDialog(),
                                                      &dialogs.deleteDialog(), &dialogs.exportDialog(),
                                                      &dialogs.importDialog(), &dialogs.changePathDialog(),
                                                      &dialogs.setupDialog(), &dialogs.aboutDialog()})
        collectTexts(d, texts);
    TVersionTolvikMain version(win.state, QString());
    version.FormActivate();
    collectTexts(&version, texts);

    // An import that goes wrong: a database whose item count does not read, and a stray file.
    const std::string archive = fx.home / "broken.exp";
    test::makeZip(archive,
                  {{"Databases.ini",
                    ";Databases - NOT EDIT - v.2020\nNumberDatabases:1\n\n         Active:True\n"
                    "   NameDatabase:zwei\n        Include:/in/[///]\n        Exclude:\n"
                    "     TotalItems:x\n   SizeDatabase:1\n      TimeIndex:1s\n     LastUpdate:0\n"
                    "    ScheduledDB:False\n          Every:1\n      TimeEvery:0\n      StartDate:0\n"
                    "      StartTime:0\n       RealName:zzzzzzzzzzzzz\n             ID:\n\n"},
                   {"notes.txt", "x"}});
    QStringList log;
    ArchiveSink sink;
    sink.logLine = [&](const std::string& line) { log << QString::fromStdString(line); };
    EXPECT_FALSE(importArchive(win.state, archive, sink).ok);
    ASSERT_GE(log.size(), 3);
    texts << log;

    const QSet<QString> german = germanWords();
    static const QRegularExpression word(QStringLiteral("\\p{L}+"));
    std::set<std::string> foreign;
    for (QString t : texts) {
        t.replace(QString::fromStdString(fx.home.path()), QString());  // the folders of this test
        for (const char* own : {"alpha", "zwei", "notes", "zzzzzzzzzzzzz", "broken"})
            t.remove(QString::fromLatin1(own));
        for (auto m = word.globalMatch(t); m.hasNext();) {
            const QString w = m.next().captured().toLower();
            if (w.size() > 1 && !german.contains(w) && !shared.contains(w))
                foreign.insert(w.toStdString() + "  (in \"" + t.left(80).toStdString() + "\")");
        }
    }
    std::string list;
    for (const std::string& f : foreign) list += "\n  " + f;
    EXPECT_TRUE(foreign.empty()) << "words outside the German texts:" << list;
}

}  // namespace
}  // namespace tolvik
