// Replace Path on the selected result rows (case-sensitive, trimmed, every occurrence, fields kept
// between openings) and the database-path notice.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <set>

#include "dialogs/change_path_dialog.h"
#include "dialogs/path_error_dialog.h"
#include "dialogs/tolvik_dialogs.h"
#include "search/result_entry.h"
#include "support/dialog_testing.h"

namespace tolvik::test {
namespace {

TEST(ChangePath, ReplacesEveryOccurrenceLeftToRight) {
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        const char* expected;
    };
    const Case cases[] = {
        {"/media/old/a/", "/media/old/", "/mnt/new/", "/mnt/new/a/"},
        {"/x/old/y/old/", "old", "new", "/x/new/y/new/"},  // both occurrences
        {"/x/OLD/", "old", "new", "/x/OLD/"},              // case matters
        {"aaa", "aa", "b", "ba"},                          // non-overlapping, left to right
        {"/a/", "a", "aa", "/aa/"},                        // replaced text is not searched again
        {"/a/", "", "x", "/a/"},                           // an empty search text matches nothing
    };
    for (const Case& c : cases) EXPECT_EQ(replaceEveryOccurrence(c.text, c.from, c.to), c.expected) << c.text;
}

TEST(ChangePath, DialogChangesOnlyTheSelectedRowsAndKeepsItsFields) {
    DialogFixture f;
    std::vector<ResultEntry> results(5);
    for (size_t i = 0; i < results.size(); ++i)
        results[i].Folder = "/media/usb/dir" + std::to_string(i) + "/";
    results[3].Folder = "/media/usb/x/media/usb/";
    std::set<size_t> selected = {1, 3};

    DialogHost host(*f.state);
    host.resultRowCount = [&] { return static_cast<int>(results.size()); };
    host.selectedResultCount = [&] { return static_cast<int>(selected.size()); };
    host.rewriteSelectedResultFolders = [&](const FolderRewrite& rewrite) {
        for (size_t i : selected) results[i].Folder = rewrite(results[i].Folder);
    };
    TolvikDialogs dialogs(host);

    onNextModal([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Replace Path"));
        EXPECT_EQ(unlabelledInputs(w), QStringList());
        auto* from = w->findChild<QLineEdit*>(QStringLiteral("PathOriginal"));
        auto* to = w->findChild<QLineEdit*>(QStringLiteral("PathReplace"));
        EXPECT_EQ(from->text(), QStringLiteral("Z:\\"));
        EXPECT_EQ(to->text(), QStringLiteral("C:\\"));
        from->setText(QStringLiteral(" /media/usb/ "));  // trimmed before use
        to->setText(QStringLiteral("/run/media/me/USB/ "));
        w->findChild<QPushButton*>(QStringLiteral("BitBtnOk"))->click();
    });
    dialogs.BitBtnChangePathClick();
    EXPECT_EQ(results[0].Folder, "/media/usb/dir0/");
    EXPECT_EQ(results[1].Folder, "/run/media/me/USB/dir1/");
    EXPECT_EQ(results[2].Folder, "/media/usb/dir2/");
    EXPECT_EQ(results[3].Folder, "/run/media/me/USB/x/run/media/me/USB/");
    EXPECT_EQ(results[4].Folder, "/media/usb/dir4/");

    // The next opening shows what was typed last; upper case does not match.
    onNextModal([](QWidget* w) {
        auto* from = w->findChild<QLineEdit*>(QStringLiteral("PathOriginal"));
        EXPECT_EQ(from->text(), QStringLiteral(" /media/usb/ "));
        from->setText(QStringLiteral("/MEDIA/USB/"));
        w->findChild<QPushButton*>(QStringLiteral("BitBtnOk"))->click();
    });
    selected = {0};
    dialogs.BitBtnChangePathClick();
    EXPECT_EQ(results[0].Folder, "/media/usb/dir0/");

    // No selected row, or no rows: no dialog (the call would wait for one).
    selected.clear();
    dialogs.BitBtnChangePathClick();
    results.clear();
    dialogs.BitBtnChangePathClick();
}

TEST(DatabasePathError, NoticeNamesTheDefaultFolder) {
    DialogFixture f;
    f.state->vPathDB = f.state->defaultPathDB();
    {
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
