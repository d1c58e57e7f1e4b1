// The history dialog over a history file written here: the runs, the changes of one run or of every run
// from it on, the filter by kind, and an export that keeps a path's own bytes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QTreeView>

#include "dialogs/history_dialog.h"
#include "support/dialog_testing.h"
#include "texts/captions.h"

namespace tolvik::test {
namespace {

TEST(HistoryDialog, ShowsRunsFiltersByKindAndExportsPathsByteForByte) {
    TempDir dir;
    const std::string odd = "/disk/tab\there-\xff\xfe.bin";
    auto record = [&](RunSummary run, std::vector<ChangeView> changes) {
        std::string lines;
        for (const ChangeView& c : changes) appendChangeLine(lines, c);
        ASSERT_TRUE(appendHistoryRecord(historyPath(dir.path(), "db"), run, lines, kDefaultHistoryBytes));
    };
    RunSummary first;
    first.first = true;
    record(first, {});
    record({}, {{Change::Added, 'a', 5, 1700000000, 0, 0, odd, {}},
                {Change::Removed, 'a', 7, 1700000000, 0, 0, "/disk/gone", {}}});
    record({}, {{Change::Modified, 'a', 9, 1700000100, 5, 1700000000, odd, {}}});

    qtApp();
    Captions captions;
    HistoryRequest request;
    request.folder = dir.path();
    request.realName = "db";
    request.title = "Disk";
    HistoryDialog d(captions, request);
    EXPECT_TRUE(d.problem().isEmpty()) << d.problem().toStdString();
    ASSERT_EQ(d.runsView()->model()->rowCount(), 3);
    // The last run is chosen at the start.
    EXPECT_EQ(d.changesView()->model()->rowCount(), 1);

    d.runsView()->setCurrentIndex(d.runsView()->model()->index(1, 0));
    EXPECT_EQ(d.changesView()->model()->rowCount(), 2);
    d.sinceBox()->setChecked(true);  // run 2 and every run after it
    EXPECT_EQ(d.changesView()->model()->rowCount(), 3);
    d.kindBox(Change::Removed)->setChecked(false);
    EXPECT_EQ(d.changesView()->model()->rowCount(), 2);

    const std::string out = dir / "changes.tsv";
    ASSERT_TRUE(d.exportTo(QString::fromStdString(out)));
    const std::vector<std::string> lines = splitLines(readFile(out));
    ASSERT_EQ(lines.size(), 3u) << readFile(out);
    EXPECT_EQ(lines[1].find("/gone"), std::string::npos) << "a filtered change was exported";
    const std::string escaped = "/disk/tab\\there-\xff\xfe.bin";
    for (size_t i = 1; i < 3; ++i)
        EXPECT_NE(lines[i].find("\t" + escaped + "\t"), std::string::npos) << lines[i];
}

}  // namespace
}  // namespace tolvik::test
