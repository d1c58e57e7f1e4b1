/*
 * Indexes small temporary trees and checks what the kept fingerprints are then good for: judging
 * files at verification, sparing reads on the next index run, and finding copies by content. Most
 * tests go through indexOnce, which writes a database into a temporary folder, and then through
 * verify, which reads it back and collects the files that no longer match. The runs of a test
 * share nothing but the files in that folder, so the order of the calls is the test: index, change
 * the tree, then verify or index again. Two tests go lower and call the reader of a single file
 * directly.
 */
#include "index/fingerprints.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <thread>

#include "core/format.h"
#include "core/line_file.h"
#include "core/local_time.h"
#include "index/index_run.h"
#include "index/verify.h"
#include "index/walk_database.h"
#include "search/duplicates.h"
#include "store/database_edit.h"
#include "store/state.h"
#include "support/test_support.h"

namespace tolvik {
namespace {

using test::makeDirs;
using test::TempDir;
using test::writeFile;

// A fixed second in the past. A test can put it back exactly after changing a file, while an
// ordinary rewrite leaves the present time and so shows.
constexpr int64_t kTime0 = 1600000000;

// Sets both the access and the modification time, of a symbolic link itself rather than its
// target. ASSERT_EQ needs a void function and leaves just this one, so a failure here is recorded
// but the caller goes on.
void setTime(const std::string& path, int64_t t) {
    struct timespec ts[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), ts, AT_SYMLINK_NOFOLLOW), 0) << path;
}

std::string readAll(const std::string& path) {
    std::string text;
    readWholeFile(path, text);
    return text;
}

// One index run of database "db" over `tree` with fingerprints kept.
FingerprintReport indexOnce(const TempDir& db, const std::string& tree, WalkOptions options = {},
                            bool stoppedKeepsOldFiles = true, const std::string& realName = "db",
                            bool fingerprints = true) {
    // The state is made afresh for each run, so what a run knows of the one before it can come
    // only from the files in the database folder, as after a restart of the program.
    TolvikState s(db.path(), false);
    s.vHiloIndexStart = true;
    WalkRequest request;
    request.folder = db.path();
    request.realName = realName;
    request.includeFolders = {tree};
    request.stoppedKeepsOldFiles = stoppedKeepsOldFiles;
    request.walk = std::move(options);
    request.fingerprints = fingerprints;
    FingerprintReport report;
    // The expectation holds for stopped runs too: the test that asks for a stop comes through
    // here, so a stop must not count as a failed walk.
    EXPECT_TRUE(walkDatabase(s, s, request, nullptr, nullptr, &report));
    return report;
}

class Collect : public VerifySink {
  public:
    // Keyed by path, so the order of reporting does not matter to a comparison; a second report
    // for the same path would replace the first.
    void item(const VerifyItem& item) override { states[item.path] = item.state; }
    std::map<std::string, VerifyState> states;
};

// Verifies the database with the stem "db", the default of indexOnce. Without `status` a failed
// verification fails the test; a caller that expects a failure passes `status` and judges it
// itself.
VerifyCounts verify(const TempDir& db, Collect& sink, Status* status = nullptr) {
    VerifyCounts counts;
    Status st = verifyDatabase({db.path(), "db", "db"}, sink, counts);
    if (status)
        *status = st;
    else
        EXPECT_TRUE(st) << st.message;
    return counts;
}

