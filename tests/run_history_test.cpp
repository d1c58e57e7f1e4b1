/*
 * Checks which changes an index run records in a database's history file, and when it records
 * none. Fixture sets up a program folder with one database over a temporary tree; the main test
 * indexes it, changes it, indexes again and compares the recorded lines with a slow, simple
 * comparison of the catalogue files of both runs. The second test calls writeDatabaseFiles
 * directly, to stop the walk or make it or the save fail. The last one writes records straight
 * into a history file to check its size bound and how it copes with damage.
 */
#include "history/run_history.h"

#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "core/local_time.h"
#include "core/text.h"
#include "index/index_run.h"
#include "index/walk_database.h"
#include "store/database_edit.h"
#include "support/test_support.h"

namespace tolvik {
namespace {

using test::makeDirs;
using test::TempDir;
using test::writeFile;

// The time given to entries before the first run. A file put back to it after a change differs by
// size alone; one set to kTime0 + 100 differs by time alone.
constexpr int64_t kTime0 = 1600000000;

// Sets access and modification time, of a link itself and not of its target. Call it after writing
// the file, since a write brings the time back to now.
void setTime(const std::string& path, int64_t t) {
    struct timespec ts[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), ts, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Every entry below `root` gets one modification time, so only what a case changes differs.
void settleTimes(const std::string& root) {
    ::nftw(
        root.c_str(),
        [](const char* path, const struct stat*, int, struct FTW*) {
            // nftw visits a folder before its contents here, which does no harm: setting the time
            // of an entry does not alter the time of the folder that holds it.
            struct timespec t[2] = {{kTime0, 0}, {kTime0, 0}};
            ::utimensat(AT_FDCWD, path, t, AT_SYMLINK_NOFOLLOW);
            // Any other value would end the walk early.
            return 0;
        },
        64, FTW_PHYS);
}

// What the history holds of one run.
struct Recorded {
    RunSummary summary;
    std::multiset<std::string> lines;  // change lines as the file holds them
    size_t frameBytes = 0;
};

// Reads the file back as a later reader would, and writes each parsed change as a line again with
// appendChangeLine. plainChanges uses the same function, so the two sets differ only when the
// changes do.
std::vector<Recorded> readHistory(const std::string& path) {
    HistoryFile file;
    EXPECT_TRUE(file.read(path).ok);
    std::vector<Recorded> out;
    for (size_t i = 0; i < file.records().size(); ++i) {
        const HistoryRecord& r = file.records()[i];
        Recorded rec;
        rec.summary = r.summary;
        // spans() runs parallel to records(): the start and the end, in bytes, of the same record
        // in the file.
        rec.frameBytes = file.spans()[i].second - file.spans()[i].first;
        r.forEachChange([&](const ChangeView& c) {
            std::string line;
            appendChangeLine(line, c);
            rec.lines.insert(line);
        });
        out.push_back(std::move(rec));
    }
    return out;
}

// The plain comparison of two catalogues: every entry of both in a map by (path, kind), then the
// differences, then removed and added entries with the same name, kind, size and time in different
// folders paired as moves.
struct PlainEntry {
    std::string folder, name;
    char kind;
    int64_t size, time;
};

// Parses the item and path files by plain string splitting, without the program's own reader, so
// that an error there cannot hide itself in the comparison.
std::map<std::pair<std::string, char>, PlainEntry> plainCatalogue(const std::string& items,
                                                                  const std::string& paths) {
    // A path line's position is the folder number that items refer to; the folder is the text
    // after its first separator.
    std::vector<std::string> folders;
    for (const std::string& line : test::splitLines(paths))
        folders.push_back(line.substr(line.find(kFieldSeparator) + kSepLen));
    std::map<std::pair<std::string, char>, PlainEntry> out;
    std::vector<std::string> lines = test::splitLines(items);
    // Starts at 1 because the first line of the item file is no entry.
    for (size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string> f;
        std::string rest = lines[i];
        // Takes the text before each separator; what is left after the last one is the fifth
        // field. The order is folder number, name, kind, size, time.
        for (size_t sep; (sep = rest.find(kFieldSeparator)) != std::string::npos;
             rest = rest.substr(sep + kSepLen))
            f.push_back(rest.substr(0, sep));
        f.push_back(rest);
        EXPECT_EQ(f.size(), 5u) << lines[i];
        PlainEntry e{folders.at(std::stoul(f[0])), f[1], f[2][0], std::stoll(f[3]), std::stoll(f[4])};
        // With the kind in the key, a link replaced by a file of the same name becomes two keys,
        // and so a removal and an addition instead of a modification.
        out[{e.folder + e.name, e.kind}] = e;
    }
    return out;
}

std::multiset<std::string> plainChanges(const std::map<std::pair<std::string, char>, PlainEntry>& before,
                                        const std::map<std::pair<std::string, char>, PlainEntry>& after) {
    std::multiset<std::string> out;
    std::vector<PlainEntry> added, removed;
    for (const auto& [key, e] : after) {
        auto it = before.find(key);
        if (it == before.end()) {
            added.push_back(e);
        } else if (e.kind != 'f' && (it->second.size != e.size || it->second.time != e.time)) {
            // Folders do not get here: their own time moves whenever an entry in them comes or
            // goes, so "keep" would be reported for every file added to it. The line holds the new
            // size and time first, then the old ones.
            std::string line, path = e.folder + e.name;
            appendChangeLine(
                line, {Change::Modified, e.kind, e.size, e.time, it->second.size, it->second.time, path, {}});
            out.insert(line);
        }
    }
    for (const auto& [key, e] : before)
        if (!after.count(key)) removed.push_back(e);
    // Each removed entry can serve one move only. If two equal files vanish and one turns up
    // elsewhere, the result is one move and one removal.
    std::vector<bool> removedPaired(removed.size());
    for (const PlainEntry& a : added) {
        bool moved = false;
        for (size_t i = 0; i < removed.size() && !moved; ++i) {
            // Name, kind, size and time must all agree. A rename inside a folder changes the name,
            // so it stays a removal and an addition.
            const PlainEntry& r = removed[i];
            if (removedPaired[i] || r.name != a.name || r.kind != a.kind || r.size != a.size ||
                r.time != a.time || r.folder == a.folder)
                continue;
            removedPaired[i] = moved = true;
            std::string line, path = a.folder + a.name, oldPath = r.folder + r.name;
            appendChangeLine(line, {Change::Moved, a.kind, a.size, a.time, 0, 0, path, oldPath});
            out.insert(line);
        }
        if (moved) continue;
        std::string line, path = a.folder + a.name;
        appendChangeLine(line, {Change::Added, a.kind, a.size, a.time, 0, 0, path, {}});
        out.insert(line);
    }
    // What no added entry has claimed was really removed.
    for (size_t i = 0; i < removed.size(); ++i) {
        if (removedPaired[i]) continue;
        const PlainEntry& r = removed[i];
        std::string line, path = r.folder + r.name;
        appendChangeLine(line, {Change::Removed, r.kind, r.size, r.time, 0, 0, path, {}});
        out.insert(line);
    }
    return out;
}

// A program folder with one database over `tree`, indexed by the index run with each walk on a worker
// thread (as the window runs it).
struct Fixture {
    // Declared in the order of need: state reads home's path and run works on state. Destruction
    // goes the other way, so the folders outlive both.
    TempDir home, treeDir;
    std::string tree = treeDir.path() + "t";
    TolvikState state{home.path()};
    IndexRun run{state};
    // Set by newDatabase in the constructor; stem() uses it as an index, so it is not valid before
    // that.
    int row = -1;

    Fixture() {
        makeDirs(tree);
        DatabaseForm f = newDatabaseForm(nowLocalSeconds());
        f.title = "Disk";
        f.includeText = tree;
        EXPECT_TRUE(newDatabase(state, f, {}, nowLocalSeconds(), true, row).ok);
        run.setLauncher([](std::function<WalkOutcome(std::stop_token)> walk, std::stop_source stop,
                           std::function<void(WalkOutcome)> done) {
            // The join makes the launcher wait, and done is called on the caller's thread. So
            // press() comes back with the run finished, which index() relies on when it checks the
            // outcome at once.
            WalkOutcome outcome;
            std::thread worker([&] { outcome = walk(stop.get_token()); });
            worker.join();
            done(std::move(outcome));
        });
    }
    std::string stem() const { return state.indexList[static_cast<size_t>(row)].entry.RealName; }
    std::string file(const char* ext) const { return state.vPathDB + stem() + ext; }
    // Does one complete run. A failed ASSERT leaves only this function and the test goes on, so
    // callers check the number of records afterwards.
    void index() {
        ASSERT_EQ(run.press(), IndexPress::Ran);
        ASSERT_FALSE(run.running());
        ASSERT_EQ(run.visited().size(), 1u);
        ASSERT_EQ(run.visited()[0].outcome, DatabaseOutcome::Completed) << run.visited()[0].message;
    }
    std::vector<Recorded> history() const { return readHistory(file(".dbh")); }
};

// One way a tree changes between two runs, and what the record of the second run must say of it:
// (change mark, path below the tree).
struct ChangeCase {
    // The cases share one tree and one pair of runs, so each needs names of its own. `before` is
    // applied ahead of the first run and may be empty; `change` is called unchecked and must be
    // set.
    const char* what;
    std::function<void(const std::string&t)> before, change;
    std::vector<std::pair<char, std::string>> expected;
};

TEST(RunHistory, RecordsOfARunEqualThePlainComparisonOfItsTwoWalks) {
    const std::string nonUtf8 = "bytes-\xff\xfe-not-utf8";
    const std::vector<ChangeCase> cases = {
        {"file added",
         {},
         [](auto& t) { writeFile(t + "/keep/added.txt", "new"); },
         {{'+', "keep/added.txt"}}},
        {"file removed",
         [](auto& t) { writeFile(t + "/keep/removed.txt", "r"); },
         [](auto& t) { ::unlink((t + "/keep/removed.txt").c_str()); },
         {{'-', "keep/removed.txt"}}},
        {"file grown",
         [](auto& t) { writeFile(t + "/keep/grown.txt", "1"); },
         [](auto& t) {
             writeFile(t + "/keep/grown.txt", "12345");
             // Puts the time back after the write, so that only the growth from 1 to 5 bytes marks
             // the file as modified.
             setTime(t + "/keep/grown.txt", kTime0);
         },
         {{'~', "keep/grown.txt"}}},
        {"file touched",
         [](auto& t) { writeFile(t + "/keep/touched.txt", "1"); },
         [](auto& t) { setTime(t + "/keep/touched.txt", kTime0 + 100); },
         {{'~', "keep/touched.txt"}}},
        {"renamed inside its folder",
         [](auto& t) { writeFile(t + "/keep/old-name", "n"); },
         [](auto& t) { ::rename((t + "/keep/old-name").c_str(), (t + "/keep/new-name").c_str()); },
         {{'-', "keep/old-name"}, {'+', "keep/new-name"}}},
        {"moved to another folder",
         [](auto& t) { writeFile(t + "/src/moving.bin", "moving"); },
         [](auto& t) { ::rename((t + "/src/moving.bin").c_str(), (t + "/dst/moving.bin").c_str()); },
         {{'>', "dst/moving.bin"}}},
        {"folder added with its contents",
         {},
         [](auto& t) {
             makeDirs(t + "/newdir/deeper");
             writeFile(t + "/newdir/n1", "1");
             writeFile(t + "/newdir/deeper/n2", "22");
         },
         {{'+', "newdir"}, {'+', "newdir/deeper"}, {'+', "newdir/n1"}, {'+', "newdir/deeper/n2"}}},
        {"folder removed with its contents",
         [](auto& t) {
             makeDirs(t + "/gone/sub");
             writeFile(t + "/gone/g1", "1");
             writeFile(t + "/gone/sub/g2", "2");
         },
         [](auto& t) { std::filesystem::remove_all(t + "/gone"); },
         {{'-', "gone"}, {'-', "gone/sub"}, {'-', "gone/g1"}, {'-', "gone/sub/g2"}}},
        {"link replaced by a file",
         [](auto& t) { ASSERT_EQ(::symlink("nowhere", (t + "/keep/link").c_str()), 0); },
         [](auto& t) {
             ::unlink((t + "/keep/link").c_str());
             writeFile(t + "/keep/link", "now a file");
         },
         {{'-', "keep/link"}, {'+', "keep/link"}}},
        {"name with a TAB",
         {},
         [](auto& t) { writeFile(t + "/keep/tab\there", "t"); },
         {{'+', "keep/tab\there"}}},
        {"name with an LF (stored without it)",
         [](auto& t) { writeFile(t + "/keep/line\nbreak", "l"); },
         [](auto& t) { writeFile(t + "/keep/line\nbreak", "longer"); },
         {{'~', "keep/linebreak"}}},
        {"name that is not UTF-8",
         [nonUtf8](auto& t) { writeFile(t + "/src/" + nonUtf8, "b"); },
         [nonUtf8](auto& t) { ::unlink((t + "/src/" + nonUtf8).c_str()); },
         {{'-', "src/" + nonUtf8}}},
    };

    Fixture fx;
    const std::string& t = fx.tree;
    // Bulk that stays: folders of many files, so a changed folder is matched by its names, not its order.
    for (const char* d : {"keep", "src", "dst"}) {
        makeDirs(t + "/" + d);
        for (int i = 0; i < 300; ++i) writeFile(t + "/" + d + "/file" + std::to_string(i), std::to_string(i));
    }
    for (const ChangeCase& c : cases)
        if (c.before) c.before(t);
    // After all `before` steps and ahead of the first run: the catalogue must hold kTime0, or the
    // grown file would differ in time as well as in size.
    settleTimes(t);
    fx.index();
    // Copied now, because the second run puts new files in the place of these.
    const std::string itemsBefore = test::readFile(fx.file(".dbt")),
                      pathsBefore = test::readFile(fx.file(".prt"));
    {
        std::vector<Recorded> h = fx.history();
        ASSERT_EQ(h.size(), 1u);
        EXPECT_TRUE(h[0].summary.first);
        EXPECT_EQ(h[0].summary.entries, fx.state.vContIndex);
        EXPECT_TRUE(h[0].lines.empty()) << "a first index lists no entries";
    }

    // All changes are made before a single run, so one record has to tell them apart.
    for (const ChangeCase& c : cases) c.change(t);
    fx.index();
    std::vector<Recorded> h = fx.history();
    ASSERT_EQ(h.size(), 2u);
    const Recorded& second = h[1];
    EXPECT_EQ(second.summary.number, 2);
    // First check: the record equals the plain comparison of the stored files. Multisets, so the
    // order of the lines does not count but a line written twice does.
    EXPECT_EQ(second.lines,
              plainChanges(plainCatalogue(itemsBefore, pathsBefore),
                           plainCatalogue(test::readFile(fx.file(".dbt")), test::readFile(fx.file(".prt")))));

    // Second check, against the lists written by hand in the cases, which depend on neither the
    // catalogue files nor plainChanges.
    std::set<std::pair<char, std::string>> recorded, expected;
    for (const std::string& line : second.lines) {
        ChangeView c;
        // The line ends in an LF that the parser is not given. The parsed paths may point into the
        // line, so they are copied into the set.
        ASSERT_TRUE(parseChangeLine(std::string_view(line).substr(0, line.size() - 1), c)) << line;
        ASSERT_EQ(c.path.substr(0, t.size() + 1), t + "/");
        recorded.emplace(static_cast<char>(c.change), std::string(c.path.substr(t.size() + 1)));
        if (c.change == Change::Moved) {
            EXPECT_EQ(c.oldPath, t + "/src/moving.bin");
        }
    }
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : c.expected) {
            EXPECT_TRUE(recorded.count(e)) << e.first << " " << e.second;
            expected.insert(e);
        }
    }
    // The loop above names the case whose change is missing; this equality also finds changes that
    // no case expects.
    EXPECT_EQ(recorded, expected) << "changes recorded that no case made";
    const RunSummary& s = second.summary;
    // Added: added.txt, new-name, the four entries of newdir, the file in place of the link and
    // the TAB name. Removed: removed.txt, old-name, the four of gone, the link and the non-UTF-8
    // name.
    EXPECT_EQ(s.added, 8);
    EXPECT_EQ(s.removed, 8);
    EXPECT_EQ(s.modified, 3);
    EXPECT_EQ(s.moved, 1);
    // Folders and the moved file count for nothing. A modified file counts by its difference: 1 to
    // 5 bytes gives 4, 1 to 6 gives 5. The total gained is 27, the total lost 12.
    EXPECT_EQ(s.bytesGained, 3 + 1 + 1 + 2 + 10 + 1 + 4 + 5);  // added files, grown file, longer LF name
    EXPECT_EQ(s.bytesLost, 1 + 1 + 1 + 1 + 7 + 1);             // removed files and the link ("nowhere")

