// End-to-end: tolvik-cli killed with SIGKILL at random moments, interrupted with SIGINT/SIGTERM, and
// run on a full file system. Nothing a user had is lost, nothing stray stays, failures say so.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>

#include "store/catalogue.h"
#include "support/archive_fixtures.h"
#include "support/child_process.h"

namespace tolvik::test {
namespace {

const std::string& privateTmp() {
    static TempDir dir;
    return dir.path();
}

struct Home {
    std::string path;  // program folder, ending with "/"
    TempDir io;
    explicit Home(std::string p) : path(std::move(p)) { isolateFromWindowPrograms(privateTmp()); }
    std::vector<std::string> with(std::vector<std::string> args) const {
        args.insert(args.begin(), {"--home", path});
        return args;
    }
    CliResult cli(const std::vector<std::string>& args) const { return runCli(with(args)); }
    std::string db() const { return path + "databases/"; }
    // Items of the catalogue row `stem` and the line count of its item file (less the header).
    std::pair<long, long> itemsAndLines(const std::string& stem) const {
        auto l = readLines(db() + "Databases.ini");
        for (size_t first = 3; first + 14 < l.size(); first += 16) {
            if (l[first + 13].substr(16) != stem) continue;
            long items = std::stol(l[first + 4].substr(16));
            long fileLines = exists(db() + stem + ".dbt")
                                 ? static_cast<long>(readLines(db() + stem + ".dbt").size()) - 1
                                 : -1;
            return {items, fileLines};
        }
        return {-1, -1};
    }
    void expectNothingStray() const {
        CliResult check = cli({"check"});
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        EXPECT_EQ(check.out, "");
    }
};

std::string makeTree(const std::string& root, int folders, int files) {
    for (int d = 0; d < folders; ++d) {
        std::string dir = root + "/d" + std::to_string(d);
        makeDirs(dir);
        for (int f = 0; f < files; ++f) writeFile(dir + "/f" + std::to_string(f), "x");
    }
    return root;
}

// Waits until `path` exists (or the time is up).
void waitFor(const std::function<bool()>& ready) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!ready() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

bool temporaryOf(const std::string& folder, const std::string& stem) {
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().rfind(stem + ".dbt.", 0) == 0) return true;
    return false;
}

// Issue: one kill -9 during index left the semaphore (every later command refused) and temporaries.
TEST(CliRecovery, KillDuringIndexBlocksNothingAndLeavesNothing) {
    TempDir dir;
    Home h(dir.path());
    std::string tree = makeTree(dir / "tree", 200, 50);
    CliResult n = h.cli({"new", "--title", "T", "--include", tree});
    ASSERT_EQ(n.status, 0) << n.err;
    const std::string stem = n.out.substr(0, 13);
    ASSERT_EQ(h.cli({"index"}).status, 0);
    const auto complete = h.itemsAndLines(stem);
    std::mt19937 random(15);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        pid_t pid = startCli(h.with({"index"}), h.io / "out", h.io / "err");
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 120));
        ::kill(pid, SIGKILL);
        waitExit(pid);
        EXPECT_EQ(h.itemsAndLines(stem), complete) << "the old pair and its counts survive every kill";
    }
    CliResult next = h.cli({"index"});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(h.itemsAndLines(stem), complete);
    h.expectNothingStray();
}

// Issue: a kill during import left database files that no row owns; its next start clears them.
TEST(CliRecovery, KillDuringImportIsClearedByTheNextImport) {
    TempDir dir;
    Home h(dir.path());
    std::string blocks;
    std::vector<ZipEntry> entries;
    const int count = 400;
    for (int i = 0; i < count; ++i) {
        std::string stem(13, 'a');
        for (int k = 0, v = i; k < 4; ++k, v /= 26) stem[12 - k] = static_cast<char>('a' + v % 26);
        DatabaseEntry e = sampleEntry("db" + std::to_string(i), stem);
        appendCatalogueBlock(blocks, e, false);
        entries.push_back({stem + ".prt", "0[///]/data/\n"});
        entries.push_back({stem + ".dbt", ";Databases - NOT EDIT - v.2020\n0[///]x[///]a[///]1[///]1\n"});
    }
    entries.insert(entries.begin(), {"Databases.ini", ";Databases - NOT EDIT - v.2020\nNumberDatabases:" +
                                                          std::to_string(count) + "\n\n" + blocks});
    const std::string archive = h.io / "many.exp";
    makeZip(archive, entries);
    std::mt19937 random(15);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        pid_t pid = startCli(h.with({"import", archive}), h.io / "out", h.io / "err");
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 150));
        ::kill(pid, SIGKILL);
        waitExit(pid);
    }
    CliResult next = h.cli({"import", archive});
    EXPECT_EQ(next.status, 0) << next.out << next.err;
    EXPECT_NE(next.out.find("Successful!"), std::string::npos);
    h.expectNothingStray();
    for (const std::string& line : test::splitLines(h.cli({"list"}).out)) {
        std::string stem = line.substr(0, line.rfind('\t'));
        stem = stem.substr(stem.rfind('\t') + 1);
        EXPECT_TRUE(exists(h.db() + stem + ".dbt") && exists(h.db() + stem + ".prt")) << stem;
    }
}