// A tree with the kinds of entries an index run meets; every time set to kTime0.
void makeTree(const TempDir& tree) {
    makeDirs(tree / "sub");
    // Sizes run from 3000 to 3019 bytes and the fill letter from a to t, so no two of these files
    // are equal in size or content.
    for (int i = 0; i < 20; ++i)
        writeFile(tree / ("sub/same" + std::to_string(i)), std::string(3000 + i, 'a' + i));
    writeFile(tree / "flipped", std::string(3 << 20, 'x'));  // over several read blocks
    writeFile(tree / "edited", "first text");
    writeFile(tree / "removed", "here for now");
    writeFile(tree / "empty", "");
    // A second name for the inode of sub/same0. It counts as a file of its own in the totals,
    // which makes 20 + 4 + 1 = 25 files with contents.
    ASSERT_EQ(::link((tree / "sub/same0").c_str(), (tree / "hardlink").c_str()), 0);
    ASSERT_EQ(::mkfifo((tree / "fifo").c_str(), 0644), 0);  // opening it would wait for a writer
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sockPath = tree / "socket";
    // sun_path is a short fixed array, and a long temporary folder name may not fit with its
    // ending zero. The tree then has no socket, which changes no expected count since sockets are
    // not counted.
    if (sockPath.size() < sizeof addr.sun_path) {
        std::memcpy(addr.sun_path, sockPath.c_str(), sockPath.size() + 1);
        ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    }
    ::close(sock);
    // Making a device node needs a privilege that an ordinary user lacks, so a failure is only
    // reported and the tests go on without the node.
    if (::mknod((tree / "device").c_str(), S_IFCHR | 0644, makedev(1, 3)) != 0)  // /dev/null's numbers
        std::cerr << "no device node in the tree (not allowed here)\n";
    ASSERT_EQ(::symlink("edited", (tree / "link").c_str()), 0);
    // Setting the time of hardlink also sets it for sub/same0, as both names share one inode.
    for (const char* p : {"flipped", "edited", "removed", "empty", "hardlink", "sub/same1"})
        setTime(tree / p, kTime0);
}

