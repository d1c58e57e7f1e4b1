// Replace Path on the selected result rows (case-sensitive, trimmed, every occurrence, fields kept
// between openings) and the database-path notice.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <set>

#include "dialogs/change_path_dialog.h"
#include "dialogs/main_window_dialogs.h"
#include "dialogs/path_error_dialog.h"
#include "dialogs/tolvik_dialogs.h"
#include "search/result_entry.h"
#include "support/dialog_testing.h"
#include "views/results_model.h"
#include "views/results_view.h"
#include "views/tolvik_main.h"

namespace tolvik::test {
namespace {

// Calls the replacement function directly, with no dialog, so the trimming of the typed fields
// plays no part here. The tests below reach the same rules through the dialog and the results
// menu.
TEST(ChangePath, ReplacesEveryOccurrenceLeftToRight) {
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        const char* expected;
    };
    // Each row pins one rule. In "aaa" the search takes the two characters at 0, writes "b" and
    // goes on at 2, where a lone "a" is too short to match, so the result is "ba"; a scan from the
    // right would give "ab". In "/a/" the search goes on after the inserted "aa"; going back into
    // it would find "a" again without end.
    const Case cases[] = {
        {"/media/old/a/", "/media/old/", "/mnt/new/", "/mnt/new/a/"},
        {"/x/old/y/old/", "old", "new", "/x/new/y/new/"},  // both occurrences
        {"/x/OLD/", "old", "new", "/x/OLD/"},              // case matters
        {"aaa", "aa", "b", "ba"},                          // non-overlapping, left to right
        {"/a/", "a", "aa", "/aa/"},                        // replaced text is not searched again
        {"/a/", "", "x", "/a/"},                           // an empty search text matches nothing
    };
    // EXPECT lets the remaining rows run after a failure, and the printed text tells which row
    // failed.
    for (const Case& c : cases) EXPECT_EQ(replaceEveryOccurrence(c.text, c.from, c.to), c.expected) << c.text;
}

// Plain vectors take the place of the results list: the host's callbacks give the dialogs the
// number of rows and of selected rows, and apply the rewrite. The dialogs never touch the rows
// themselves, so which rows change is decided by the host's callback.
TEST(ChangePath, DialogChangesOnlyTheSelectedRowsAndKeepsItsFields) {
    DialogFixture f;
    std::vector<ResultEntry> results(5);
    for (size_t i = 0; i < results.size(); ++i)
        results[i].Folder = "/media/usb/dir" + std::to_string(i) + "/";
    // Holds the search text twice, so a replacement that stopped after the first match would show
    // in this row.
    results[3].Folder = "/media/usb/x/media/usb/";
    // The callbacks capture this set by reference, so giving it new values further down changes
    // what the host reports without setting up the host again.
    std::set<size_t> selected = {1, 3};

    DialogHost host(*f.state);
    host.resultRowCount = [&] { return static_cast<int>(results.size()); };
    host.selectedResultCount = [&] { return static_cast<int>(selected.size()); };
    // The rewrite maps one old folder to its new text. It is called once for each selected row,
    // and the rows outside the set are never handed to it.
    host.rewriteSelectedResultFolders = [&](const FolderRewrite& rewrite) {
        for (size_t i : selected) results[i].Folder = rewrite(results[i].Folder);
    };
    TolvikDialogs dialogs(host);

    // Has to be set before the click below: that call does not return until its modal dialog is
    // closed, and this handler is what closes it.
    onNextModal([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Replace Path"));
        EXPECT_EQ(unlabelledInputs(w), QStringList());
        auto* from = w->findChild<QLineEdit*>(QStringLiteral("PathOriginal"));
        auto* to = w->findChild<QLineEdit*>(QStringLiteral("PathReplace"));
        // The texts of a first opening, before anything has been typed.
        EXPECT_EQ(from->text(), QStringLiteral("Z:\\"));
        EXPECT_EQ(to->text(), QStringLiteral("C:\\"));
        // With its spaces the search text would match none of the folders, and the space after the
        // replacement would end up in the middle of the path, before "dir1/".
        from->setText(QStringLiteral(" /media/usb/ "));  // trimmed before use
        to->setText(QStringLiteral("/run/media/me/USB/ "));
        w->findChild<QPushButton*>(QStringLiteral("BitBtnOk"))->click();
    });
    dialogs.BitBtnChangePathClick();
    EXPECT_EQ(results[0].Folder, "/media/usb/dir0/");
    EXPECT_EQ(results[1].Folder, "/run/media/me/USB/dir1/");
    EXPECT_EQ(results[2].Folder, "/media/usb/dir2/");
    // The folder is "/media/usb/", "x", "/media/usb/". Both ends are replaced and the "x" between
    // them stays.
    EXPECT_EQ(results[3].Folder, "/run/media/me/USB/x/run/media/me/USB/");
    EXPECT_EQ(results[4].Folder, "/media/usb/dir4/");

    // The next opening shows what was typed last; upper case does not match.
    onNextModal([](QWidget* w) {
        auto* from = w->findChild<QLineEdit*>(QStringLiteral("PathOriginal"));
        // The field comes back with its spaces, so trimming works on a copy taken for the
        // replacement and not on what the dialog remembers.
        EXPECT_EQ(from->text(), QStringLiteral(" /media/usb/ "));
        from->setText(QStringLiteral("/MEDIA/USB/"));
        w->findChild<QPushButton*>(QStringLiteral("BitBtnOk"))->click();
    });
    // Row 0 was not selected before and still holds "/media/usb/". Now that it is selected, only
    // the difference in case can keep it unchanged.
    selected = {0};
    dialogs.BitBtnChangePathClick();
    EXPECT_EQ(results[0].Folder, "/media/usb/dir0/");

    // No selected row, or no rows: no dialog (the call would wait for one).
    selected.clear();
    dialogs.BitBtnChangePathClick();
    results.clear();
    dialogs.BitBtnChangePathClick();
}

// From the results list's menu in the window: two of five rows found in two databases change, the
// others, the database titles and the database files do not; a changed row opens and sorts by its new
// folder, and can be changed again.
TEST(ChangePath, FromTheResultsMenuChangesTwoOfFiveRows) {
    // Here the search, the results model, the view and its menu are the real ones; only the answer
    // typed into the dialog is scripted.
    DialogFixture f;
    TolvikState& s = *f.state;
    // The database files are named by thirteen letters, and the search rows below must carry the
    // same thirteen in NameRealHide to lead to them.
    const std::string vol = s.vPathDB + "aaaaaaaaaaaaa", usb = s.vPathDB + "bbbbbbbbbbbbb";
    // Each line gives a folder its number, and the first field of a .dbt line refers to it:
    // "1[///]a.txt" lies in "/media/usb/docs/", "0[///]c.txt" in "/media/usb/".
    const std::string volPaths = "0[///]/media/usb/\n1[///]/media/usb/docs/\n";
    writeFile(vol + ".prt", volPaths);
    writeFile(vol + ".dbt",
              ";Databases - NOT EDIT - v.2020\n1[///]a.txt[///]a[///]1[///]1700000000\n"
              "1[///]b.txt[///]a[///]1[///]1700000000\n0[///]c.txt[///]a[///]1[///]1700000000\n");
    writeFile(usb + ".prt", "0[///]/media/usb/\n");
    writeFile(usb + ".dbt",
              ";Databases - NOT EDIT - v.2020\n0[///]d.txt[///]a[///]1[///]1700000000\n"
              "0[///]e.txt[///]a[///]1[///]1700000000\n");
    // The order of these rows is the order of the results: the three files of "Vol" come first,
    // then the two of "Usb".
    for (const char* name : {"Vol", "Usb"}) {
        SearchRow row;
        row.ticked = true;
        row.entry.Name = name;
        row.entry.NameRealHide = std::string(13, name[0] == 'V' ? 'a' : 'b');
        s.searchList.push_back(row);
    }
    TTolvikMain window(s);
    new MainWindowDialogs(window);
    ResultsView* view = window.resultsView();
    ResultsModel& m = *view->results();
    SearchOptions o;
    o.query = "*.txt";
    ResultsModel::Fill sink(m);
    ASSERT_EQ(runSearch(s, o, sink).outcome, SearchOutcome::Finished);
    ASSERT_EQ(m.rowCount(), 5);
    // Puts name, folder and database title of each row into one string, so a single comparison
    // checks the order of the rows, the changed folders and the titles that must stay.
    auto folders = [&] {
        std::vector<std::string> out;
        for (int r = 0; r < m.rowCount(); ++r)
            out.push_back(m.cellText(r, 1).toStdString() + " " + m.cellText(r, 2).toStdString() + " " +
                          m.cellText(r, 6).toStdString());
        return out;
    };
    ASSERT_EQ(folders(), (std::vector<std::string>{"a.txt /media/usb/docs/ Vol", "b.txt /media/usb/docs/ Vol",
                                                   "c.txt /media/usb/ Vol", "d.txt /media/usb/ Usb",
                                                   "e.txt /media/usb/ Usb"}));
    // Select adds to what is already selected, hence the clearing first. The Rows flag widens the
    // one index to its whole row.
    auto select = [&](std::initializer_list<int> rows) {
        view->selectionModel()->clearSelection();
        for (int r : rows)
            view->selectionModel()->select(m.index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    // Only prepares the answer to the next dialog, so it has to be called before the menu item is
    // triggered. The lambda keeps the bare pointers, which is enough for string literals.
    auto answer = [](const char* from, const char* to) {
        onNextModal([from, to](QWidget* w) {
            EXPECT_EQ(w->objectName(), QStringLiteral("TChangePathMain"));
            w->findChild<QLineEdit*>(QStringLiteral("PathOriginal"))->setText(QString::fromUtf8(from));
            w->findChild<QLineEdit*>(QStringLiteral("PathReplace"))->setText(QString::fromUtf8(to));
            w->findChild<QPushButton*>(QStringLiteral("BitBtnOk"))->click();
        });
    };
    ASSERT_TRUE(view->MenuItemPath->isEnabled());
    // One row from each database. "a.txt" shares its folder with "b.txt" and "e.txt" shares its
    // folder with "d.txt", so the change must belong to the row and not to a folder text common to
    // several rows.
    select({1, 3});
    answer(" /media/usb/ ", "/run/media/me/USB/");
    view->MenuItemPath->trigger();
    EXPECT_EQ(folders(),
              (std::vector<std::string>{"a.txt /media/usb/docs/ Vol", "b.txt /run/media/me/USB/docs/ Vol",
                                        "c.txt /media/usb/ Vol", "d.txt /run/media/me/USB/ Usb",
                                        "e.txt /media/usb/ Usb"}));
    // The full path is the new folder plus the name, so whatever uses it follows the replacement.
    EXPECT_EQ(m.filePath(1), QStringLiteral("/run/media/me/USB/docs/b.txt"));
    EXPECT_EQ(readFile(vol + ".prt"), volPaths);  // the databases stay as they were indexed

    // Sorting by folder uses the new texts; a changed row changes again.
    ASSERT_TRUE(m.headerClicked(2));
    // "/media/usb/" sorts before "/media/usb/docs/", and both before "/run/". The rows with equal
    // folders, "c.txt" and "e.txt", stay in the order they had.
    EXPECT_EQ(folders(), (std::vector<std::string>{
                             "c.txt /media/usb/ Vol", "e.txt /media/usb/ Usb", "a.txt /media/usb/docs/ Vol",
                             "d.txt /run/media/me/USB/ Usb", "b.txt /run/media/me/USB/docs/ Vol"}));
    // Row numbers now mean the sorted order: 4 is "b.txt", already changed once, and 0 is "c.txt",
    // whose lower-case "usb" does not match "USB".
    select({4, 0});
    answer("USB", "Stick");
    view->MenuItemPath->trigger();
    EXPECT_EQ(m.cellText(4, 2), QStringLiteral("/run/media/me/Stick/docs/"));
    EXPECT_EQ(m.cellText(0, 2), QStringLiteral("/media/usb/"));  // not found: left as it was
    EXPECT_EQ(m.cellText(4, 6), QStringLiteral("Vol"));
}

TEST(DatabasePathError, NoticeNamesTheDefaultFolder) {
    DialogFixture f;
    f.state->vPathDB = f.state->defaultPathDB();
    {
        // The recorder takes the notice in place of a window. The block ends its life before the
        // second half, which needs the real window to open.
        NoticeRecorder notices;
        showDatabasePathError(nullptr, *f.state);
        ASSERT_EQ(notices.notices.size(), 1u);
        EXPECT_EQ(notices.notices[0].kind, NoticeKind::DatabasePathError);
        EXPECT_EQ(notices.notices[0].title, QStringLiteral("Database Path is Wrong .."));
        EXPECT_EQ(notices.notices[0].text, QString::fromStdString(f.home.path() + "databases/"));
    }
    // Through its own window once the dialogs are set up.
    DialogHost host(*f.state);
    TolvikDialogs dialogs(host);
    QString shown;
    // The label's text is copied while the window is open, because the click closes it and the
    // comparison comes only after the call has returned.
    onNextModal([&](QWidget* w) {
        EXPECT_EQ(w->objectName(), QStringLiteral("TDBPathErrorMain"));
        shown = w->findChild<QLabel*>(QStringLiteral("PanelDBError"))->text();
        w->findChild<QPushButton*>(QStringLiteral("BitBtnOk"))->click();
    });
    showDatabasePathError(nullptr, *f.state);
    EXPECT_EQ(shown, QStringLiteral("Warning: Database Path is Wrong .. \nChanging Database Path to: ") +
                         QString::fromStdString(f.home.path() + "databases/"));
}

}  // namespace
}  // namespace tolvik::test
