#include "index/fingerprints.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <thread>

#include "core/line_file.h"
#include "core/local_time.h"
#include "index/index_run.h"
#include "index/verify.h"
#include "index/walk_database.h"
#include "store/database_edit.h"
#include "store/state.h"
#include "support/test_support.h"

namespace tolvik {
namespace {

using test::makeDirs;
using test::TempDir;
using test::writeFile;

constexpr int64_t kTime0 = 1600000000;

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
                            bool stoppedKeepsOldFiles = true) {
    TolvikState s(db.path(), false);
    s.vHiloIndexStart = true;
    WalkRequest request;
    request.folder = db.path();
    request.realName = "db";
    request.includeFolders = {tree};
    request.stoppedKeepsOldFiles = stoppedKeepsOldFiles;
    request.walk = std::move(options);
    request.fingerprints = true;
    FingerprintReport report;
    EXPECT_TRUE(walkDatabase(s, s, request, nullptr, nullptr, &report));
    return report;
}

class Collect : public VerifySink {
  public:
    void item(const VerifyItem& item) override { states[item.path] = item.state; }
    std::map<std::string, VerifyState> states;
};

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
    for (int i = 0; i < 20; ++i)
        writeFile(tree / ("sub/same" + std::to_string(i)), std::string(3000 + i, 'a' + i));
    writeFile(tree / "flipped", std::string(3 << 20, 'x'));  // over several read blocks
    writeFile(tree / "edited", "first text");
    writeFile(tree / "removed", "here for now");
    writeFile(tree / "empty", "");
    ASSERT_EQ(::link((tree / "sub/same0").c_str(), (tree / "hardlink").c_str()), 0);
    ASSERT_EQ(::mkfifo((tree / "fifo").c_str(), 0644), 0);  // opening it would wait for a writer
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sockPath = tree / "socket";
    if (sockPath.size() < sizeof addr.sun_path) {
        std::memcpy(addr.sun_path, sockPath.c_str(), sockPath.size() + 1);
        ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    }
    ::close(sock);
    if (::mknod((tree / "device").c_str(), S_IFCHR | 0644, makedev(1, 3)) != 0)  // /dev/null's numbers
        std::cerr << "no device node in the tree (not allowed here)\n";
    ASSERT_EQ(::symlink("edited", (tree / "link").c_str()), 0);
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
    EXPECT_TRUE(clean.states.empty()) << clean.states.begin()->first;
    EXPECT_EQ(c.ok, 25);

    // One byte flipped with the time put back; an edit; a file gone.
    {
        const int fd = ::open((tree / "flipped").c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "y", 1, 2 << 20), 1);
        ::close(fd);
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
    EXPECT_EQ(c.ok, 22);
    EXPECT_FALSE(c.allOk());
}

TEST(Fingerprints, UnchangedReindexReadsNoFileAndAChangedOneIsReadAlone) {
    TempDir tree, db;
    makeTree(tree);
    indexOnce(db, tree.path());
    const std::string side = readAll(db / "db.dbf");

    int64_t before = fingerprintFilesOpened();
    FingerprintReport again = indexOnce(db, tree.path());
    EXPECT_EQ(fingerprintFilesOpened() - before, 0);
    EXPECT_EQ(again.read, 0);
    EXPECT_EQ(again.reused, 25);
    EXPECT_EQ(readAll(db / "db.dbf").substr(40), side.substr(40)) << "the records are the same";

    writeFile(tree / "sub/same5", "new contents");
    writeFile(tree / "sub/added", "added");
    before = fingerprintFilesOpened();
    again = indexOnce(db, tree.path());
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
    writeFile(tree / "sub/added", "added");
    for (bool duringWalk : {true, false}) {
        SCOPED_TRACE(duringWalk ? "stopped during the walk" : "stopped during the reading");
        // Asks for the stop at the walk's sixth look at it, or at its first look once a file was read.
        struct StopAt : WalkProbe {
            std::stop_source stop;
            bool duringWalk = false;
            int asked = 0;
            int64_t opened = fingerprintFilesOpened();
            void lookingAtStop() override {
                if (duringWalk ? ++asked > 5 : fingerprintFilesOpened() > opened) stop.request_stop();
            }
        } probe;
        probe.duringWalk = duringWalk;
        WalkOptions options;
        options.stop = probe.stop.get_token();
        options.probe = &probe;
        indexOnce(db, tree.path(), options);
        EXPECT_EQ(readAll(db / "db.dbf"), side);
        Collect sink;
        EXPECT_EQ(verify(db, sink).ok, 25);
    }
}

TEST(Fingerprints, DamagedSideFileCostsOnlyItsBlockAndTheNextRunWritesAWholeOne) {
    TempDir tree, db;
    makeDirs(tree / "many");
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
            EXPECT_EQ(counts.ok + counts.without, files);
            EXPECT_GE(counts.without, 100);
        }
        FingerprintReport next = indexOnce(db, tree.path());
        EXPECT_EQ(next.read, c.readable ? counts.without : files);
        EXPECT_EQ(readAll(db / "db.dbf").substr(40), whole.substr(40));
    }
}

// The index run on a worker thread, as the window runs it: only the databases named keep fingerprints, and
// the progress snapshot says how many bytes there were to read.
TEST(Fingerprints, IndexRunOnAWorkerKeepsThemForTheNamedDatabasesOnly) {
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
        stems.push_back(state.indexList[static_cast<size_t>(row)].entry.RealName);
    }
    run.setFingerprintNames({stems[0]});
    run.setLauncher([](std::function<WalkOutcome(std::stop_token)> walk, std::stop_source stop,
                       std::function<void(WalkOutcome)> done) {
        WalkOutcome outcome;
        std::thread worker([&] { outcome = walk(stop.get_token()); });
        worker.join();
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
        EXPECT_EQ(::stat(fingerprintPath(state.vPathDB, v.realName).c_str(), &st) == 0, kept);
    }
}

}  // namespace
}  // namespace tolvik