TEST(Fingerprints, VerifyJudgesEachChangeAndSpecialFilesAreNeverRead) {
    TempDir tree, db;
    makeTree(tree);
    const FingerprintReport first = indexOnce(db, tree.path());
    EXPECT_TRUE(first.taken) << first.problem;
    EXPECT_EQ(first.read, 25);  // not the FIFO, the socket, the device node or the link
    EXPECT_EQ(first.failed, 0) << "special files are not failures";
    Collect clean;
    VerifyCounts c = verify(db, clean);
    // The text after << is evaluated only when the expectation fails, so begin() is not
    // dereferenced while the map is empty.
    EXPECT_TRUE(clean.states.empty()) << clean.states.begin()->first;
    EXPECT_EQ(c.ok, 25);

    // One byte flipped with the time put back; an edit; a file gone.
    {
        const int fd = ::open((tree / "flipped").c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        // Offset 2 << 20 is 2 MiB into a file of 3 MiB, so the changed byte lies far behind the
        // start and the size stays the same.
        ASSERT_EQ(::pwrite(fd, "y", 1, 2 << 20), 1);
        ::close(fd);
        // With size and time as they were indexed, the contents alone give the change away. That
        // is what separates Corrupted from Modified: the edited file below keeps its new time and
        // has a new size.
        setTime(tree / "flipped", kTime0);
    }
    writeFile(tree / "edited", "second text, longer");
    ASSERT_EQ(::unlink((tree / "removed").c_str()), 0);
    Collect after;
    c = verify(db, after);
    const std::map<std::string, VerifyState> expected = {
        {tree / "flipped", VerifyState::Corrupted},
        {tree / "edited", VerifyState::Modified},
        {tree / "removed", VerifyState::Missing},
    };
    EXPECT_EQ(after.states, expected);
    // 25 files less the flipped, the edited and the removed one.
    EXPECT_EQ(c.ok, 22);
    EXPECT_FALSE(c.allOk());
}

TEST(Fingerprints, UnchangedReindexReadsNoFileAndAChangedOneIsReadAlone) {
    TempDir tree, db;
    makeTree(tree);
    indexOnce(db, tree.path());
    // Taken before the second run, which writes the side file again.
    const std::string side = readAll(db / "db.dbf");

    // The counter runs on through the whole process, so the tests compare differences and not its
    // value.
    int64_t before = fingerprintFilesOpened();
    FingerprintReport again = indexOnce(db, tree.path());
    EXPECT_EQ(fingerprintFilesOpened() - before, 0);
    EXPECT_EQ(again.read, 0);
    EXPECT_EQ(again.reused, 25);
    // The first 40 bytes are left out of the comparison, so they may differ from run to run;
    // everything after them must be equal byte for byte.
    EXPECT_EQ(readAll(db / "db.dbf").substr(40), side.substr(40)) << "the records are the same";

    writeFile(tree / "sub/same5", "new contents");
    writeFile(tree / "sub/added", "added");
    before = fingerprintFilesOpened();
    again = indexOnce(db, tree.path());
    // One opening for the changed file and one for the added one. The other 24 of the old 25 are
    // taken over, which gives 26 good files in the verification below.
    EXPECT_EQ(fingerprintFilesOpened() - before, 2);
    EXPECT_EQ(again.reused, 24);
    Collect sink;
    EXPECT_EQ(verify(db, sink).ok, 26);
}

TEST(Fingerprints, StoppedRunKeepsTheOldSideFile) {
    TempDir tree, db;
    makeTree(tree);
    indexOnce(db, tree.path());
    const std::string side = readAll(db / "db.dbf");
    // A new file gives the second run something to read. With an unchanged tree no file would be
    // opened, and the stop during the reading would never be asked for.
    writeFile(tree / "sub/added", "added");
    for (bool duringWalk : {true, false}) {
        SCOPED_TRACE(duringWalk ? "stopped during the walk" : "stopped during the reading");
        // Asks for the stop at the walk's sixth look at it, or at its first look once a file was read.
        struct StopAt : WalkProbe {
            std::stop_source stop;
            bool duringWalk = false;
            int asked = 0;
            // Set when the probe is made, that is anew in each round, so files opened by earlier
            // runs do not set off the stop.
            int64_t opened = fingerprintFilesOpened();
            void lookingAtStop() override {
                if (duringWalk ? ++asked > 5 : fingerprintFilesOpened() > opened) stop.request_stop();
            }
        } probe;
        probe.duringWalk = duringWalk;
        WalkOptions options;
        // The token belongs to the probe's own stop source, and the options hold a plain pointer
        // to the probe, so the probe has to outlive the run.
        options.stop = probe.stop.get_token();
        options.probe = &probe;
        indexOnce(db, tree.path(), options);
        EXPECT_EQ(readAll(db / "db.dbf"), side);
        Collect sink;
        // Still 25 and not 26: the database is the old one as well, so the added file is unknown
        // to it and old list and old fingerprints match.
        EXPECT_EQ(verify(db, sink).ok, 25);
    }
}

TEST(Fingerprints, DamagedSideFileCostsOnlyItsBlockAndTheNextRunWritesAWholeOne) {
    TempDir tree, db;
    makeDirs(tree / "many");
    // One full block and a short second one. With the line of the folder "many" there are 101
    // records in the last block.
    const int files = static_cast<int>(kFingerprintBlockRecords) + 100;
    for (int i = 0; i < files; ++i) writeFile(tree / ("many/" + std::to_string(i)), std::to_string(i));
    indexOnce(db, tree.path());
    const std::string whole = readAll(db / "db.dbf");
    ASSERT_LT(whole.size(), size_t(files) * 20) << "at most 20 bytes a file";

    struct Case {
        const char* what;
        size_t keep;  // bytes kept of the side file
        int64_t damaged;
        bool readable;
    };
    const Case cases[] = {
        {"cut in the last block", whole.size() - 9, 101, true},  // 100 files and the folder line
        {"cut in the header", 20, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the whole side file again, whatever the case before it left on
        // disk.
        ASSERT_TRUE(writeFileAtomic(db / "db.dbf", whole.substr(0, c.keep)));
        FingerprintSet set;
        const Status st = readFingerprintFile(db / "db.dbf", db / "db.dbt", set);
        EXPECT_EQ(st.ok, c.readable);
        EXPECT_EQ(set.damaged, c.damaged);
        Collect sink;
        Status vs;
        VerifyCounts counts = verify(db, sink, &vs);
        EXPECT_EQ(vs.ok, c.readable);
        if (c.readable) {  // the folder's line takes one record of the first or the last block
            // If the folder's record is in the last block, 100 files lose their fingerprints; if
            // it is in the first, 101 do. Hence a lower bound, and a sum that holds either way.
            EXPECT_EQ(counts.ok + counts.without, files);
            EXPECT_GE(counts.without, 100);
        }
        FingerprintReport next = indexOnce(db, tree.path());
        // The next run reads just the files whose fingerprints were lost, or every file when the
        // header could not be read.
        EXPECT_EQ(next.read, c.readable ? counts.without : files);
        EXPECT_EQ(readAll(db / "db.dbf").substr(40), whole.substr(40));
    }
}

// The index run on a worker thread, as the window runs it: only the databases named keep fingerprints, and
// the progress snapshot says how many bytes there were to read.
TEST(Fingerprints, IndexRunOnAWorkerKeepsThemForTheNamedDatabasesOnly) {
    // Declared before the state and the run, so the folders are removed after both are gone.
    TempDir home, tree;
    makeTree(tree);
    TolvikState state{home.path()};
    IndexRun run{state};
    std::vector<std::string> stems;
    for (const char* title : {"Kept", "Plain"}) {
        DatabaseForm f = newDatabaseForm(nowLocalSeconds());
        f.title = title;
        f.includeText = tree.path();
        int row = -1;
        ASSERT_TRUE(newDatabase(state, f, {}, nowLocalSeconds(), true, row).ok);
        // newDatabase gives back the row of the new entry, and the stem its files are named by is
        // taken from there, since the title is not the file name.
        stems.push_back(state.indexList[static_cast<size_t>(row)].entry.RealName);
    }
    run.setFingerprintNames({stems[0]});
    // The index panel's figure as the window's timer shows it once the walk has read everything.
    std::map<std::string, std::string> shown;
    run.setLauncher([&](std::function<WalkOutcome(std::stop_token)> walk, std::stop_source stop,
                        std::function<void(WalkOutcome)> done) {
        WalkOutcome outcome;
        // The join comes before the outcome is read and before the timer call, so the worker's
        // writes are visible to this thread without a lock.
        std::thread worker([&] { outcome = walk(stop.get_token()); });
        worker.join();
        // Called by hand in place of the window's timer, and before done, so the panel shows the
        // figures of the walk that has just ended.
        run.TimerIndexTimer();
        shown[run.progress().title()] = run.panels().file;
        done(std::move(outcome));
    });
    ASSERT_EQ(run.press(), IndexPress::Ran);
    ASSERT_EQ(run.visited().size(), 2u);
    for (const VisitedDatabase& v : run.visited()) {
        const bool kept = v.realName == stems[0];
        SCOPED_TRACE(v.realName);
        EXPECT_EQ(v.outcome, DatabaseOutcome::Completed);
        EXPECT_EQ(v.fingerprints.taken, kept);
        EXPECT_EQ(v.fingerprints.read, kept ? 25 : 0);
        struct stat st;
        // The side file must exist for the database named and must be absent for the other, not
        // merely empty.
        EXPECT_EQ(::stat(fingerprintPath(state.vPathDB, v.realName).c_str(), &st) == 0, kept);
    }
    // The sizes of makeTree added up: 60000 + 190 for the twenty files, 3145728 for flipped, 10
    // for edited, 12 for removed and 3000 for the hard link, which is read under its own name.
    // That is 3208940 bytes.
    const int64_t bytes = 20 * 3000 + (0 + 19) * 20 / 2 + (3 << 20) + 10 + 12 + 3000;  // the tree's files
    EXPECT_EQ(shown["Kept"],
              state.captions.get("vCap7923") + " " + FormatSize(bytes) + " / " + FormatSize(bytes));
    EXPECT_EQ(shown["Plain"].find(state.captions.get("vCap7923")), std::string::npos) << shown["Plain"];
}

// How fingerprintOneFile reads `path` in a child process running as user and group `id`.
ReadOutcome readAsUser(const std::string& path, uid_t id) {
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first: once the user is changed, the process no longer has the right to
        // change its group. The exit code 100 marks this failure apart from the read outcomes.
        if (::setresgid(id, id, id) != 0 || ::setresuid(id, id, id) != 0) ::_exit(100);
        Fingerprint fp;
        std::string buffer;
        ::_exit(static_cast<int>(fingerprintOneFile(path, fp, buffer)));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 100) << "could not become user " << id;
    return static_cast<ReadOutcome>(WEXITSTATUS(status));
}

TEST(Fingerprints, AGrowingFileAndAnUnreadableOneGetNoFingerprint) {
    TempDir tree;
    // The other user must be able to pass through the temporary folder, or the public file below
    // would be unreadable as well and the comparison would prove nothing.
    ASSERT_EQ(::chmod(tree.path().c_str(), 0755), 0);
    // Growing: another thread appends all through the read (and started before it).
    {
        const std::string path = tree / "growing";
        writeFile(path, "");
        ASSERT_EQ(::truncate(path.c_str(), 64 << 20), 0);  // sparse: quick to read, long enough to see
        std::atomic<bool> done{false}, started{false};
        std::thread writer([&] {
            const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
            while (!done) {
                if (::write(fd, "x", 1) == 1) started = true;
                std::this_thread::yield();
            }
            ::close(fd);
        });
        while (!started) std::this_thread::yield();
        Fingerprint fp;
        std::string buffer;
        const ReadOutcome r = fingerprintOneFile(path, fp, buffer);
        // Set only after the read has returned, so the appending covers all of it; the join then
        // waits for the writer to close its descriptor.
        done = true;
        writer.join();
        EXPECT_EQ(r, ReadOutcome::Changed);
    }
    // Unreadable by the user running the index: as root, that is another user (here nobody).
    writeFile(tree / "private", "mine alone");
    writeFile(tree / "public", "anyone's");
    ASSERT_EQ(::chmod((tree / "private").c_str(), 0600), 0);
    ASSERT_EQ(::chmod((tree / "public").c_str(), 0644), 0);
    // An ordinary user can neither become somebody else nor pass as root, so it takes its own read
    // permission away and the test ends there. Root reads a file whatever its mode, so it needs
    // the child process below.
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod((tree / "private").c_str(), 0), 0);
        Fingerprint fp;
        std::string buffer;
        EXPECT_EQ(fingerprintOneFile(tree / "private", fp, buffer), ReadOutcome::Unreadable);
        return;
    }
    const uid_t nobody = 65534;
    EXPECT_EQ(readAsUser(tree / "public", nobody), ReadOutcome::Read) << "the folder is open to it";
    EXPECT_EQ(readAsUser(tree / "private", nobody), ReadOutcome::Unreadable);
}

