// The window's parts of content fingerprints: the New/Edit dialogs' box that keeps them, and the Verify
// dialog (its list of problems, its export, Stop, and a database without fingerprints).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeView>

#include "core/local_time.h"
#include "dialogs/database_dialog.h"
#include "dialogs/verify_dialog.h"
#include "index/walk_database.h"
#include "store/database_edit.h"
#include "support/dialog_testing.h"

namespace tolvik::test {
namespace {

// Indexes `tree` as database "db" of `folder` (with fingerprints when `kept`).
void indexTree(const std::string& folder, const std::string& tree, bool kept) {
    TolvikState s(folder, false);
    s.vHiloIndexStart = true;
    WalkRequest request;
    request.folder = folder;
    request.realName = "db";
    request.includeFolders = {tree};
    // Decides whether the database gets fingerprints. Calling again with the same folder indexes
    // "db" anew, which the last test uses to end up with a database that has none.
    request.fingerprints = kept;
    // A failing ASSERT leaves only this helper; the test that called it goes on.
    ASSERT_TRUE(walkDatabase(s, s, request));
}

// Runs the dialog's verify to its end.
void verifyToEnd(VerifyDialog& d, bool stopAtOnce = false) {
    // Listens before the start, so the signal cannot come too early to be seen.
    QSignalSpy ended(&d, &VerifyDialog::verifyEnded);
    d.start();
    ASSERT_TRUE(d.running());
    // Stops before the event loop has run again, so the request comes as early as a user's click
    // ever could.
    if (stopAtOnce) d.stop();
    // Runs the event loop for up to 20 seconds. It waits for a signal sent after this point, so
    // verifyEnded has to arrive through the loop and not from inside start or stop.
    ASSERT_TRUE(ended.wait(20000));
    EXPECT_FALSE(d.running());
}

TEST(FingerprintDialogs, TheBoxShowsAndKeepsTheChoicePerDatabase) {
    DialogFixture f;
    TempDir tree;
    DatabaseForm form = newDatabaseForm(nowLocalSeconds());
    form.title = "Photos";
    form.includeText = tree.path();
    int row = -1;
    // Fills `row` with the new entry's place in indexList, which gives the real name the hooks
    // below are asked about.
    ASSERT_TRUE(newDatabase(*f.state, form, {}, nowLocalSeconds(), true, row).ok);
    const std::string realName = f.state->indexList[static_cast<size_t>(row)].entry.RealName;

    std::vector<std::pair<std::string, bool>> kept;
    TEditDBMain edit(*f.state);
    // The dialog does not store the choice itself: it asks one hook for it when shown and hands it
    // to the other on OK, both by the database's real name.
    edit.keepsFingerprints = [&](const std::string& name) { return name == realName; };
    edit.keepFingerprints = [&](const std::string& name, bool on) { kept.push_back({name, on}); };
    edit.FormShow(row);
    auto* box = edit.findChild<QCheckBox*>(QStringLiteral("CheckBoxFingerprints"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(box->text(), QString::fromStdString(f.state->captions.get("vCap7901")));
    box->setChecked(false);
    edit.BitBtnOkClick();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0], std::make_pair(realName, false));

    TNewDBMain added(*f.state);
    // The same hooks serve the second dialog, so `kept` goes on collecting and its second item
    // belongs to the new database.
    added.keepsFingerprints = edit.keepsFingerprints;
    added.keepFingerprints = edit.keepFingerprints;
    added.FormShow();
    box = added.findChild<QCheckBox*>(QStringLiteral("CheckBoxFingerprints"));
    EXPECT_FALSE(box->isChecked()) << "a new database starts without";
    added.findChild<QLineEdit*>(QStringLiteral("EditDBTitle"))->setText(QStringLiteral("Music"));
    added.findChild<QPlainTextEdit*>(QStringLiteral("MemoInclFolder"))
        ->setPlainText(QString::fromStdString(tree.path()));
    box->setChecked(true);
    added.BitBtnOkClick();
    ASSERT_GE(added.addedRow(), 0);
    ASSERT_EQ(kept.size(), 2u);
    // The new database has no real name until OK has added it, so the choice must be handed over
    // after the entry exists.
    EXPECT_EQ(kept[1],
              std::make_pair(f.state->indexList[static_cast<size_t>(added.addedRow())].entry.RealName, true));
}

TEST(FingerprintDialogs, VerifyListsTheProblemsSortedAndExportsThem) {
    DialogFixture f;
    TempDir tree, out;
    writeFile(tree / "a-kept", "unchanged");
    writeFile(tree / "b-rot", "contents that rot");
    writeFile(tree / "c-gone", "soon gone");
    const std::string folder = f.state->vPathDB;
    indexTree(folder, tree.path(), true);
    struct stat before;
    ASSERT_EQ(::stat((tree / "b-rot").c_str(), &before), 0);
    // Overwrites the "t" at offset 3, giving "conRents that rot". The length stays 17 bytes, so
    // the size gives no hint of the change.
    const int fd = ::open((tree / "b-rot").c_str(), O_WRONLY);
    ASSERT_EQ(::pwrite(fd, "R", 1, 3), 1);
    ::close(fd);
    // Puts back the times read before the write, since writing moves the modification time. Size
    // and time now agree with the index and only the fingerprint can reveal the change, which is
    // what makes the file corrupted and not merely modified.
    struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, (tree / "b-rot").c_str(), times, 0), 0);
    ASSERT_EQ(::unlink((tree / "c-gone").c_str()), 0);

