// The main window from the keyboard alone, the settings file's values kept within bounds, and a databases
// folder that vanishes while the window runs. Each window runs offscreen in its own program folder.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <filesystem>

#include "core/local_time.h"
#include "core/text.h"
#include "dialogs/main_window_dialogs.h"
#include "index/index_run.h"
#include "store/catalogue.h"
#include "store/database_edit.h"
#include "support/test_support.h"
#include "views/notices.h"
#include "views/tolvik_main.h"

namespace tolvik {
namespace {

using test::TempDir;

QApplication& app() {
    static int argc = 1;
    static char name[] = "gui_keyboard_bounds_test";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);  // lives to the end of the process
    return *a;
}

// A program folder with two indexed databases, unticked; notices recorded instead of shown.
struct Home {
    TempDir home;
    std::vector<Notice> notices;
    NoticeResponder previous;
    Home() {
        app();
        previous = setNoticeResponder([this](const Notice& n) {
            notices.push_back(n);
            return true;
        });
        TolvikState s(home.path());
        for (const char* t : {"alpha", "bravo"}) {
            test::makeDirs(home / t);
            test::writeFile(home / t + "/f.txt", "x");
            DatabaseForm f = newDatabaseForm(nowLocalSeconds());
            f.title = t;
            f.includeText = home / t;
            int row = -1;
            EXPECT_TRUE(newDatabase(s, f, {}, nowLocalSeconds(), true, row).ok);
        }
        IndexRun run(s);
        EXPECT_EQ(run.press(), IndexPress::Ran);
        for (auto& r : s.indexList) r.ticked = false;
        EXPECT_TRUE(WriteDataBases(s).ok);
    }
    ~Home() { setNoticeResponder(previous); }
};

struct Window {
    TolvikState state;
    TTolvikMain w;
    explicit Window(const std::string& home) : state(home), w(state) {
        new MainWindowDialogs(w);
        w.startUp();
        w.showAsStored();
        QApplication::setActiveWindow(&w);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    template <typename T>
    T* child(const char* name) {
        T* c = w.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
};

void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, key, mods);
}

// Tab until `view` has the focus; false when the chain never reaches it.
bool tabTo(QWidget* view) {
    for (int i = 0; i < 60 && QApplication::focusWidget() != view; ++i) press(Qt::Key_Tab);
    return QApplication::focusWidget() == view;
}

TEST(Keyboard, StartsInTheQueryBoxAndEveryFocusStopHasAName) {
    Home h;
    Window win(h.home.path());
    auto* query = win.child<QComboBox>("ComboTypeYourSearch");
    ASSERT_TRUE(query);
    EXPECT_TRUE(query->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == query)
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    // One round of the Search tab's chain: every stop can be named by a screen reader.
    QWidget* first = QApplication::focusWidget();
    for (int i = 0; i < 60; ++i) {
        press(Qt::Key_Tab);
        QWidget* w = QApplication::focusWidget();
        if (w == first) break;
        QString name = w->accessibleName();
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && name.isEmpty()) name = b->text();
        if (qobject_cast<QTabBar*>(w)) name = QStringLiteral("tabs");
        EXPECT_FALSE(name.trimmed().isEmpty())
            << "a focus stop without a name: " << w->metaObject()->className() << " "
            << w->objectName().toStdString() << " in " << w->parentWidget()->objectName().toStdString();
    }
}

// Tab into either list, arrows to a row, Space ticks it and Space again unticks it.
TEST(Keyboard, SpaceTicksTheRowReachedByTabAndArrows) {
    for (const char* list : {"VSTSearchDB", "VSTIndexDB"}) {
        SCOPED_TRACE(list);
        Home h;
        Window win(h.home.path());
        auto* view = win.child<QTreeView>(list);
        ASSERT_TRUE(view);
        const bool index = std::string(list) == "VSTIndexDB";
        if (index) {
            win.child<QTabWidget>("PageControl1")->setCurrentIndex(1);
            win.child<QPushButton>("BitBtnNewDB")->setFocus(Qt::TabFocusReason);
        }
        ASSERT_TRUE(tabTo(view));
        ASSERT_TRUE(view->currentIndex().isValid()) << "a list reached by Tab has a current row";
        press(Qt::Key_Down);
        ASSERT_EQ(view->currentIndex().row(), 1);
        auto ticked = [&](int row) {
            return index ? win.state.indexList[static_cast<size_t>(row)].ticked
                         : win.state.searchList[static_cast<size_t>(row)].ticked;
        };
        ASSERT_FALSE(ticked(1));
        press(Qt::Key_Space);
        EXPECT_TRUE(ticked(1));
        EXPECT_FALSE(ticked(0));
        press(Qt::Key_Up);
        press(Qt::Key_Space);
        EXPECT_TRUE(ticked(0));
        press(Qt::Key_Space);
        EXPECT_FALSE(ticked(0));
    }
}