// Issue 14, item 8: an interrupted index never shrinks a database; exit 130 for SIGINT, 143 for SIGTERM.
TEST(CliRecovery, InterruptedIndexKeepsThePreviousFilesAndCounts) {
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        TempDir dir;
        Home h(dir.path());
        std::string tree = makeTree(dir / "tree", 400, 100);
        std::string small = makeTree(dir / "small", 1, 3);
        CliResult first = h.cli({"new", "--title", "Small", "--include", small});
        CliResult big = h.cli({"new", "--title", "Big", "--include", tree});
        ASSERT_EQ(big.status, 0);
        const std::string smallStem = first.out.substr(0, 13), bigStem = big.out.substr(0, 13);
        ASSERT_EQ(h.cli({"index"}).status, 0);
        const auto before = h.itemsAndLines(bigStem);
        for (int f = 0; f < 50; ++f) writeFile(small + "/d0/new" + std::to_string(f), "x");

        // The signal is sent once Big's walk has begun; on a loaded machine the walk can still end before
        // it lands (the run then completes and exits 0), so such a try is made again.
        int status = 0;
        std::vector<std::string> out;
        bool landedDuringTheWalk = false;
        for (int attempt = 0; attempt < 5 && !landedDuringTheWalk; ++attempt) {
            pid_t pid = startCli(h.with({"index"}), h.io / "out", h.io / "err");
            waitFor([&] { return temporaryOf(h.db(), bigStem); });  // walking Big now
            ::kill(pid, sig);
            status = waitExit(pid);
            out = test::splitLines(readFile(h.io / "out"));
            landedDuringTheWalk =
                !(status == 0 && out.size() == 2 && out[1].rfind("Big\tCompleted\t", 0) == 0);
        }
        ASSERT_TRUE(landedDuringTheWalk) << "five runs ended before their signal landed";
        EXPECT_EQ(status, 128 + sig) << readFile(h.io / "err");
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[0].substr(0, 16), "Small\tCompleted\t");
        EXPECT_EQ(out[1].substr(0, 12), "Big\tStopped\t");
        EXPECT_EQ(h.itemsAndLines(bigStem), before);
        EXPECT_EQ(h.itemsAndLines(smallStem).first, 1 + 3 + 50) << "finished before the stop: recorded";
        EXPECT_FALSE(temporaryOf(h.db(), bigStem));
        h.expectNothingStray();
    }
}

// A small file system that fills up: export and import report failure and leave nothing behind; an
// index that cannot create its semaphore does not run. Needs root for the mount (CI runs as root).
TEST(CliRecovery, FullFileSystem) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    TempDir mnt, outside;
    if (::mount("tmpfs", mnt.path().c_str(), "tmpfs", 0, "size=4m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    struct Unmount {
        std::string p;
        ~Unmount() { ::umount2(p.c_str(), MNT_DETACH); }
    } unmount{mnt.path()};

    Home h(mnt / "home/");
    std::string tree = makeTree(outside / "tree", 20, 50);
    CliResult n = h.cli({"new", "--title", "T", "--include", tree});
    ASSERT_EQ(n.status, 0) << n.err;
    const std::string stem = n.out.substr(0, 13);
    ASSERT_EQ(h.cli({"index"}).status, 0);
    const std::string archive = outside / "t.exp";
    ASSERT_EQ(h.cli({"export", "--db", "T", archive}).status, 0);
    const std::string catalogue = readFile(h.db() + "Databases.ini");
    const auto counts = h.itemsAndLines(stem);

    {  // fill it up
        int fd = ::open((mnt / "filler").c_str(), O_WRONLY | O_CREAT, 0600);
        std::string block(1 << 16, 'z');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        std::string byte = "z";
        while (::write(fd, byte.data(), 1) > 0) {
        }
        ::close(fd);
    }

    CliResult ex = h.cli({"export", "--db", "T", mnt / "out.exp"});
    EXPECT_EQ(ex.status, 1) << ex.out << ex.err;
    EXPECT_EQ(ex.out.find("Successful!"), std::string::npos);
    EXPECT_FALSE(exists(mnt / "out.exp"));

    CliResult im = h.cli({"import", archive});
    EXPECT_EQ(im.status, 1) << im.out << im.err;
    EXPECT_EQ(im.out.find("Successful!"), std::string::npos);
    EXPECT_EQ(readFile(h.db() + "Databases.ini"), catalogue);

    CliResult ix = h.cli({"index"});
    EXPECT_EQ(ix.status, 1) << ix.out << ix.err;
    EXPECT_NE(ix.err.find("semaphore"), std::string::npos) << ix.err;
    EXPECT_FALSE(exists(h.db() + "semaphore"));
    EXPECT_EQ(h.itemsAndLines(stem), counts);

    h.expectNothingStray();
    EXPECT_FALSE(exists(h.path + "tmp"));
}

}  // namespace
}  // namespace tolvik::test
