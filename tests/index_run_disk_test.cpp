// An index run whose disk goes away during a database's walk: the database ends as an error with its
// previous files and counts, for a run started by hand, by the schedule and from the command line.
#include <gtest/gtest.h>

#include <atomic>

#include "core/local_time.h"
#include "index/index_run.h"
#include "store/catalogue.h"
#include "store/database_edit.h"
#include "support/test_support.h"

namespace tolvik {
namespace {

using test::readFile;
using test::writeFile;

// Fails one listing of `folder` with `error`, once per run.
class FailingDisk : public WalkProbe {
  public:
    // The folder must be spelled exactly as the walk reports it, closing slash included, since
    // listed compares whole strings.
    FailingDisk(std::string folder, int error) : folder_(std::move(folder)), error_(error) {}
    // Returns the errno value the listing should fail with, or 0 to let it go on. The flag is
    // touched only when the folder matches, and exchange lets just the first such call through to
    // the error.
    int listed(const std::string& folder) override {
        return folder == folder_ && !fired_.exchange(true) ? error_ : 0;
    }

  private:
    std::string folder_;
    int error_;
    // Atomic because the walk runs on two threads, which may both call listed.
    std::atomic<bool> fired_{false};
};

// The three ways to start a run; each is set up in its own branch of the test.
enum class Start { Hand, Schedule, CommandLine };

// Nine cases, each start with each error, all on a fresh program folder. The disk fails in the
// middle of the walk, and then the entry, the item file and the catalogue are compared with what
// stood there before.
TEST(IndexRunDiskLeft, TheDatabaseKeepsItsFilesAndCountsWhicheverWayTheRunStarted) {
    for (Start start : {Start::Hand, Start::Schedule, Start::CommandLine}) {
        for (int error : {EIO, ENOTCONN, EACCES}) {
            // EIO and ENOTCONN mean the disk itself has gone; EACCES concerns one folder, and the
            // walk carries on past it.
            const bool leaves = error != EACCES;
            SCOPED_TRACE(std::to_string(static_cast<int>(start)) + " " + strerror(error));
            test::TempDir home;
            TolvikState state(home.path());
            IndexRun run(state);
            const std::string tree = home / "disk/";
            // Ten folders with four empty files each, 50 entries in all.
            for (int d = 0; d < 10; ++d) {
                test::makeDirs(tree + "d" + std::to_string(d));
                for (int f = 0; f < 4; ++f)
                    writeFile(tree + "d" + std::to_string(d) + "/f" + std::to_string(f), "");
            }
            DatabaseForm form = newDatabaseForm(nowLocalSeconds());
            form.title = "Disk";
            form.includeText = tree;
            int row = -1;
            ASSERT_TRUE(newDatabase(state, form, {}, nowLocalSeconds(), true, row).ok);
            DatabaseEntry& e = state.indexList[static_cast<size_t>(row)].entry;
            const std::string dbt = state.vPathDB + e.RealName + ".dbt";
            // Stands for the result of an earlier run. The text and the count of 7 cannot come
            // from walking this tree, so finding them again proves that nothing was replaced.
            writeFile(dbt, "old items\n");
            writeFile(state.vPathDB + e.RealName + ".prt", "old paths\n");
            e.Items = "7";
            e.ItemsShown = "7";
            e.LastUpdate = "12345";

            FailingDisk disk(tree + "d6/", error);
            WalkOptions options;
            options.probe = &disk;
            options.threads = 2;
            // The options hold a plain pointer to the disk, which therefore has to live through
            // the run. No launcher is set, so the walk is over when press or scheduledTick
            // returns.
            run.setWalkOptions(options);
            if (start == Start::Schedule) {
                e.Every = "1";
                e.TimeEvery = "1";
                e.ScheduledShown = "Yes";
                e.ScheduledCode = "1";
                // Two hours in the past, so the row is due at this tick.
                e.StartDate = e.StartTime = std::to_string(nowLocalSeconds() - 7200);
                // The tick returns an optional; an empty one, for nothing due, fails this
                // comparison too.
                ASSERT_EQ(run.scheduledTick(nowLocalSeconds()), IndexPress::Ran);
            } else {
                if (start == Start::CommandLine) {  // what `tolvik-cli index` sets
                    run.setStopKeepsOldFiles(true);
                    run.setTicksFromFiles(true);
                    run.chooseRows({row});
                }
                ASSERT_EQ(run.press(), IndexPress::Ran);
            }
            ASSERT_EQ(run.visited().size(), 1u);
            const DatabaseEntry& after = state.indexList[static_cast<size_t>(row)].entry;
            if (leaves) {
                EXPECT_EQ(run.visited()[0].outcome, DatabaseOutcome::PathNotFound);
                // The message has to name the folder the user entered.
                EXPECT_NE(run.visited()[0].message.find(tree), std::string::npos) << run.visited()[0].message;
                EXPECT_EQ(after.StatusCode, "06");  // "Error: Path not Found"
                EXPECT_EQ(after.Items, "7");
                EXPECT_EQ(after.LastUpdate, "12345");
                EXPECT_EQ(readFile(dbt), "old items\n");
            } else {  // an unreadable folder is skipped as ever
                EXPECT_EQ(run.visited()[0].outcome, DatabaseOutcome::Completed);
                // All ten folders have their line, d6 included, but its four files are missing: 10
                // + 36 = 46.
                EXPECT_EQ(after.Items, std::to_string(10 + 9 * 4));
            }
            // The catalogue on disk says the same.
            TolvikState reread(home.path());
            ReadDataBases(reread);
            ASSERT_EQ(reread.indexList.size(), 1u);
            EXPECT_EQ(reread.indexList[0].entry.Items, after.Items);
            EXPECT_EQ(reread.indexList[0].entry.LastUpdate, after.LastUpdate);
        }
    }
}

}  // namespace
}  // namespace tolvik
