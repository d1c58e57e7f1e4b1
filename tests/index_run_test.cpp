/*
 * Runs whole index runs over small trees in temporary folders and checks the entries, the files on
 * disk and the flags they leave behind. Without a launcher a press does the complete run before it
 * returns. With WorkerLauncher the walk works on a second thread while the test's thread plays the
 * window: it fires the timer, presses Stop and hands each finished walk back to the run. The cases
 * cover starts by hand and by schedule, refused starts, stops, missing folders and write errors.
 * After runs of many kinds expectIdle confirms that no active flag and no semaphore file remain.
 */
#include "index/index_run.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "core/format.h"
#include "core/local_time.h"
#include "index/schedule.h"
#include "store/catalogue.h"
#include "store/database_edit.h"
#include "support/test_support.h"

namespace tolvik {
namespace {

using test::exists;
using test::makeDirs;
using test::readFile;
using test::readLines;
using test::TempDir;
using test::writeFile;

constexpr int64_t kHour = 3600, kMinute = 60;

// A program folder with its state, and helpers to add databases over small trees.
struct Fixture {
    // Declared in the order of use: the state is built from the folder's path and the run from the
    // state, and they are destroyed in reverse.
    TempDir home;
    TolvikState state{home.path()};
    IndexRun run{state};

    // Adds a database through the same call for every test and returns its row. `include` and
    // `exclude` hold one folder per line; `ticked` decides whether a start by hand takes the row.
    int addDatabase(const std::string& title, const std::string& include, bool ticked = true,
                    const std::string& exclude = "") {
        DatabaseForm f = newDatabaseForm(nowLocalSeconds());
        f.title = title;
        f.includeText = include;
        f.excludeText = exclude;
        int row = -1;
        Status st = newDatabase(state, f, {}, nowLocalSeconds(), ticked, row);
        EXPECT_TRUE(st.ok) << st.message;
        return row;
    }
    // Looks the row up afresh on each call, so tests need not keep a reference while they add more
    // databases.
    DatabaseEntry& entry(int row) { return state.indexList[static_cast<size_t>(row)].entry; }
    std::string file(int row, const char* ext) { return state.vPathDB + entry(row).RealName + ext; }
    // A tree of `folders` folders with `files` files each.
    std::string tree(const std::string& name, int folders, int files) {
        // Returns the root without a closing slash. tree("docs", 3, 4) makes 3 folders and 12
        // files, which an index records as 15 entries, as the root itself is not counted; with 0
        // folders the root stays empty.
        std::string root = home / name;
        makeDirs(root);
        for (int d = 0; d < folders; ++d) {
            std::string dir = root + "/d" + std::to_string(d);
            makeDirs(dir);
            for (int f = 0; f < files; ++f)
                writeFile(dir + "/file-with-a-longish-name-" + std::to_string(f) + ".txt", "x");
        }
        return root;
    }
    // The state every run has to leave, whether it completed, was stopped or failed: no run
    // active, no scheduled mode, no database named as being indexed, and the semaphore file
    // removed.
    void expectIdle() {
        EXPECT_FALSE(state.vHiloIndexStart);
        EXPECT_FALSE(state.vScheduled);
        EXPECT_TRUE(state.vCloseFiles);
        EXPECT_TRUE(state.vNameIndexDBNow.empty());
        EXPECT_FALSE(exists(state.semaphorePath()));
    }
};

// Runs each walk on a thread of its own, as the window does; the test's thread plays the window's: it
// calls `tick` while a walk works and hands the outcome back when the walk has finished.
struct WorkerLauncher {
    std::thread thread;
    // Set by the worker as its last step, after the outcome is written, so the other thread never
    // takes a half-written outcome.
    std::atomic<bool> ready{false};
    WalkOutcome outcome;
    // The run's own callback for the current walk. It is called on the test's thread, never on the
    // worker.
    std::function<void(WalkOutcome)> done;

