// The line over the runs: one point per recorded run, its number, time and entries as recorded, and the
// bytes counted from a first index forward, or back from the catalogue when no first index is kept.
#include "history/history_line.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tolvik {
namespace {

using test::TempDir;
using test::writeFile;

struct Run {
    bool first;
    int64_t entries, gained, lost;
};

struct Case {
    const char* name;
    std::vector<Run> runs;
    std::string items;           // the item file now ("" for none)
    std::vector<int64_t> bytes;  // -1: not known
};

std::string itemLine(int folder, const char* name, char kind, int64_t size) {
    return std::to_string(folder) + "[///]" + name + "[///]" + kind + "[///]" + std::to_string(size) +
           "[///]1700000000\n";
}

TEST(HistoryLine, PointsAreTheRunsWithTheirBytes) {
    // The catalogue now: 400 + 100 bytes of a file and a link; the folder's size is no content.
    const std::string now = ";Databases - NOT EDIT - v.2020\n" + itemLine(0, "sub", 'f', 4096) +
                            itemLine(0, "a.jpg", 'a', 400) + itemLine(1, "l", 'A', 100);
    const std::vector<Case> cases = {
        {"from a first index",
         {{true, 10, 1000, 0}, {false, 12, 300, 100}, {false, 11, 0, 50}},
         "",
         {1000, 1200, 1150}},
        {"older runs dropped: back from the catalogue",
         {{false, 3, 100, 0}, {false, 3, 0, 30}, {false, 3, 20, 10}},
         now,
         {520, 490, 500}},
        {"a history started afresh: before it unknown",
         {{false, 5, 10, 0}, {true, 7, 700, 0}, {false, 8, 5, 2}},
         now,
         {-1, 700, 703}},
        {"no first index and no catalogue: entries alone",
         {{false, 4, 10, 0}, {false, 6, 10, 0}},
         "",
         {-1, -1}},
        {"no history", {}, now, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string folder = dir.path() + "/";
        if (!c.items.empty()) {
            writeFile(folder + "linetestaaaaa.dbt", c.items);
            writeFile(folder + "linetestaaaaa.prt", "0[///]/d/\n1[///]/d/sub/\n");
        }
        std::vector<RunSummary> written;
        for (size_t i = 0; i < c.runs.size(); ++i) {
            RunSummary s;
            s.time = 1700000000 + 3600 * static_cast<int64_t>(i);
            s.first = c.runs[i].first;
            s.entries = c.runs[i].entries;
            s.added = 1;
            s.bytesGained = c.runs[i].gained;
            s.bytesLost = c.runs[i].lost;
            ASSERT_TRUE(appendHistoryRecord(historyPath(folder, "linetestaaaaa"), s, "", 1 << 20).ok);
            written.push_back(s);
        }
        std::vector<HistoryPoint> points{{1, 2, 3, 4, true}};  // left from before: cleared
        HistoryRequest request;
        request.folder = folder;
        request.realName = "linetestaaaaa";
        ASSERT_TRUE(readHistoryLine(request, points).ok);
        ASSERT_EQ(points.size(), written.size());
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(points[i].number, written[i].number);
            EXPECT_EQ(points[i].time, written[i].time);
            EXPECT_EQ(points[i].entries, written[i].entries);
            EXPECT_EQ(points[i].bytesKnown ? points[i].bytes : -1, c.bytes[i]) << "run " << i;
        }
    }
}

}  // namespace
}  // namespace tolvik
