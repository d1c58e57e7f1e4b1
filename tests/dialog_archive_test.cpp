// Export and import through their dialogs: ticks and "Queued", sorting, the archive written, the
// import's log and progress, and both dialogs refusing to close while they work.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include "dialogs/export_dialog.h"
#include "dialogs/import_dialog.h"
#include "dialogs/tolvik_dialogs.h"
#include "store/catalogue.h"
#include "support/archive_fixtures.h"
#include "support/dialog_testing.h"

namespace tolvik::test {
namespace {

// MemoLog is the log's object name in the export and the import dialog alike, so one helper serves
// both.
QString logText(QWidget* w) {
    return w->findChild<QPlainTextEdit*>(QStringLiteral("MemoLog"))->toPlainText();
}
// A name that does not exist gives null, and the callers click the result straight away, so these
// names have to stay in step with the dialogs.
QPushButton* button(QWidget* w, const char* name) {
    return w->findChild<QPushButton*>(QString::fromLatin1(name));
}

// A round trip between two separate states: the archive written from src is the one read into dst.
// The steps inside a dialog run in onNextModal callbacks because an opener returns only after its
// dialog has closed. A callback must therefore be set before its opener is called, and must close
// the dialog at its end.
TEST(ArchiveDialogs, ExportTwoOfThreeAndImportThemThroughTheDialogs) {
    DialogFixture src;
    addDatabase(*src.state, sampleEntry("alpha", "aaaaaaaaaaaaa"));
    addDatabase(*src.state, sampleEntry("beta", "bbbbbbbbbbbbb"));
    addDatabase(*src.state, sampleEntry("gamma", "ccccccccccccc"));
    src.state->indexList[2].entry.ScheduledShown.clear();  // written "ScheduledDB:False" all the same
    DialogHost srcHost(*src.state);
    TolvikDialogs srcDialogs(srcHost);
    TempDir out;
    const std::string archive = out / "two.exp";
    // Answers the question for a file name with a fixed path, so no file dialog opens.
    srcDialogs.exportDialog().chooseExportFile = [&](QWidget*) { return QString::fromStdString(archive); };

    bool closedWhileBusy = false;
    int closeTries = 0;
    onNextModal([&](QWidget* w) {
        auto* d = qobject_cast<TExportDBMain*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(logText(d), QStringLiteral("Select the Databases to Export ..."));
        ExportListModel* m = d->model();
        // Ticks go through the check state of column 0 in the model, and the Status column follows
        // them: Queued while ticked, nothing after the tick is taken away.
        auto tick = [&](int row, bool on) {
            m->setData(m->index(row, 0), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        };
        const int status = static_cast<int>(IndexColumn::Status);
        tick(1, true);
        EXPECT_EQ(m->index(1, status).data().toString(), QStringLiteral("Queued"));
        tick(1, false);
        EXPECT_EQ(m->index(1, status).data().toString(), QString());
        tick(0, true);
        tick(2, true);
        button(d, "BitBtnOk")->click();
        // The export works on its worker until its end is posted: the dialog refuses to close.
        if (!d->idle()) {
            ++closeTries;
            d->close();
            button(d, "BitBtnCancel")->click();
            // Closing the window and pressing Cancel have both been tried by now; if either had
            // worked, the dialog would no longer be visible.
            closedWhileBusy = !d->isVisible();
        }
        // Has to come before the last Cancel, which is refused while the export is at work.
        d->waitForExport();
        EXPECT_TRUE(d->idle());
        EXPECT_TRUE(logText(d).endsWith(QStringLiteral("\nSuccessful!"))) << logText(d).toStdString();
        button(d, "BitBtnCancel")->click();
    });
    srcDialogs.BitBtnExportDBClick();
    // Shows that the busy branch above was really entered. Without this, an export already
    // finished at that point would skip the refusal checks and the test would still pass.
    EXPECT_GT(closeTries, 0);
    EXPECT_FALSE(closedWhileBusy);
    EXPECT_FALSE(src.state->vEditDB);

    const auto entries = readZip(archive);
    std::vector<std::string> names;
    for (const auto& [name, content] : entries) names.push_back(name);
    // beta was ticked and unticked again, so it leaves no files here; the other two bring a .dbt
    // and a .prt each.
    EXPECT_EQ(names, (std::vector<std::string>{"Databases.ini", "aaaaaaaaaaaaa.dbt", "aaaaaaaaaaaaa.prt",
                                               "ccccccccccccc.dbt", "ccccccccccccc.prt"}));
    const std::string& ini = entries.at("Databases.ini");
    EXPECT_NE(ini.find("NumberDatabases:2\n"), std::string::npos);
    EXPECT_NE(ini.find("   NameDatabase:gamma\n        Include:"), std::string::npos);
    EXPECT_NE(ini.find("    ScheduledDB:False\n"), std::string::npos);

    // Import into a list of three rows.
    DialogFixture dst;
    // A stem is one letter thirteen times: o for "one" and t for "three". "two" is switched to w,
    // as it would otherwise share its stem with "three".
    for (const char* n : {"one", "two", "three"})
        addDatabase(*dst.state, sampleEntry(n, std::string(13, n[0] == 't' && n[1] == 'w' ? 'w' : n[0])));
    // The old rows are numbered 1 to 3, so the imported ones have to go on with 4 and 5.
    for (size_t i = 0; i < 3; ++i) dst.state->indexList[i].entry.Number = std::to_string(i + 1);
    DialogHost dstHost(*dst.state);
    int listsChanged = 0;
    dstHost.databaseListsChanged = [&] { ++listsChanged; };
    TolvikDialogs dstDialogs(dstHost);
    dstDialogs.importDialog().chooseImportFile = [&](QWidget*) { return QString::fromStdString(archive); };
    std::vector<int> progress;
    bool importClosedWhileBusy = false;
    onNextModal([&](QWidget* w) {
        auto* d = qobject_cast<TImporDBMain*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(logText(d), QStringLiteral("Select Database to Import (v5 or v2020) ..."));
        auto* bar = d->findChild<QProgressBar*>(QStringLiteral("ProgressBarImport"));
        // Connected before the click that starts the import, so that the first step is recorded
        // too.
        QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) { progress.push_back(v); });
        button(d, "BitBtnSelectDB")->click();
        if (!d->idle()) {
            ++closeTries;
            d->close();
            button(d, "BitBtnClose")->click();
            importClosedWhileBusy = !d->isVisible();
        }
        d->waitForImport();
        EXPECT_EQ(logText(d).split(QLatin1Char('\n')),
                  (QStringList{"Begin Decompress ...", "End Decompress ...", "Read Databases ...",
                               "Ending ...", "Update Databases ...", "", "Successful!", ""}));
        EXPECT_EQ(bar->value(), 0);
        button(d, "BitBtnClose")->click();
    });
    // The export has already raised this counter. Set back here, it can only be raised again by
    // the import's own busy branch.
    closeTries = 0;
    dstDialogs.BitBtnImportDBClick();
    EXPECT_GT(closeTries, 0);
    EXPECT_FALSE(importClosedWhileBusy);
    // valueChanged is sent only when the value differs from the last one, so a repeated step would
    // not show up. The closing 0 is the bar going back to its start.
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 7, 0}));
    EXPECT_EQ(listsChanged, 1);
    ASSERT_EQ(dst.state->indexList.size(), 5u);
    // The new rows are added behind the three old ones and come in unticked, although both were
    // ticked for the export.
    for (size_t i : {3u, 4u}) {
        const IndexRow& r = dst.state->indexList[i];
        EXPECT_EQ(r.entry.Number, std::to_string(i + 1));
        EXPECT_FALSE(r.ticked);
        EXPECT_EQ(r.entry.Status, "");
    }
    EXPECT_EQ(dst.state->indexList[3].entry.Name, "alpha");
    EXPECT_EQ(dst.state->indexList[4].entry.Name, "gamma");
    for (const char* f : {"aaaaaaaaaaaaa.dbt", "aaaaaaaaaaaaa.prt", "ccccccccccccc.dbt", "ccccccccccccc.prt"})
        EXPECT_TRUE(exists(dst.state->vPathDB + f)) << f;
    // The count on disk is 3 old and 2 imported, so the import has saved the catalogue and not
    // just changed the list in memory.
    EXPECT_NE(readFile(dst.state->vPathDB + kCatalogueFileName).find("NumberDatabases:5\n"),
              std::string::npos);
}