    // The launcher keeps a pointer to this object, so the object must stay where it is and outlive
    // every walk the run starts.
    explicit WorkerLauncher(IndexRun& run) {
        run.setLauncher([this](std::function<WalkOutcome(std::stop_token)> walk, std::stop_source stop,
                               std::function<void(WalkOutcome)> d) {
            done = std::move(d);
            // Cleared before the thread starts. Left true from the previous walk, it would make
            // drive join at once and block without calling `tick`.
            ready = false;
            // Assigning over a thread that is still joinable ends the process, so drive joins the
            // old one before the run can launch the next. The copied stop source shares its state
            // with the run's, and so a stop asked of the run reaches this walk.
            thread = std::thread([this, walk = std::move(walk), stop] {
                outcome = walk(stop.get_token());
                ready = true;
            });
        });
    }
    ~WorkerLauncher() {
        // A test that leaves early may still have a walk at work, and destroying a joinable thread
        // would end the process.
        if (thread.joinable()) thread.join();
    }
    // Until the run has ended: `tick`, then the outcome of a finished walk goes back to the run.
    void drive(IndexRun& run, const std::function<void()>& tick) {
        while (run.running()) {
            tick();
            if (thread.joinable() && ready) {
                thread.join();
                // Taken out of the member before the call, because the call may launch the next
                // walk, and that stores a new callback in `done` while the old one is still
                // running.
                auto d = std::move(done);
                d(std::move(outcome));  // may launch the next walk
                continue;
            }
            // A short pause between ticks, so that waiting does not keep a processor busy.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
};

// One run over a good database and one whose second folder is missing. The bad one gets its error
// status and keeps its files, count and duration, yet both are moved on to their next start.
TEST(IndexRun, SecondDatabaseWithMissingFolderKeepsItsFilesAndBothGetNewStarts) {
    Fixture fx;
    const int a = fx.addDatabase("Docs", fx.tree("docs", 3, 4));
    // The first folder exists, so the error must come from the second line alone; one missing
    // folder is enough to fail the database.
    const int b = fx.addDatabase("Gone", fx.home / "docs\n" + fx.home / "no-such-folder");
    writeFile(fx.file(b, ".dbt"), "old items\n");
    writeFile(fx.file(b, ".prt"), "old paths\n");
    fx.entry(b).Items = "5";
    fx.entry(b).TimeIndex = "01m ";
    const int64_t now = nowLocalSeconds();
    for (int r : {a, b}) {
        fx.entry(r).Every = "1";
        fx.entry(r).TimeEvery = "1";
        // Three hours and ten minutes ago with a step of one hour: four steps on, the first start
        // after now is 50 minutes ahead, which is what the checks below expect.
        fx.entry(r).StartDate = fx.entry(r).StartTime = std::to_string(now - 3 * kHour - 10 * kMinute);
    }

    EXPECT_EQ(fx.run.press(), IndexPress::Ran);

    EXPECT_EQ(fx.entry(a).StatusCode, "08");
    EXPECT_EQ(fx.entry(a).Status, "Completed");
    EXPECT_EQ(fx.entry(a).Items, "15");  // 3 folder lines and 12 files
    // One line of the item file is a heading and not an entry, hence the minus one.
    EXPECT_EQ(static_cast<int64_t>(readLines(fx.file(a, ".dbt")).size()) - 1, std::stoll(fx.entry(a).Items));
    EXPECT_EQ(fx.entry(b).StatusCode, "06");
    EXPECT_EQ(fx.entry(b).Status, "Error: Path not Found");
    EXPECT_EQ(readFile(fx.file(b, ".dbt")), "old items\n");
    EXPECT_EQ(readFile(fx.file(b, ".prt")), "old paths\n");
    EXPECT_EQ(fx.entry(b).Items, "5");
    EXPECT_EQ(fx.entry(b).TimeIndex, "01m ");
    for (int r : {a, b}) {
        SCOPED_TRACE(r);
        int64_t start = std::stoll(fx.entry(r).StartDate);
        EXPECT_EQ(fx.entry(r).StartTime, fx.entry(r).StartDate);
        // Five seconds either way leave room for rounding and for the time the run takes.
        EXPECT_GE(start, now + 50 * kMinute - 5);
        EXPECT_LE(start, now + 50 * kMinute + 5);
    }
    ASSERT_EQ(fx.run.visited().size(), 2u);
    EXPECT_EQ(fx.run.visited()[1].outcome, DatabaseOutcome::PathNotFound);
    fx.expectIdle();
    // The catalogue on disk holds the outcome.
    TolvikState reread(fx.home.path());
    // A fresh state has nothing in memory, so whatever it shows was read from disk.
    ReadDataBases(reread);
    ASSERT_EQ(reread.indexList.size(), 2u);
    EXPECT_EQ(reread.indexList[0].entry.Items, fx.entry(a).Items);
    EXPECT_EQ(reread.indexList[1].entry.StartDate, fx.entry(b).StartDate);
}

TEST(IndexRun, RecordsCountsSizeTimeAndLastUpdate) {
    Fixture fx;
    const int a = fx.addDatabase("Small", fx.tree("small", 1, 2));
    const int64_t before = nowLocalSeconds();
    ASSERT_EQ(fx.run.press(), IndexPress::Ran);
    const DatabaseEntry& e = fx.entry(a);
    EXPECT_EQ(e.Items, "3");
    EXPECT_EQ(e.ItemsShown, "3");
    // A walk under a second shows the half-second text.
    EXPECT_EQ(e.TimeIndex, "0" + NumberSeparators::system().decimal + "5s");
    struct stat p, d;
    ASSERT_EQ(::stat(fx.file(a, ".prt").c_str(), &p), 0);
    ASSERT_EQ(::stat(fx.file(a, ".dbt").c_str(), &d), 0);
    // The recorded size is that of the path file and the item file together.
    EXPECT_EQ(e.SizeBytes, std::to_string(p.st_size + d.st_size));
    EXPECT_EQ(e.SizeShown, FormatSize(p.st_size + d.st_size));
    // The clock is read before and after the run, as the exact second of the update cannot be
    // known.
    int64_t last = std::stoll(e.LastUpdate);
    EXPECT_GE(last, before);
    EXPECT_LE(last, nowLocalSeconds());
    EXPECT_EQ(e.LastUpdateShown, formatLocalSecondsShown(last));
}

// Started by hand or by the schedule: a stopped database is recorded "Completed" either way.
TEST(IndexRun, StopDuringTheFirstOfTwoRecordsWhatWasCounted) {
    for (const bool scheduled : {false, true}) {
        SCOPED_TRACE(scheduled ? "scheduled" : "by hand");
        Fixture fx;
        // 40 folders and 20,000 files, enough entries for the stop to arrive while the walk is
        // still working.
        const int a = fx.addDatabase("Big", fx.tree("big", 40, 500));
        const int b = fx.addDatabase("Next", fx.tree("next", 1, 1));
        for (int r : {a, b}) {
            fx.entry(r).ScheduledShown = scheduled ? "Yes" : "No";
            fx.entry(r).ScheduledCode = scheduled ? "1" : "0";
            fx.entry(r).StartDate = fx.entry(r).StartTime = std::to_string(nowLocalSeconds() - kHour);
        }
        WorkerLauncher worker(fx.run);
        bool stopped = false;
        IndexPress stopPress{};
        // With a launcher the start returns as soon as the first walk is under way; the rest of
        // the run takes place in drive.
        EXPECT_EQ(scheduled ? fx.run.scheduledTick(nowLocalSeconds()) : fx.run.press(), IndexPress::Ran);
        worker.drive(fx.run, [&] {
            fx.run.TimerIndexTimer();
            // Waits for five entries so that there is something to record, and presses once only:
            // the flag keeps later ticks from pressing again.
            if (!stopped && fx.run.progress().items() >= 5) {  // read while the worker writes it
                stopped = true;
                EXPECT_TRUE(exists(fx.state.semaphorePath()));
                EXPECT_EQ(fx.state.vScheduled, scheduled);
                // The same press that starts a run asks a working one to stop. It only sends the
                // request; the run ends later, when drive hands back the outcome of the walk.
                stopPress = fx.run.press();  // the Stop Index press while the walk works
                EXPECT_TRUE(fx.run.running()) << "the run ends when the walk has looked at the stop";
            }
        });

        // Without this a walk that finished before the press would go unnoticed, and the checks
        // below would not be about a stop.
        ASSERT_TRUE(stopped);
        EXPECT_EQ(stopPress, IndexPress::Stopped);
        EXPECT_EQ(fx.entry(a).StatusCode, "08");
        EXPECT_EQ(fx.entry(a).Status, "Completed");
        int64_t items = std::stoll(fx.entry(a).Items);
        EXPECT_GE(items, 5);
        EXPECT_LT(items, 40 + 40 * 500);
        // The partial count and the partial file have to agree, again less the heading line.
        EXPECT_EQ(static_cast<int64_t>(readLines(fx.file(a, ".dbt")).size()) - 1, items);
        // A stop ends the whole run and not just the current database, so the second one is never
        // visited.
        ASSERT_EQ(fx.run.visited().size(), 1u);
        EXPECT_TRUE(fx.run.visited()[0].stopped);
        // The second database is not touched.
        EXPECT_EQ(fx.entry(b).StatusCode, "01");
        EXPECT_EQ(fx.entry(b).TimeIndex, "-");
        EXPECT_FALSE(exists(fx.file(b, ".dbt")));
        fx.expectIdle();
        EXPECT_EQ(fx.run.indicatorLit(), false);
        EXPECT_EQ(fx.run.panels().indexed, " Indexed: ");
    }
}

TEST(IndexRun, TimerAlternatesStatusAndRefreshesPanels) {
    Fixture fx;
    const int a = fx.addDatabase("One", fx.tree("one", 20, 200));
    WorkerLauncher worker(fx.run);
    std::vector<std::string> codes;
    std::string fileShown;
    bool finishedTold = false;
    fx.run.setFinishedHandler([&] { finishedTold = true; });
    fx.run.press();
    worker.drive(fx.run, [&] {
        // Forced to false before each round, so that the first timer call is always the half that
        // updates the status and the second the half that lights the indicator.
        fx.state.TikTakIndex = false;
        fx.run.TimerIndexTimer();
        codes.push_back(fx.entry(a).StatusCode);
        EXPECT_TRUE(fx.state.TikTakIndex);
        fx.run.TimerIndexTimer();  // the other half only lights the indicator
        EXPECT_TRUE(fx.run.indicatorLit());
        // Read only once the counter has moved, because before that there may be no current item
        // to show.
        if (fx.state.vContIndex > 0) fileShown = fx.run.panels().file;
    });
    // While the walk works the row shows "Working ..."; the panels show the walk's snapshot.
    ASSERT_GE(codes.size(), 1u);
    EXPECT_EQ(codes.front(), "09");
    // rfind with position 0 matches at the very start only, so this tests that the panel text
    // begins with the folder's path.
    EXPECT_EQ(fileShown.rfind(" Item: " + fx.home.path(), 0), 0u) << fileShown;
    EXPECT_EQ(fx.entry(a).StatusCode, "08");
    EXPECT_TRUE(finishedTold);
}

// Each case takes a fresh fixture and puts one obstacle in the way; `want` both selects the
// obstacle and is the answer expected from press.
TEST(IndexRun, PressesThatDoNotStart) {
    struct Case {
        const char* what;
        IndexPress want;
    } cases[] = {
        {"nothing ticked", IndexPress::NothingTicked},
        {"search active", IndexPress::StopSearchNotice},
        {"semaphore of another run", IndexPress::StopIndexNotice},
        {"databases folder gone", IndexPress::DatabaseFolderMissing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture fx;
        fx.addDatabase("One", fx.tree("one", 1, 1), std::string(c.what) != "nothing ticked");
        if (c.want == IndexPress::StopSearchNotice) fx.state.vHiloSearchStart = true;
        // Declared outside the if, so that the semaphore is still held when press is called.
        IndexSemaphore other;  // held by a live run elsewhere (one nobody holds is stale)
        std::string why;
        if (c.want == IndexPress::StopIndexNotice) other.acquire(fx.state.semaphorePath(), why);
        // Changed after the database was added: the row is there and ticked, but the folder for
        // its files does not exist.
        if (c.want == IndexPress::DatabaseFolderMissing) fx.state.vPathDB = fx.home / "elsewhere/";
        EXPECT_EQ(fx.run.press(), c.want);
        EXPECT_FALSE(fx.state.vHiloIndexStart);
        EXPECT_EQ(fx.entry(0).StatusCode, "01");
        // A refused press leaves no semaphore file of its own, and does not remove the one another
        // run holds.
        EXPECT_EQ(exists(fx.state.semaphorePath()), c.want == IndexPress::StopIndexNotice);
    }
}

// The chosen rows take the place of the ticks for the run, and the ticks themselves stay as the
// user set them.
TEST(IndexRun, ChosenRowsReplaceTheTicksOfAHandStart) {
    Fixture fx;
    const int a = fx.addDatabase("A", fx.tree("a", 1, 1), true);
    const int b = fx.addDatabase("B", fx.tree("b", 1, 1), false);
    fx.run.chooseRows({b});
    EXPECT_EQ(fx.run.press(), IndexPress::Ran);
    EXPECT_EQ(fx.entry(a).StatusCode, "01");
    EXPECT_EQ(fx.entry(b).StatusCode, "08");
    EXPECT_TRUE(fx.state.indexList[a].ticked);
    EXPECT_FALSE(fx.state.indexList[b].ticked);
}

TEST(IndexRun, ExcludedFoldersAreSkippedWithOrWithoutTheirTrailingSlash) {
    Fixture fx;
    std::string root = fx.tree("ex", 3, 1);
    const int a = fx.addDatabase("Ex", root, true, root + "/d0\n" + root + "/d1/");
    ASSERT_EQ(fx.run.press(), IndexPress::Ran);
    std::string items = readFile(fx.file(a, ".dbt"));
    // The separators on both sides make this match a whole name field, not a part of a longer name
    // or path.
    EXPECT_EQ(items.find("[///]d0[///]"), std::string::npos);
    EXPECT_EQ(items.find("[///]d1[///]"), std::string::npos);
    EXPECT_NE(items.find("[///]d2[///]"), std::string::npos);
}

// Four rows: one due, one scheduled for later, one past its start but not scheduled, and one with
// unreadable schedule values. The ticks are set the opposite way, so a run that went by them would
// visit the wrong rows.
TEST(ScheduledRun, VisitsDueRowsRegardlessOfTicksAndOnlyOnce) {
    Fixture fx;
    const int64_t now = nowLocalSeconds();
    const int due = fx.addDatabase("Due", fx.tree("due", 1, 1), false);
    const int later = fx.addDatabase("Later", fx.tree("later", 1, 1), true);
    const int plain = fx.addDatabase("Plain", fx.tree("plain", 1, 1), true);
    const int damaged = fx.addDatabase("Damaged", fx.tree("damaged", 1, 1), false);
    for (int r : {due, later, damaged}) {
        fx.entry(r).ScheduledShown = "Yes";
        fx.entry(r).ScheduledCode = "1";
    }
    fx.entry(due).StartDate = fx.entry(due).StartTime = std::to_string(now - 10);
    fx.entry(due).Every = "1";
    fx.entry(due).TimeEvery = "0";
    fx.entry(later).StartDate = fx.entry(later).StartTime = std::to_string(now + 3600);
    fx.entry(plain).StartDate = fx.entry(plain).StartTime = std::to_string(now - 3600);
    // Values a hand-edited catalogue may hold: run once, then get a sound start.
    fx.entry(damaged).StartDate = "yesterday";
    fx.entry(damaged).StartTime = "";
    fx.entry(damaged).Every = "";
    fx.entry(damaged).TimeEvery = "9";

    auto first = fx.run.scheduledTick(now);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, IndexPress::Ran);
    EXPECT_EQ(fx.entry(due).StatusCode, "07");
    EXPECT_EQ(fx.entry(due).Status, "Scheduled Completed");
    EXPECT_EQ(fx.entry(damaged).StatusCode, "07");
    EXPECT_EQ(fx.entry(later).StatusCode, "01");
    EXPECT_EQ(fx.entry(plain).StatusCode, "01");
    // The new start must not lie in the past, or the row would be due again at the next tick.
    EXPECT_GE(std::stoll(fx.entry(due).StartDate), now);
    EXPECT_GE(std::stoll(fx.entry(damaged).StartDate), now);
    fx.expectIdle();

    // The next tick finds nothing due: a database is not re-indexed on every tick.
    EXPECT_FALSE(fx.run.scheduledTick(nowLocalSeconds()).has_value());
    EXPECT_EQ(fx.entry(due).ScheduledRun, "False");
}

TEST(ScheduledRun, ARefusedStartLeavesNoScheduledMode) {
    Fixture fx;
    const int a = fx.addDatabase("Due", fx.tree("due", 1, 1), false);
    fx.entry(a).ScheduledShown = "Yes";
    fx.entry(a).ScheduledCode = "1";
    // Zero lies long before now, so the row is due and only the held semaphore can stop the start.
    fx.entry(a).StartDate = fx.entry(a).StartTime = "0";
    IndexSemaphore other;  // held by a live run elsewhere
    std::string why;
    ASSERT_EQ(other.acquire(fx.state.semaphorePath(), why), IndexSemaphore::Outcome::Held);
    auto p = fx.run.scheduledTick(nowLocalSeconds());
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(*p, IndexPress::StopIndexNotice);
    // The tick must take its scheduled mode back when the start is refused, as no run follows that
    // would clear it at its end.
    EXPECT_FALSE(fx.state.vScheduled);
    EXPECT_EQ(fx.entry(a).StatusCode, "01");
}

// Write errors: the database keeps its old files and gets an error status, the run goes on with
// the next database, and no run is left marked active nor a semaphore file behind.
enum class Fault { FolderInTheWay, DiskFull, ReadOnlyFolder };

// Makes writing the first database fail in the given way, runs both databases, and checks that the
// first keeps what it had while the run still reaches the second.
void expectWriteErrorHandled(Fault fault) {
    Fixture fx;
    const int a = fx.addDatabase("Big", fx.tree("big", 20, 10));
    // An empty tree: its files stay small enough to be written even under the size limit of the
    // disk-full case.
    const int b = fx.addDatabase("Tiny", fx.tree("tiny", 0, 0));
    writeFile(fx.file(a, ".prt"), "old paths\n");
    // In the folder case a directory that is not empty takes the place of the item file, so no
    // file can be moved over it.
    if (fault != Fault::FolderInTheWay)
        writeFile(fx.file(a, ".dbt"), "old items\n");
    else
        makeDirs(fx.file(a, ".dbt") + "/inside");
    fx.entry(a).Items = "7";

    struct rlimit saved;
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // A write beyond the size limit raises SIGXFSZ, which by default ends the process. With the
    // signal ignored the write fails with an error the run can handle.
    auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    if (fault == Fault::DiskFull) {
        struct rlimit small = saved;
        // The names of the 200 files have 30 characters each and come to 6000 bytes on their own,
        // well over this limit.
        small.rlim_cur = 4096;  // the big database's item file is larger; the catalogue is not
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    if (fault == Fault::ReadOnlyFolder) ::chmod(fx.state.vPathDB.c_str(), 0555);

    IndexPress p = fx.run.press();

    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The limit, the signal and the folder's mode are put back before the first check, since a
    // failing ASSERT leaves the function and they would stay in force for the tests that follow.
    std::signal(SIGXFSZ, savedSignal);
    ::chmod(fx.state.vPathDB.c_str(), 0755);

    EXPECT_EQ(p, IndexPress::Ran);
    EXPECT_EQ(fx.entry(a).StatusCode, kStatusWriteError);
    EXPECT_EQ(fx.entry(a).Status, "Error: Cannot Write Database");
    EXPECT_EQ(fx.entry(a).Items, "7");
    // The path file is kept as well, even where only the item file could not be written: the two
    // belong together, and a new one beside an old one would not match.
    EXPECT_EQ(readFile(fx.file(a, ".prt")), "old paths\n");
    if (fault != Fault::FolderInTheWay) {
        EXPECT_EQ(readFile(fx.file(a, ".dbt")), "old items\n");
    }
    ASSERT_GE(fx.run.visited().size(), 1u);
    EXPECT_EQ(fx.run.visited()[0].outcome, DatabaseOutcome::WriteError);
    EXPECT_FALSE(fx.run.visited()[0].message.empty());
    // Nothing but the old files and the catalogue is left in the folder (no temporary files).
    for (const auto& name : {std::string(".prt"), std::string(".dbt")}) {
        // The dot at the end leaves the real files out: "name.dbt" does not match, while
        // "name.dbt." with anything after it does.
        std::string prefix = fx.entry(a).RealName + name + ".";
        for (const auto& de : std::filesystem::directory_iterator(fx.state.vPathDB))
            EXPECT_NE(de.path().filename().string().rfind(prefix, 0), 0u) << de.path();
    }
    // A read-only folder stops both databases; the other two faults hit the first one only.
    if (fault == Fault::ReadOnlyFolder) {
        EXPECT_EQ(fx.entry(b).StatusCode, kStatusWriteError);
        EXPECT_FALSE(fx.run.problems().empty());  // neither semaphore nor catalogue could be written
    } else {
        EXPECT_EQ(fx.entry(b).StatusCode, "08");
    }
    fx.expectIdle();
}

TEST(IndexRunWriteError, AFolderInTheWayOfTheItemFile) { expectWriteErrorHandled(Fault::FolderInTheWay); }

TEST(IndexRunWriteError, DiskFullWhileWritingTheItemFile) { expectWriteErrorHandled(Fault::DiskFull); }

TEST(IndexRunWriteError, ReadOnlyDatabasesFolder) {
    if (::geteuid() == 0) GTEST_SKIP() << "file modes do not stop the superuser";
    expectWriteErrorHandled(Fault::ReadOnlyFolder);
}

TEST(IndexRun, ARealNameThatIsNoPlainFileStemWritesNothing) {
    Fixture fx;
    const int a = fx.addDatabase("Odd", fx.tree("odd", 1, 1));
    // With the extension added, this name would lead out of the databases folder to the file
    // looked for below. The row ends with the write error status, and the run itself still counts
    // as having run.
    fx.entry(a).RealName = "../escape";
    EXPECT_EQ(fx.run.press(), IndexPress::Ran);
    EXPECT_EQ(fx.entry(a).StatusCode, kStatusWriteError);
    EXPECT_FALSE(exists(fx.home / "escape.dbt"));
    fx.expectIdle();
}

}  // namespace
}  // namespace tolvik