// Find Copies: by contents where the file's database and the database read keep fingerprints, by name and
// size in a database that keeps none.
TEST(Fingerprints, FindCopiesOfAFileGoesByContentWhereFingerprintsAreKept) {
    TempDir one, two, db;
    writeFile(one / "photo.jpg", "same bytes");
    writeFile(one / "other.jpg", "same bytes");
    writeFile(two / "renamed.bin", "same bytes");
    writeFile(two / "photo.jpg", "diff bytes");  // same name and size, other contents
    indexOnce(db, one.path(), {}, true, "one");
    indexOnce(db, two.path(), {}, true, "two");
    // The same tree as "two" but without fingerprints, so the two databases differ in nothing else
    // that matters here.
    indexOnce(db, two.path(), {}, true, "plain", false);

    Fingerprint fp;
    // The size of 10 bytes belongs to the question: both "same bytes" and "diff bytes" have that
    // length, so size alone cannot tell them apart.
    ASSERT_TRUE(fingerprintOfEntry(db.path(), "one", one.path(), "photo.jpg", 10, fp));
    EXPECT_FALSE(fingerprintOfEntry(db.path(), "plain", two.path(), "photo.jpg", 10, fp));
    struct Names : ResultSink {
        std::vector<std::string> found;
        void add(const FoundItem& f) override {
            found.push_back(std::string(f.realName) + ":" + std::string(f.name));
        }
    };
    struct Case {
        const char* db;
        bool byContent;
        std::vector<std::string> found;
    } cases[] = {
        {"one", true, {"one:photo.jpg", "one:other.jpg"}},
        {"two", true, {"two:renamed.bin"}},
        {"two", false, {"two:photo.jpg"}},
        {"plain", true, {"plain:photo.jpg"}},  // keeps no fingerprints: by name and size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.db) + (c.byContent ? " by content" : " by name"));
        Names sink;
        // A null fingerprint asks for the search by name and size. With one given, "two" yields
        // renamed.bin and not its own photo.jpg, whose contents differ.
        const CopyReadSummary read = findCopiesOf(db.path(), {{c.db, c.db, 0}}, "photo.jpg", 10, 0,
                                                  CopyRule{}, sink, {}, c.byContent ? &fp : nullptr);
        EXPECT_TRUE(read.problems.empty());
        // Both lists are sorted, as the order of the finds is not part of what is tested.
        std::sort(sink.found.begin(), sink.found.end());
        std::vector<std::string> expected = c.found;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(sink.found, expected);
    }
}

}  // namespace
}  // namespace tolvik