// Out-of-range settings are not applied: the window lies on the screen and is never larger than it, the
// numeric keys stay in their ranges, a font name that is not UTF-8 is not kept, and closing saves the
// values in force.
TEST(SettingsBounds, OutOfRangeValuesAreClampedAndSavedClamped) {
    const struct {
        const char* what;
        std::string ini;
    } cases[] = {
        {"huge window", "00000040:20000\n00000050:20000\n"},
        {"far off every screen",
         "00000040:100000\n00000050:100000\n00000060:2000000000\n00000070:2000000000\n"},
        {"above and left of the screen", "00000060:-99999\n00000070:-99999\n"},
        {"huge columns, font and splitter",
         "00000100:900000\n00000520:-5\n00000200:400\n00000020:500\n00001010:99999\n00000000:Bad\xff\xfe"
         "Font\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Home h;
        test::writeFile(h.home / "tolvik.ini", ";Tolvik INI\n" + c.ini);
        QRect geometry;
        {
            Window win(h.home.path());
            const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
            geometry = win.w.geometry();
            EXPECT_LE(geometry.width(), std::max(screen.width(), win.w.minimumWidth()));
            EXPECT_LE(geometry.height(), std::max(screen.height(), win.w.minimumHeight()));
            EXPECT_TRUE(screen.intersects(geometry)) << "the window is off every screen";
            EXPECT_NE(win.state.vFontName, std::string("Bad\xff\xfe"
                                                       "Font"));
            win.w.close();
        }
        const std::string saved = test::readFile(h.home / "tolvik.ini");
        for (const std::string& line : test::splitLines(saved)) {
            if (line.size() < 10 || line[0] == ';') continue;
            const std::string key = line.substr(0, 8), value = line.substr(9);
            SCOPED_TRACE(line);
            EXPECT_TRUE(isValidUtf8(value));
            if (key == "00000040" || key == "00000050") {
                EXPECT_LE(std::stol(value), 32767);
            }
            if (key == "00000060" || key == "00000070") {
                EXPECT_LE(std::abs(std::stol(value)), 32767);
            }
            if (key >= "00000100" && key <= "00000690" && key[5] != '7' && key[5] != '8') {
                EXPECT_TRUE(std::stol(value) >= 0 && std::stol(value) <= 5000);
            }
            if (key == "00000020") {
                EXPECT_LE(std::stol(value), 72);
            }
        }
    }
}

// A databases folder removed while the window runs is told at the next press that needs it, with the
// start-up notice; the list in memory is never written back as a new catalogue.
TEST(DatabaseFolderGone, ToldAtTheNextPressNeverRecreatedFromMemory) {
    for (const char* button : {"BitBtnSearch", "BitBtnNewDB"}) {
        SCOPED_TRACE(button);
        Home h;
        Window win(h.home.path());
        ASSERT_EQ(win.state.indexList.size(), 2u);
        std::filesystem::remove_all(h.home / "databases");
        h.notices.clear();
        win.child<QPushButton>(button)->click();
        ASSERT_FALSE(h.notices.empty());
        EXPECT_EQ(h.notices[0].kind, NoticeKind::DatabasePathError);
        EXPECT_FALSE(test::exists(h.home / "databases/Databases.ini"));
        EXPECT_TRUE(win.state.indexList.empty()) << "the list follows the folder now in use";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

}  // namespace
}  // namespace tolvik