    // An unchanged re-index adds one short record.
    fx.index();
    h = fx.history();
    ASSERT_EQ(h.size(), 3u);
    EXPECT_FALSE(h[2].summary.changed());
    // The size must not depend on the tree, which holds over 900 files here.
    EXPECT_LE(h[2].frameBytes, 200u);
}

// Runs that leave the database's files as they were, or that are no catalogue of the disk, record nothing.
TEST(RunHistory, AStoppedRunALostDiskAndAFailedSaveRecordNothing) {
    // Fails the listing of `folder`; with `stop`, asks for the stop at the walk's 101st look at it.
    class FailingListing : public WalkProbe {
      public:
        std::string folder;
        std::stop_source* stop = nullptr;
        int asked = 0;
        // An error number stands for a listing that failed with it; 0 lets the real listing count.
        // The comparison is exact, so `folder` needs its closing slash.
        int listed(const std::string& f) override { return f == folder ? EIO : 0; }
        // Counting looks instead of waiting for a time makes the stop fall at the same point in
        // each run. Asking again after the 101st look has no effect.
        void lookingAtStop() override {
            if (stop && ++asked > 100) stop->request_stop();
        }
    };
    struct Case {
        const char* what;
        bool stop, keepOldFiles, diskLeaves, folderInTheWay;
    } cases[] = {
        {"stopped, the walked part replacing the files", true, false, false, false},
        {"stopped, the old files kept", true, true, false, false},
        {"the disk left during the walk", false, false, true, false},
        {"the new files could not be put in place", false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tree, db;
        for (int d = 0; d < 4; ++d) {
            makeDirs(tree / ("d" + std::to_string(d)));
            for (int f = 0; f < 50; ++f)
                writeFile(tree / ("d" + std::to_string(d) + "/f" + std::to_string(f)), "x");
        }
        // Both saves below get the same options, so a missing second record cannot come from the
        // history being switched off.
        const HistoryOptions record{true, kDefaultHistoryBytes};
        TolvikState s(db.path(), false);
        s.vHiloIndexStart = true;
        ASSERT_TRUE(writeDatabaseFiles(s, s, db.path(), "db", {tree.path()}, false, nullptr, {}, nullptr,
                                       nullptr, record));
        // The baseline: one record from a run that completed. Each case must leave it at that.
        ASSERT_EQ(readHistory(db / "db.dbh").size(), 1u);
        // Gives the second walk a real difference to find, so there would be something to record.
        writeFile(tree / "d0/added", "changed since");

        WalkOptions options;
        // New for each case, since a stop once requested cannot be taken back.
        std::stop_source stop;
        options.stop = stop.get_token();
        FailingListing probe;
        if (c.diskLeaves) probe.folder = tree / "d2/";
        if (c.stop) probe.stop = &stop;
        options.probe = &probe;
        if (c.folderInTheWay) {
            ::unlink((db / "db.prt").c_str());
            // A file cannot be renamed over a folder, so putting the new path file in place fails
            // although the walk itself went well.
            makeDirs(db / "db.prt");
        }
        TolvikState again(db.path(), false);
        again.vHiloIndexStart = true;
        bool kept = false, diskLeft = false;
        writeDatabaseFiles(again, again, db.path(), "db", {tree.path()}, c.keepOldFiles, &kept, options,
                           &diskLeft, nullptr, record);
        // Must be set for the failed listing alone: a stop or a failed save is not a lost disk.
        EXPECT_EQ(diskLeft, c.diskLeaves);
        EXPECT_EQ(readHistory(db / "db.dbh").size(), 1u) << "a record was added";
        // The count of temporaries found and removed; 0 means that the run cleaned up after
        // itself, also when it failed.
        EXPECT_EQ(removeStaleTemporaries(db.path(), "db"), 0);
    }
}

// The file's own rules, on records written straight into it.
TEST(HistoryFile, BoundDropsWholeRecordsAndDamageCostsOnlyTheDamagedRecord) {
    TempDir dir;
    const std::string path = dir / "db.dbh";
    // Leaves the record's number unset: appendHistoryRecord gives it, which the checks of the
    // numbers below depend on.
    auto append = [&](int64_t maxBytes, const std::string& lines) {
        RunSummary r;
        r.time = 1000;
        r.added = 1;
        ASSERT_TRUE(appendHistoryRecord(path, r, lines, maxBytes).ok);
    };
    auto numbers = [&] {
        HistoryFile f;
        EXPECT_TRUE(f.read(path).ok);
        std::vector<int64_t> out;
        for (const auto& r : f.records()) out.push_back(r.summary.number);
        return out;
    };
    const std::string line = "+\ta\t1\t2\t/disk/" + std::string(60, 'x') + "\n";  // ~75 bytes

    // The bound: records of ~140 bytes in 1000 bytes; the oldest go whole, the file stays within it.
    for (int i = 0; i < 20; ++i) append(1000, line);
    // About seven records of 140 bytes fit into 1000. The numbers must run without a gap up to 20,
    // which shows that only the oldest were dropped and that dropping does not restart the
    // numbering.
    std::vector<int64_t> kept = numbers();
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.back(), 20);
    for (size_t i = 1; i < kept.size(); ++i) EXPECT_EQ(kept[i], kept[i - 1] + 1);
    EXPECT_LE(test::readFile(path).size(), 1000u);
    EXPECT_GE(kept.size(), 5u) << "more was dropped than the bound asks";
    // A record larger than the bound by itself keeps its counts only.
    std::string many;
    // Twenty lines of 75 bytes make 1500, more than the whole bound, so no dropping of older
    // records could make room.
    for (int i = 0; i < 20; ++i) many += line;
    append(1000, many);
    {
        HistoryFile f;
        ASSERT_TRUE(f.read(path).ok);
        EXPECT_FALSE(f.records().back().summary.listed);
        EXPECT_TRUE(f.records().back().changes.empty());
    }

    // Cut in the middle of the last record, then damaged inside an earlier one.
    ::unlink(path.c_str());
    // With the file gone the numbering starts again at 1. The default bound is used so that
    // nothing is dropped in this part.
    for (int i = 0; i < 4; ++i) append(kDefaultHistoryBytes, line);
    std::string text = test::readFile(path);
    RunSummary last;
    ASSERT_TRUE(readLastRun(path, last));
    EXPECT_EQ(last.number, 4);
    // Takes the last 30 bytes away, so record 4 has no proper end, as after a write that was cut
    // short.
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(text.size() - 30)), 0);
    EXPECT_EQ(numbers(), (std::vector<int64_t>{1, 2, 3}));
    // It must report failure, not fall back to record 3 as if that were the last run.
    EXPECT_FALSE(readLastRun(path, last)) << "a cut summary line read as the last run";
    append(kDefaultHistoryBytes, line);  // the next run still appends, numbered after the good records
    // The cut record does not count, so its number 4 is given again.
    EXPECT_EQ(numbers(), (std::vector<int64_t>{1, 2, 3, 4}));
    text = test::readFile(path);
    // The search starts at byte 1 to pass the first record's mark and find the second's. Eight
    // bytes past the start of "/disk/" is the third x, which becomes a y: the lengths stay right
    // and only the content is wrong.
    text[text.find("/disk/", text.find("@R1 ", 1)) + 8] ^= 1;  // inside the second record
    writeFile(path, text);
    // Reading picks up again at record 3, so the damage costs record 2 alone.
    EXPECT_EQ(numbers(), (std::vector<int64_t>{1, 3, 4}));
    append(kDefaultHistoryBytes, line);
    HistoryFile f;
    ASSERT_TRUE(f.read(path).ok);
    EXPECT_TRUE(f.clean()) << "the rewrite leaves out the damaged record";
    // The new record is numbered after the highest one left, so the gap at 2 remains.
    EXPECT_EQ(numbers(), (std::vector<int64_t>{1, 3, 4, 5}));
}

}  // namespace
}  // namespace tolvik