TEST(ArchiveDialogs, CancelledChoicesAndEmptyListsDoNothing) {
    DialogFixture f;
    DialogHost host(*f.state);
    TolvikDialogs dialogs(host);
    NoticeRecorder notices;
    // No callback is set for a modal window here, so an opened dialog would keep the test waiting.
    dialogs.BitBtnExportDBClick();  // an empty index list: no dialog
    EXPECT_FALSE(f.state->vEditDB);

    addDatabase(*f.state, sampleEntry("alpha", "aaaaaaaaaaaaa"));
    // From here on the handlers are called directly and neither dialog is run modally. That is why
    // setIndexRows and FormShow, which prepare the dialog, are called by hand.
    TExportDBMain& e = dialogs.exportDialog();
    int asked = 0;
    e.chooseExportFile = [&](QWidget*) {
        ++asked;
        return QString();
    };
    e.setIndexRows(f.state->indexList);
    e.FormShow();
    e.BitBtnOkClick();  // nothing ticked: no question
    EXPECT_EQ(asked, 0);
    e.model()->setData(e.model()->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    e.BitBtnOkClick();  // the question cancelled
    EXPECT_EQ(asked, 1);
    // The log still shows its opening line, so the cancelled question has started no export.
    EXPECT_EQ(logText(&e), QStringLiteral("Select the Databases to Export ..."));

    TImporDBMain& i = dialogs.importDialog();
    i.chooseImportFile = [](QWidget*) { return QString(); };
    i.FormShow();
    i.BitBtnSelectDBClick();
    EXPECT_FALSE(i.imported());
    EXPECT_EQ(f.state->indexList.size(), 1u);
    EXPECT_TRUE(notices.notices.empty());
}

// The values are picked so that a plain text comparison would give the opposite sign: 900 is below
// 1000 and 10 above 9 as numbers, two minutes are longer than 59 seconds, and "alpha" comes before
// "Beta" only when case is ignored.
TEST(ArchiveDialogs, ExportListSortsByTheColumnsValues) {
    DatabaseEntry a, b;
    a.Name = "alpha";
    b.Name = "Beta";
    a.Items = "900";
    b.Items = "1000";
    a.TimeIndex = "02m 00s ";
    b.TimeIndex = "59s ";
    a.SizeBytes = "10";
    b.SizeBytes = "9";
    a.DiskId = "<B>";
    b.DiskId = "<a>";
    readNumbers(a);
    readNumbers(b);
    using C = IndexColumn;
    struct Case {
        C column;
        int expected;  // sign of compare(a, b)
    };
    for (const Case& c : {Case{C::Name, -1}, Case{C::ItemsShown, -1}, Case{C::SizeShown, 1},
                          Case{C::TimeIndex, 1}, Case{C::DiskId, 1}, Case{C::Tick, 0}, Case{C::Count, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.column));
        const int r = ExportListModel::compareRows(a, b, static_cast<int>(c.column));
        // Brings the result down to -1, 0 or 1, since just the sign of compareRows is laid down.
        EXPECT_EQ((r > 0) - (r < 0), c.expected);
    }

    DialogFixture f;
    for (const char* n : {"b", "C", "a"}) {
        IndexRow r;
        r.entry.Name = n;
        f.state->indexList.push_back(r);
    }
    ExportListModel m(*f.state);
    m.setRows(f.state->indexList);
    // Row 2 is "a". It moves to row 0 in ascending order and to the end in descending order (C, b,
    // a), and must keep its tick through both.
    m.setData(m.index(2, 0), Qt::Checked, Qt::CheckStateRole);
    const int name = static_cast<int>(IndexColumn::Name);
    m.sort(name, Qt::AscendingOrder);
    EXPECT_EQ(m.index(0, name).data().toString(), QStringLiteral("a"));
    EXPECT_EQ(m.index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);  // the tick travels with its row
    m.sort(name, Qt::DescendingOrder);
    EXPECT_EQ(m.index(0, name).data().toString(), QStringLiteral("C"));
    ASSERT_EQ(m.tickedEntries().size(), 1u);
    EXPECT_EQ(m.tickedEntries()[0].Name, "a");
}

}  // namespace
}  // namespace tolvik::test
