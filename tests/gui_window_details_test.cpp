// Details of the main window: the preset lists of the query and content boxes, the font taken from the
// desktop and reaching the notices, the results list's title images, and the tree preview's splitter.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QTreeView>

#include "dialogs/stop_notices.h"
#include "support/test_support.h"
#include "views/notices.h"
#include "views/results_model.h"
#include "views/tolvik_main.h"

namespace tolvik {
namespace {

// Built on the first call and shared by the whole test program, because Qt allows one application
// object per process at a time. argc and argv are static since QApplication keeps references to
// them for as long as it lives.
QApplication& app() {
    static int argc = 1;
    static char name[] = "gui_window_details_test";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);  // lives to the end of the process
    return *a;
}

// A main window that has been started on an empty program folder of its own. The member order
// matters: the state reads the folder and the window uses the state, so they are built in that
// order and destroyed in reverse.
struct Window {
    test::TempDir home;
    TolvikState state;
    TTolvikMain w;
    // The comma expression calls app() before the state is built, and so before the window: a
    // widget made without a QApplication ends the process.
    Window() : state((app(), home.path())), w(state) { w.startUp(); }
    // Finds a widget by object name and type. A miss is recorded as a failure and gives null,
    // because ASSERT cannot be used in a function that returns a value; a caller that goes on to
    // use the pointer should check it first.
    template <typename T>
    T* child(const char* name) {
        T* c = w.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
};

QStringList items(QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
}

// Compares the two lists with their presets entry by entry and in order, then presses Search with
// a typed query to show that the list does not grow.
TEST(WindowDetails, PresetListsOfTheQueryAndContentBoxes) {
    Window win;
    const struct {
        const char* box;
        QStringList presets;
        QString initial;
    } cases[] = {
        {"ComboTypeYourSearch",
         {"*.txt", "*.jpg", "*.pdf", "*.mp3", "*.docx // *.doc", "*.xlsx // *.xls",
          "*.docx // *.doc // *.xlsx // *.xls // *.pdf", "*.txt // *.jpg",
          "*.exe <Windows> // *.jpg <Document> // *.dll", "*.txt // *.ini // *.doc // *.lng",
          "*.mp3 // *.mp4 // *.avi // *.mov",
          "*.bmp // *.png // *.pnm // *.pgm // *.pbm // *.pbm // *.jpg // *.jpeg // *.gif // *.psd // *.pdd "
          "// "
          "*.pcx // *.tga"},
         QStringLiteral("Type Your Search")},
        {"ComboTypeYourContent",
         {"Database", "Country Database", "Country // Database", "Spain // Malaga", "London Travel // Cars",
          QString::fromUtf8("Бази данни // データベース // قاعدة البيانات")},
         QStringLiteral("Type Your Content")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        auto* box = win.child<QComboBox>(c.box);
        ASSERT_TRUE(box);
        EXPECT_EQ(items(box), c.presets);
        EXPECT_EQ(box->maxVisibleItems(), 16);
        EXPECT_EQ(box->currentText(), c.initial);
    }
    // A typed query is not added to the list (the catalogue is empty: Search says where to begin).
    auto* query = win.child<QComboBox>("ComboTypeYourSearch");
    // Changes the text of the edit field only; the list of the box stays as it is.
    query->setEditText(QStringLiteral("report"));
    std::vector<Notice> shown;
    // Collects the notices in place of the former responder. The lambda refers to the local
    // vector, so the former one is put back right after the click, before the vector can go out of
    // scope.
    const NoticeResponder previous = setNoticeResponder([&](const Notice& n) {
        shown.push_back(n);
        return true;
    });
    win.child<QPushButton>("BitBtnSearch")->click();
    setNoticeResponder(previous);
    EXPECT_EQ(query->count(), 12);
    // ASSERT, because the next line reads the first element.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text.toStdString(), win.state.captions.get("vCap8501"));
}

// Two starts under the same desktop font: without a settings file the state takes over family and
// size from the application, and with one the stored values win.
TEST(WindowDetails, FontIsTheDesktopsUntilTheSettingsNameOne) {
    app();
    // The application object is shared by the tests, so its font is kept here and restored at the
    // end; otherwise the made-up family would reach the later tests.
    const QFont before = QApplication::font();
    // The family need not be installed: QFont hands back the name that was asked for, whatever
    // font is drawn.
    QFont desktop(QStringLiteral("Tolvik Desktop Family"));
    desktop.setPointSize(13);
    QApplication::setFont(desktop);
    {
        Window win;  // no settings file
        EXPECT_EQ(win.state.vFontName, "Tolvik Desktop Family");
        EXPECT_EQ(win.state.vFontSize, "13");
    }
    {
        // Window is not used here, because it starts up in its constructor and the settings file
        // has to be in place before that.
        test::TempDir home;
        test::writeFile(home / "tolvik.ini", ";Tolvik INI\n00000000:Stored Family\n00000020:9\n");
        TolvikState state(home.path());
        TTolvikMain w(state);
        w.startUp();
        EXPECT_EQ(state.vFontName, "Stored Family");
        EXPECT_EQ(state.vFontSize, "9");
    }
    QApplication::setFont(before);
}

// A font chosen for the window reaches the three notices that open from it.
TEST(WindowDetails, NoticesTakeTheWindowsFont) {
    Window win;
    registerStopNotices(win.state.captions);
    QFont chosen(QStringLiteral("Chosen Family"));
    chosen.setPointSize(15);
    win.w.setFont(chosen);
    for (NoticeKind kind : {NoticeKind::StopIndex, NoticeKind::StopSearch, NoticeKind::OpenMany}) {
        SCOPED_TRACE(static_cast<int>(kind));
        QString family;
        int points = 0;
        // showNotice does not return while its dialog is open, so the timer is set first and fires
        // in the dialog's event loop. It reads the font and closes the dialog, which lets the call
        // below return. If no modal window is up, family stays empty and points stays 0, and both
        // checks fail.
        QTimer::singleShot(50, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                family = modal->font().family();
                points = modal->font().pointSize();
                modal->close();
            }
        });
        showNotice(&win.w, {kind, QStringLiteral("t"), QStringLiteral("x")});
        EXPECT_EQ(family, QStringLiteral("Chosen Family"));
        EXPECT_EQ(points, 15);
    }
}

TEST(WindowDetails, ResultsTitleImagesFollowTheShowIconsOption) {
    Window win;
    auto* results = win.child<QTreeView>("VSTSelectFilesINFO");
    ASSERT_TRUE(results);
    QAbstractItemModel* m = results->model();
    // Asks the model directly, so the header need not be shown or painted. An invalid QVariant
    // means the column has no image.
    auto image = [&](int column) { return m->headerData(column, Qt::Horizontal, Qt::DecorationRole); };
    for (int column = 0; column <= 6; ++column) EXPECT_TRUE(image(column).isValid()) << column;
    EXPECT_FALSE(image(7).isValid());
    // Gives null if the view's model is of another class, so the ASSERT guards the call that
    // follows.
    auto* model = qobject_cast<ResultsModel*>(m);
    ASSERT_TRUE(model);
    // Only column 0 loses its image with the option off; columns 1 to 6 keep theirs.
    model->setShowIcons(false);
    EXPECT_FALSE(image(0).isValid());
    for (int column = 1; column <= 6; ++column) EXPECT_TRUE(image(column).isValid()) << column;
}

TEST(WindowDetails, TreePreviewSplitterOpensAtHalf) {
    Window win;
    win.w.resize(1000, 700);
    win.w.show();
    auto* split = win.child<QSplitter>("SplitterTreeView");
    ASSERT_TRUE(split);
    EXPECT_EQ(split->handleWidth(), 11);
    EXPECT_FALSE(split->childrenCollapsible());
    for (int i = 0; i < split->count(); ++i) EXPECT_GE(split->widget(i)->minimumWidth(), 100);
    // Starts from a clearly uneven split, so that near-equal sizes afterwards can only come from
    // ticking the box.
    split->setSizes({150, split->width() - 150});
    win.child<QCheckBox>("CheckBoxTreeView")->setChecked(true);
    const QList<int> sizes = split->sizes();
    ASSERT_EQ(sizes.size(), 2);
    // The halves may differ by the handle's width plus 2, that is 13 pixels: 480 and 493 pass, 480
    // and 494 do not.
    EXPECT_LE(std::abs(sizes[0] - sizes[1]), split->handleWidth() + 2);
}

}  // namespace
}  // namespace tolvik
