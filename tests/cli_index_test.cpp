// End-to-end: tolvik-cli new, edit, delete and index on a program folder built in a temp folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/semaphore.h"
#include "support/test_support.h"

namespace tolvik::test {
namespace {

struct Home {
    TempDir dir;
    std::vector<std::string> base() const { return {"--home", dir.path()}; }
    CliResult cli(std::vector<std::string> args) const {
        auto all = base();
        all.insert(all.end(), args.begin(), args.end());
        return runCli(all);
    }
    std::string tree(const std::string& name, int folders, int files) const {
        std::string root = dir / name;
        makeDirs(root);
        for (int d = 0; d < folders; ++d) {
            makeDirs(root + "/d" + std::to_string(d));
            for (int f = 0; f < files; ++f)
                writeFile(root + "/d" + std::to_string(d) + "/f" + std::to_string(f), "x");
        }
        return root;
    }
    std::string db() const { return dir / "databases/"; }
    // Starts `tolvik-cli index` in a process of its own, its stdout and stderr going to the files "out" and
    // "err" of `io`; the caller waits for it.
    pid_t startIndex(const TempDir& io) const {
        const std::string out = io / "out", err = io / "err", home = dir.path();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
            ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
            ::execl(TOLVIK_CLI_PATH, TOLVIK_CLI_PATH, "--home", home.c_str(), "index",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return pid;
    }
};

TEST(CliIndex, NewIndexListDelete) {
    Home h;
    std::string docs = h.tree("docs", 2, 3);
    CliResult n = h.cli({"new", "--title", "Docs", "--include", docs, "--exclude", docs + "/d1"});
    ASSERT_EQ(n.status, 0) << n.err;
    std::string realName = n.out.substr(0, n.out.find('\n'));
    ASSERT_EQ(realName.size(), 13u);

    CliResult ix = h.cli({"index"});
    ASSERT_EQ(ix.status, 0) << ix.err;
    auto lines = splitLines(ix.out);
    ASSERT_EQ(lines.size(), 1u);
    auto f = splitTabs(lines[0]);
    ASSERT_EQ(f.size(), 5u);
    EXPECT_EQ(f[0], "Docs");
    EXPECT_EQ(f[1], "Completed");
    EXPECT_EQ(f[2], "4");  // d0 with its 3 files; d1 is excluded
    // Raw values, as `list` prints them: the size in bytes and the duration in whole seconds.
    EXPECT_TRUE(!f[3].empty() && f[3].find_first_not_of("0123456789") == std::string::npos) << f[3];
    EXPECT_TRUE(!f[4].empty() && f[4].find_first_not_of("0123456789") == std::string::npos) << f[4];
    EXPECT_FALSE(exists(h.db() + "semaphore"));
    EXPECT_EQ(readLines(h.db() + realName + ".dbt").size(), 5u);

    CliResult list = h.cli({"list"});
    ASSERT_EQ(list.status, 0) << list.err;
    auto rows = splitLines(list.out);
    ASSERT_EQ(rows.size(), 1u);
    auto cols = splitTabs(rows[0]);
    EXPECT_EQ(cols[1], "Docs");
    EXPECT_EQ(cols[2], "4");
    EXPECT_EQ(cols[7], realName);

    CliResult e = h.cli({"edit", realName, "--title", "Papers", "--every", "2", "--unit", "day", "--start",
                         "2030-01-31 08:00:00"});
    ASSERT_EQ(e.status, 0) << e.err;
    std::string ini = readFile(h.db() + "Databases.ini");
    EXPECT_NE(ini.find("   NameDatabase:Papers\n"), std::string::npos);
    EXPECT_NE(ini.find("    ScheduledDB:True\n"), std::string::npos);
    EXPECT_NE(ini.find("      TimeEvery:2\n"), std::string::npos);
    EXPECT_NE(ini.find("     TotalItems:4\n"), std::string::npos);

    CliResult d = h.cli({"delete", "Papers"});
    ASSERT_EQ(d.status, 0) << d.err;
    EXPECT_FALSE(exists(h.db() + "Databases.ini"));
    EXPECT_FALSE(exists(h.db() + realName + ".dbt"));
    EXPECT_FALSE(exists(h.db() + realName + ".prt"));
    EXPECT_EQ(h.cli({"list"}).out, "");
}

TEST(CliIndex, NamedDatabasesAndMissingFolders) {
    Home h;
    std::string a = h.tree("a", 1, 1);
    ASSERT_EQ(h.cli({"new", "--title", "A", "--include", a}).status, 0);
    ASSERT_EQ(h.cli({"new", "--title", "Gone", "--include", h.dir / "missing", "--no-tick"}).status, 0);
    CliResult r = h.cli({"index", "Gone"});
    EXPECT_EQ(r.status, 1);
    auto lines = splitLines(r.out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(splitTabs(lines[0])[1], "Error: Path not Found");
    EXPECT_FALSE(exists(h.db() + "semaphore"));
}

TEST(CliIndex, DueRunsScheduledDatabasesRegardlessOfTicksOnce) {
    Home h;
    std::string a = h.tree("a", 1, 1);
    ASSERT_EQ(h.cli({"new", "--title", "Due", "--include", a, "--no-tick", "--every", "1", "--unit", "hour",
                     "--start", "2001-01-01 00:00:00"})
                  .status,
              0);
    ASSERT_EQ(h.cli({"new", "--title", "Later", "--include", a, "--every", "1", "--unit", "day", "--start",
                     "2999-01-01 00:00:00"})
                  .status,
              0);
    ASSERT_EQ(h.cli({"new", "--title", "Plain", "--include", a}).status, 0);
    CliResult r = h.cli({"index", "--due"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto lines = splitLines(r.out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(splitTabs(lines[0])[0], "Due");
    EXPECT_EQ(splitTabs(lines[0])[1], "Scheduled Completed");
    CliResult again = h.cli({"index", "--due"});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, "");
}

TEST(CliIndex, RefusalsAndBadOptions) {
    Home h;
    std::string a = h.tree("a", 1, 1);
    ASSERT_EQ(h.cli({"new", "--title", "A", "--include", a}).status, 0);
    ASSERT_EQ(h.cli({"new", "--title", "Twin", "--include", a}).status, 0);
    ASSERT_EQ(h.cli({"new", "--title", "Twin", "--include", a}).status, 0);
    const std::string before = readFile(h.db() + "Databases.ini");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* err;
    } cases[] = {
        {{"new", "--include", a}, 2, "--title"},
        {{"new", "--title", "T"}, 2, "--include"},
        {{"new", "--title", "T", "--include", a, "--unit", "week"}, 2, "--unit"},
        {{"new", "--title", "T", "--include", a, "--every", "0"}, 2, "--every"},
        {{"new", "--title", "T", "--include", a, "--every", "x"}, 2, "--every"},
        {{"new", "--title", "T", "--include", a, "--start", "tomorrow"}, 2, "--start"},
        {{"new", "--title", "T\nU", "--include", a}, 2, "line break"},
        {{"edit", "A"}, 2, "something to change"},
        {{"edit", "Nobody", "--title", "X"}, 2, "Nobody"},
        {{"edit", "Twin", "--title", "X"}, 2, "more than one"},
        {{"delete", "Nobody"}, 2, "Nobody"},
        {{"index", "Nobody"}, 2, "Nobody"},
        {{"index", "--due", "A"}, 2, "--due"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        CliResult r = h.cli(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    EXPECT_EQ(readFile(h.db() + "Databases.ini"), before);

    // The semaphore file of a live run refuses every change and every index run (one that nobody
    // holds is stale and removed).
    IndexSemaphore indexRun;
    std::string why;
    ASSERT_EQ(indexRun.acquire(h.db() + "semaphore", why), IndexSemaphore::Outcome::Held) << why;
    for (std::vector<std::string> args : {std::vector<std::string>{"index"},
                                          {"new", "--title", "T", "--include", a},
                                          {"edit", "A", "--title", "B"},
                                          {"delete", "A"}}) {
        SCOPED_TRACE(args[0]);
        CliResult r = h.cli(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("Please, Stop Index"), std::string::npos) << r.err;
    }
    EXPECT_EQ(readFile(h.db() + "Databases.ini"), before);
}

TEST(CliIndex, DeleteKeepsTheStoredTicksOnTheirDatabases) {
    Home h;
    std::string a = h.tree("a", 1, 1);
    for (const char* t : {"One", "Two", "Three"})
        ASSERT_EQ(h.cli({"new", "--title", t, "--include", a}).status, 0);
    writeFile(h.dir / "tolvik.ini", "00000800:ftt\n");
    ASSERT_EQ(h.cli({"delete", "One"}).status, 0);
    // Both remaining databases were ticked; a stale "ft" would untick "Two".
    EXPECT_NE(readFile(h.dir / "tolvik.ini").find("00000800:tt\n"), std::string::npos);
    CliResult r = h.cli({"index"});
    EXPECT_EQ(splitLines(r.out).size(), 2u) << r.out;
}

// An interrupted run never shrinks a database (issue 14, item 8): the database in progress keeps what
// it had, here nothing (it was never indexed), and its line says "Stopped".
TEST(CliIndex, InterruptStopsTheRunAndKeepsWhatTheDatabaseHad) {
    Home h;
    std::string big = h.tree("big", 4000, 1);
    ASSERT_EQ(h.cli({"new", "--title", "Big", "--include", big}).status, 0);
    ASSERT_EQ(h.cli({"new", "--title", "Small", "--include", big + "/d0"}).status, 0);
    TempDir io;
    const pid_t pid = h.startIndex(io);
    // Wait until the run is under way (its semaphore file exists), then press Ctrl-C.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!exists(h.db() + "semaphore") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::kill(pid, SIGINT);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130) << readFile(io / "err");
    EXPECT_FALSE(exists(h.db() + "semaphore"));
    auto lines = splitLines(readFile(io / "out"));
    ASSERT_EQ(lines.size(), 1u);  // the second database is not started
    auto f = splitTabs(lines[0]);
    EXPECT_EQ(f[0], "Big");
    EXPECT_EQ(f[1], "Stopped");
    std::string ini = readFile(h.db() + "Databases.ini");
    size_t items = ini.find("     TotalItems:");
    ASSERT_NE(items, std::string::npos);
    EXPECT_EQ(std::stol(ini.substr(items + 16)), 0);
    size_t stem = ini.find("       RealName:");
    std::string realName = ini.substr(stem + 16, 13);
    EXPECT_FALSE(exists(h.db() + realName + ".dbt")) << "the walked part replaced nothing";
}

// The included folder is replaced while it is walked (as when its volume is unmounted and the mount point
// left behind): the database ends as "Path not Found" with its previous files and counts, stderr says which
// folder went away, and the exit status is 1.
TEST(CliIndex, AFolderThatGoesAwayDuringTheWalkKeepsThePreviousFiles) {
    Home h;
    std::string big = h.tree("big", 8000, 1);
    ASSERT_EQ(h.cli({"new", "--title", "Big", "--include", big}).status, 0);
    const CliResult first = h.cli({"index"});
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string items = splitTabs(splitLines(first.out).at(0)).at(2);
    EXPECT_EQ(items, "16000");  // the folders and their files
    std::string ini = readFile(h.db() + "Databases.ini");
    const size_t stem = ini.find("       RealName:");
    ASSERT_NE(stem, std::string::npos);
    const std::string dbt = h.db() + ini.substr(stem + 16, 13) + ".dbt";
    const std::string before = readFile(dbt);
    ASSERT_FALSE(before.empty());

    TempDir io;
    const pid_t pid = h.startIndex(io);
    // Once the walk holds a folder of the tree open, its start is behind it: swap the folder.
    auto walking = [&] {
        const std::string fds = "/proc/" + std::to_string(pid) + "/fd/";
        std::error_code ec;
        for (const auto& fd : std::filesystem::directory_iterator(fds, ec)) {
            std::error_code linkError;
            const std::string target = std::filesystem::read_symlink(fd.path(), linkError).string();
            if (!linkError && target.rfind(big + "/d", 0) == 0) return true;
        }
        return false;
    };
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool seen = false;
    while (!(seen = walking()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    EXPECT_TRUE(seen) << "the walk was not seen under way";
    // Held still while the folder is swapped, so that a busy machine cannot let the walk end first.
    int status = 0;
    ::kill(pid, SIGSTOP);
    ::waitpid(pid, &status, WUNTRACED);
    std::filesystem::rename(big, big + "-gone");
    makeDirs(big);
    if (WIFSTOPPED(status)) {
        ::kill(pid, SIGCONT);
        ::waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << readFile(io / "err");
    auto lines = splitLines(readFile(io / "out"));
    ASSERT_EQ(lines.size(), 1u);
    auto f = splitTabs(lines[0]);
    EXPECT_EQ(f[0], "Big");
    EXPECT_EQ(f[1], "Error: Path not Found");
    EXPECT_EQ(f[2], items);  // the counts of the previous run
    const std::string err = readFile(io / "err");
    EXPECT_NE(err.find("tolvik-cli: Big: "), std::string::npos) << err;
    EXPECT_NE(err.find(big), std::string::npos) << err;
    EXPECT_EQ(readFile(dbt), before) << "the partial walk replaced the item file";
}

}  // namespace
}  // namespace tolvik::test

namespace tolvik {
namespace {

// A --home folder that does not exist yet is made by the first `new`, not refused.
TEST(CliIndex, NewMakesAProgramFolderThatDoesNotExistYet) {
    test::TempDir dir;
    const std::string home = dir / "fresh/install";
    auto made = test::runCli({"--home", home, "new", "--title", "First", "--include", dir.path()});
    ASSERT_EQ(made.status, 0) << made.err;
    auto listed = test::runCli({"--home", home, "list"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("First"), std::string::npos);
}

}  // namespace
}  // namespace tolvik