    VerifyDialog d(f.state->captions, {folder, "db", "Photos"});
    verifyToEnd(d);
    QTreeView* view = d.view();
    // "a-kept" still matches its fingerprint and gets no row; the list holds problems only.
    ASSERT_EQ(view->model()->rowCount(), 2);
    auto cell = [&](int r, int c) { return view->model()->index(r, c).data().toString().toStdString(); };
    const Captions& c = f.state->captions;
    EXPECT_EQ(cell(0, VerifyRowsModel::State), c.get("vCap7911"));
    EXPECT_EQ(cell(0, VerifyRowsModel::Path), tree / "b-rot");
    EXPECT_EQ(cell(1, VerifyRowsModel::State), c.get("vCap7912"));
    EXPECT_TRUE(cell(1, VerifyRowsModel::NowSize).empty()) << "a missing file has no size now";
    EXPECT_NE(d.status()->text().toStdString().find(c.get("vCap7911") + ": 1"), std::string::npos)
        << d.status()->text().toStdString();

    // Turns the two rows round. The copied paths and the export below must follow this order, the
    // one seen on screen.
    view->sortByColumn(VerifyRowsModel::State, Qt::DescendingOrder);  // missing before corrupted
    EXPECT_EQ(cell(0, VerifyRowsModel::Path), tree / "c-gone");
    view->selectAll();
    EXPECT_EQ(d.selectedPaths().toStdString(), tree / "c-gone\n" + tree / "b-rot\n");
    ASSERT_TRUE(d.exportTo(QString::fromStdString(out / "verify.tsv")));
    const std::vector<std::string> lines = readLines(out / "verify.tsv");
    // A line of headings and then the two problems.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(splitTabs(lines[0])[0], c.get("vCap7904"));
    EXPECT_EQ(splitTabs(lines[1])[1], tree / "c-gone");
    // "contents that rot" has 17 bytes.
    EXPECT_EQ(splitTabs(lines[2])[2], "17") << "sizes exported as plain numbers";
}

TEST(FingerprintDialogs, VerifyStopsAndSaysWhenThereIsNothingToVerify) {
    DialogFixture f;
    TempDir tree;
    writeFile(tree / "large", "");
    // 256 times 2^20 is 268435456 bytes, so the stop arrives long before the reading could end.
    // Being sparse, the file takes hardly any disk space.
    ASSERT_EQ(::truncate((tree / "large").c_str(), int64_t(256) << 20), 0);  // sparse, a while to read
    const std::string folder = f.state->vPathDB;
    indexTree(folder, tree.path(), true);
    const Captions& c = f.state->captions;
    {
        // The block destroys this dialog before the database under it is indexed again.
        VerifyDialog d(c, {folder, "db", "Large"});
        verifyToEnd(d, true);
        EXPECT_EQ(d.status()->text().toStdString(), c.get("vCap7733"));
        // A stopped run lists no problems, and its status shows the caption for stopping, not a
        // result.
        EXPECT_EQ(d.rows()->rowCount(), 0);
        EXPECT_FALSE(d.stopButton()->isEnabled());
    }
    indexTree(folder, tree.path(), false);
    VerifyDialog d(c, {folder, "db", "Large"});
    verifyToEnd(d);
    // rfind with position 0 matches only at the very start, so this checks how the status begins
    // and leaves room for more text after the caption.
    EXPECT_EQ(d.status()->text().toStdString().rfind(c.get("vCap7921"), 0), 0u)
        << d.status()->text().toStdString();
}

}  // namespace
}  // namespace tolvik::test
