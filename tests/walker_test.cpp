#include "index/walker.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "core/local_time.h"
#include "index/database_files.h"
#include "index/walk_database.h"
#include "support/test_support.h"

// The walker matches names with fnmatch() when its mask is not "*". This test program's fnmatch()
// lets a test press Stop from inside a folder's files pass, between two looks at the stop.
namespace {
bool gStopPressed = false;
int gMatchesLeft = 0;
}  // namespace

extern "C" int fnmatch(const char* pattern, const char* name, int flags) {
    using Fn = int (*)(const char*, const char*, int);
    static Fn real = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, "fnmatch"));
    if (gMatchesLeft > 0 && --gMatchesLeft == 0) gStopPressed = true;
    return real(pattern, name, flags);
}

namespace tolvik {
namespace {

using test::makeDirs;
using test::readLines;
using test::TempDir;
using test::writeFile;

// Runs one database's walk over `includes` into dbDir and returns the item and path lines.
struct WalkOutput {
    std::vector<std::string> items;  // without the header
    std::vector<std::string> paths;
    int64_t count = 0;
};

WalkOutput walk(const TempDir& dbDir, const std::vector<std::string>& includes,
                const std::vector<std::string>& excludes = {},
                std::function<bool(const TolvikState&)> stop = {}) {
    TolvikState s(dbDir.path(), false);
    s.vPathExclDB = excludes;
    if (stop) s.stopCheck = [&s, stop] { return stop(s); };
    Status st = writeDatabaseFiles(s, dbDir.path(), "db", includes);
    EXPECT_TRUE(st.ok) << st.message;
    WalkOutput out;
    auto items = readLines(dbDir / "db.dbt");
    EXPECT_FALSE(items.empty());
    if (!items.empty()) {
        EXPECT_EQ(items[0], ";Databases - NOT EDIT - v.2020");
        out.items.assign(items.begin() + 1, items.end());
    }
    out.paths = readLines(dbDir / "db.prt");
    out.count = s.vContIndex;
    return out;
}

// "folder|name|kind" for every item line, for order checks that ignore sizes and times.
std::vector<std::string> shape(const WalkOutput& w) {
    std::vector<std::string> out;
    for (const auto& line : w.items) {
        ItemLine it;
        EXPECT_TRUE(splitItemLine(line, it)) << line;
        out.push_back(std::string(it.folder) + "|" + std::string(it.name) + "|" + it.kind);
    }
    return out;
}

TEST(Walker, KindsOrderNumberingAndLinks) {
    TempDir tree, db;
    const std::string root = tree.path() + "root";
    makeDirs(root + "/sub/deep");
    makeDirs(root + "/empty");
    writeFile(root + "/a.txt", "hello");
    writeFile(root + "/sub/b.txt", "");
    writeFile(root + "/sub/deep/c.txt", "123");
    ASSERT_EQ(::symlink("a.txt", (root + "/link-file").c_str()), 0);
    ASSERT_EQ(::symlink("missing", (root + "/link-broken").c_str()), 0);
    ASSERT_EQ(::symlink("..", (root + "/sub/link-up").c_str()), 0);  // a loop if it were followed

    WalkOutput w = walk(db, {root});
    auto lines = shape(w);
    // Folder 0 first: its files (any listing order), then its folders; then sub (1), then deep (2).
    ASSERT_EQ(lines.size(), 9u);
    std::vector<std::string> root0(lines.begin(), lines.begin() + 5);
    std::sort(root0.begin(), root0.begin() + 3);
    EXPECT_EQ(root0[0], "0|a.txt|a");
    EXPECT_EQ(root0[1], "0|link-broken|A");
    EXPECT_EQ(root0[2], "0|link-file|A");
    std::sort(root0.begin() + 3, root0.end());
    EXPECT_EQ(root0[3], "0|empty|f");
    EXPECT_EQ(root0[4], "0|sub|f");
    EXPECT_EQ(lines[5], "1|b.txt|a");
    std::sort(lines.begin() + 6, lines.begin() + 8);  // folder lines come in listing order
    EXPECT_EQ(lines[6], "1|deep|f");
    EXPECT_EQ(lines[7], "1|link-up|F");
    EXPECT_EQ(lines[8], "2|c.txt|a");
    EXPECT_EQ(w.count, 9);
    // The empty folder gets no number; folders are numbered in order of first visit.
    ASSERT_EQ(w.paths.size(), 3u);
    EXPECT_EQ(w.paths[0], "0[///]" + root + "/");
    EXPECT_EQ(w.paths[1], "1[///]" + root + "/sub/");
    EXPECT_EQ(w.paths[2], "2[///]" + root + "/sub/deep/");
}

TEST(Walker, SizesAndLocalTimes) {
    TempDir tree, db;
    writeFile(tree / "five", "12345");
    // One moment in summer and one in winter (tests run in Europe/Madrid: +2h and +1h).
    struct timespec summer[2] = {{1690000000, 0}, {1690000000, 0}};  // 2023-07-22
    struct timespec winter[2] = {{1700000000, 0}, {1700000000, 0}};  // 2023-11-14
    ASSERT_EQ(::utimensat(AT_FDCWD, (tree / "five").c_str(), summer, AT_SYMLINK_NOFOLLOW), 0);
    writeFile(tree / "w", "");
    ASSERT_EQ(::utimensat(AT_FDCWD, (tree / "w").c_str(), winter, AT_SYMLINK_NOFOLLOW), 0);
    ASSERT_EQ(::symlink("five", (tree / "ln").c_str()), 0);
    ASSERT_EQ(::utimensat(AT_FDCWD, (tree / "ln").c_str(), winter, AT_SYMLINK_NOFOLLOW), 0);
    // A link to a folder: its own size and time, not those of the folder behind it.
    makeDirs(tree / "target-folder-x");
    ASSERT_EQ(::utimensat(AT_FDCWD, (tree / "target-folder-x").c_str(), summer, 0), 0);
    ASSERT_EQ(::symlink("target-folder-x", (tree / "dl").c_str()), 0);
    ASSERT_EQ(::utimensat(AT_FDCWD, (tree / "dl").c_str(), winter, AT_SYMLINK_NOFOLLOW), 0);

    WalkOutput w = walk(db, {tree.path()});
    ASSERT_EQ(w.items.size(), 5u);
    for (const auto& line : w.items) {
        ItemLine it;
        ASSERT_TRUE(splitItemLine(line, it));
        SCOPED_TRACE(line);
        if (it.name == "target-folder-x") {
            EXPECT_EQ(it.kind, 'f');
            EXPECT_EQ(it.time, std::to_string(1690000000 + 7200));
        } else if (it.name == "dl") {
            EXPECT_EQ(it.kind, 'F');
            EXPECT_EQ(it.size, "15");  // length of "target-folder-x"
            EXPECT_EQ(it.time, std::to_string(1700000000 + 3600));
        } else if (it.name == "five") {
            EXPECT_EQ(it.size, "5");
            EXPECT_EQ(it.time, std::to_string(1690000000 + 7200));
        } else if (it.name == "w") {
            EXPECT_EQ(it.time, std::to_string(1700000000 + 3600));
        } else {
            EXPECT_EQ(it.kind, 'A');
            EXPECT_EQ(it.size, "4");  // the link's own size: length of "five"
            EXPECT_EQ(it.time, std::to_string(1700000000 + 3600));
        }
    }
}

TEST(Walker, ExclusionsAreExactAndOnlyForMetFolders) {
    TempDir tree, db;
    const std::string root = tree.path() + "r";
    makeDirs(root + "/Skip/inner");
    makeDirs(root + "/keep");
    makeDirs(root + "/only/excluded");
    writeFile(root + "/Skip/inner/x", "");
    writeFile(root + "/keep/y", "");
    writeFile(root + "/only/excluded/z", "");
    ASSERT_EQ(::symlink(root.c_str(), (tree.path() + "alias").c_str()), 0);

    struct Case {
        const char* what;
        std::vector<std::string> excludes;
        bool skipWalked;
    } cases[] = {
        {"exact path", {root + "/Skip/"}, false},
        {"other letter case is not excluded", {root + "/skip/"}, true},
        {"path through a link is not excluded", {tree.path() + "alias/Skip/"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto ex = c.excludes;
        ex.push_back(root + "/only/excluded/");
        WalkOutput w = walk(db, {root}, ex);
        auto lines = shape(w);
        bool skipLine = std::find(lines.begin(), lines.end(), "0|Skip|f") != lines.end();
        EXPECT_EQ(skipLine, c.skipWalked);
        bool xFound = false;
        for (const auto& l : lines) xFound |= l.find("|x|") != std::string::npos;
        EXPECT_EQ(xFound, c.skipWalked);
        // A folder holding only an excluded sub-folder still has its number and path line.
        bool onlyHasLine = false;
        for (const auto& p : w.paths) onlyHasLine |= p.find(root + "/only/") != std::string::npos;
        EXPECT_TRUE(onlyHasLine);
        for (const auto& l : lines) EXPECT_EQ(l.find("|excluded|"), std::string::npos);
    }
    // An excluded folder that is itself an include folder is walked all the same.
    WalkOutput w = walk(db, {root + "/keep"}, {root + "/keep/"});
    EXPECT_EQ(shape(w), std::vector<std::string>{"0|y|a"});
}

TEST(Walker, EmptyAndNestedIncludeFolders) {
    TempDir tree, db;
    makeDirs(tree / "empty");
    makeDirs(tree / "outer/inner");
    writeFile(tree / "outer/inner/f", "");

    WalkOutput empty = walk(db, {tree / "empty"});
    EXPECT_TRUE(empty.items.empty());
    EXPECT_EQ(empty.paths, std::vector<std::string>{"0[///]" + tree.path() + "empty/"});

    // The second include lies inside the first: listed twice, under different numbers.
    WalkOutput nested = walk(db, {tree / "outer", tree / "outer/inner/"});
    EXPECT_EQ(shape(nested), (std::vector<std::string>{"0|inner|f", "1|f|a", "2|f|a"}));
    EXPECT_EQ(nested.paths, (std::vector<std::string>{"0[///]" + tree.path() + "outer/",
                                                      "1[///]" + tree.path() + "outer/inner/",
                                                      "2[///]" + tree.path() + "outer/inner/"}));
}

TEST(Walker, StrangeNamesAndUnreadableFolders) {
    TempDir tree, db;
    writeFile(tree.path() + "line\nbreak\r.txt", "");
    writeFile(tree.path() + "latin\xE9\xFF", "");  // not UTF-8
    makeDirs(tree / "closed/inside");
    writeFile(tree / "closed/secret", "");
    ASSERT_EQ(::chmod((tree / "closed").c_str(), 0), 0);
    bool root = ::geteuid() == 0;

    WalkOutput w = walk(db, {tree.path()});
    ::chmod((tree / "closed").c_str(), 0700);
    auto lines = shape(w);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "0|linebreak.txt|a"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "0|latin\xE9\xFF|a"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "0|closed|f"), lines.end());
    if (!root) {  // root reads every folder anyway
        EXPECT_EQ(w.paths.size(), 1u);
        EXPECT_EQ(lines.size(), 3u);
    }
}

TEST(Walker, StopKeepsWhatWasWrittenAndWritesNothingMore) {
    TempDir tree, db;
    // One path down: root -> a -> b -> later, so the folder visits come in a known order.
    makeDirs(tree / "a/b/later");
    writeFile(tree / "a/b2", "");
    for (int i = 0; i < 5; ++i) writeFile(tree / ("a/b/f" + std::to_string(i)), "");
    writeFile(tree / "a/b/later/never", "");
    // Pressed once a/b/f is written, as the walker goes into a/b.
    WalkOutput w = walk(db, {tree.path()}, {}, [](const TolvikState& s) { return s.vContIndex >= 3; });
    auto lines = shape(w);
    std::sort(lines.begin() + 1, lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"0|a|f", "1|b2|a", "1|b|f"}));
    EXPECT_EQ(w.count, 3);
    EXPECT_EQ(w.paths.size(), 2u);
}

TEST(Walker, StopDuringTheFilesPassKeepsEarlierLinesAndWritesNothingMore) {
    TempDir tree, db;
    for (int i = 0; i < 10; ++i) writeFile(tree / ("f" + std::to_string(i)), "");
    makeDirs(tree / "sub");
    writeFile(tree / "sub/never", "");

    TolvikState s(db.path(), false);
    ASSERT_TRUE(s.vFInfoFiles.open(db / "db.dbt").ok);
    ASSERT_TRUE(s.vFInfoPath.open(db / "db.prt").ok);
    writePathLine(s.vFInfoPath, 0, tree.path());
    s.STARTDIR_TEMP = tree.path();
    gStopPressed = false;
    s.stopCheck = [] { return gStopPressed; };
    gMatchesLeft = 4;  // pressed while the fourth file is matched: that file is written, no other
    IndexMachine(s, tree.path(), "f*");
    gMatchesLeft = 0;
    ASSERT_TRUE(s.vFInfoFiles.commit().ok);
    ASSERT_TRUE(s.vFInfoPath.commit().ok);

    EXPECT_TRUE(gStopPressed);
    EXPECT_EQ(s.vContIndex, 4);
    auto items = readLines(db / "db.dbt");
    ASSERT_EQ(items.size(), 4u);
    for (const auto& line : items) {
        ItemLine it;
        ASSERT_TRUE(splitItemLine(line, it)) << line;
        EXPECT_EQ(it.folder, "0");
        EXPECT_EQ(it.kind, 'a');
        EXPECT_EQ(it.name.substr(0, 1), "f") << line;
    }
    EXPECT_EQ(readLines(db / "db.prt"), std::vector<std::string>{"0[///]" + tree.path()});
}

TEST(Walker, DeepTreeBeyondPathMaxWithFewDescriptors) {
    TempDir tree, db;
    // 2,500 levels of 3-byte names: about 10 KB of path, beyond PATH_MAX.
    const std::string name(3, 'd');
    int fd = ::open(tree.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    const int depth = 2500;
    for (int i = 0; i < depth; ++i) {
        ASSERT_EQ(::mkdirat(fd, name.c_str(), 0700), 0);
        int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        ASSERT_GE(next, 0);
        fd = next;
        if (i == depth - 1) {
            int f = ::openat(fd, "leaf", O_WRONLY | O_CREAT, 0600);
            ::close(f);
        }
    }
    ::close(fd);
    makeDirs(tree / "sibling");
    writeFile(tree / "sibling/file", "");
    struct rlimit old;
    ::getrlimit(RLIMIT_NOFILE, &old);
    struct rlimit low = {256, old.rlim_max};
    ::setrlimit(RLIMIT_NOFILE, &low);
    WalkOutput w = walk(db, {tree.path()});
    ::setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_EQ(w.count, depth + 3);
    ASSERT_EQ(w.paths.size(), static_cast<size_t>(depth + 2));
    size_t longest = 0;
    for (const auto& p : w.paths) longest = std::max(longest, p.size());
    EXPECT_GT(longest, 4096u * 2);
    auto lines = shape(w);
    EXPECT_NE(std::find(lines.begin(), lines.end(), std::to_string(depth) + "|leaf|a"), lines.end());
    // A sibling at the top is reached after climbing back out of the deep chain.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "0|sibling|f"), lines.end());
    bool siblingListed = false;
    for (size_t i = 0; i < w.paths.size(); ++i)
        if (w.paths[i] == std::to_string(i) + "[///]" + tree.path() + "sibling/") siblingListed = true;
    EXPECT_TRUE(siblingListed);

    // Clean up bottom-up without long paths.
    std::function<void(int)> removeAll = [&](int dirfd) {
        int child = ::openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY);
        if (child >= 0) {
            removeAll(child);
            ::close(child);
            ::unlinkat(dirfd, name.c_str(), AT_REMOVEDIR);
        }
        ::unlinkat(dirfd, "leaf", 0);
    };
    int top = ::open(tree.path().c_str(), O_RDONLY | O_DIRECTORY);
    removeAll(top);
    ::close(top);
}

TEST(Walker, InterruptedRunNeverReplacesOldFilesHalfWritten) {
    TempDir tree, db;
    writeFile(db / "db.dbt", "old items\n");
    writeFile(db / "db.prt", "old paths\n");
    makeDirs(tree / "x");
    // While the walk runs, the old files are still in place under their names.
    std::string seenDuringWalk;
    walk(db, {tree.path()}, {}, [&](const TolvikState&) {
        seenDuringWalk = test::readFile(db / "db.dbt");
        return false;
    });
    EXPECT_EQ(seenDuringWalk, "old items\n");
    EXPECT_NE(test::readFile(db / "db.dbt"), "old items\n");

    // A folder that cannot take the files: error, nothing touched.
    TolvikState s(db.path(), false);
    Status st = writeDatabaseFiles(s, db.path() + "missing/", "db", {tree.path()});
    EXPECT_FALSE(st.ok);
    EXPECT_TRUE(s.vCloseFiles);
}

// A stop that arrives from another thread while a folder of 200,000 files is listed is seen within a
// few entries, not when the folder ends (issue: the flag was read once per folder).
TEST(Walker, StopSignalledInsideAHugeFolderIsSeenWithinAFewEntries) {
    TempDir tree, db;
    const std::string big = tree / "big/";
    makeDirs(big);
    for (int i = 0; i < 200000; ++i) {
        int fd = ::open((big + "f" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    // The walk on a worker, stopped from this thread through its token once it is inside the big folder.
    TolvikState s(db.path(), false);
    IndexProgress progress;
    std::stop_source stop;
    s.stopCheck = [token = stop.get_token()] { return token.stop_requested(); };
    s.walkProgress = &progress;
    s.STARTDIR_TEMP = tree.path();
    bool kept = false;
    Status walked;
    std::thread worker([&] { walked = writeDatabaseFiles(s, db.path(), "db", {tree.path()}, true, &kept); });
    int64_t countAtSignal = -1;
    while (countAtSignal < 0) {
        const int64_t items = progress.items();  // read while the worker writes it
        if (items >= 1000) {
            countAtSignal = items;
            stop.request_stop();
        }
    }
    worker.join();
    ASSERT_TRUE(walked);
    ASSERT_GE(countAtSignal, 0);
    // Entries written between the read of the count and the stop request, and before the next look:
    // a few hundred at most on a loaded machine, never the rest of the folder.
    EXPECT_LE(s.vContIndex - countAtSignal, 20000) << "entries written after the stop was requested";
    EXPECT_LT(s.vContIndex, 200000);
    EXPECT_TRUE(kept);
}

// The command line's mode: a stopped walk drops its temporaries and the old pair stays byte for byte.
TEST(Walker, StoppedWalkThatKeepsOldFilesLeavesThemUntouched) {
    TempDir tree, db;
    for (int i = 0; i < 50; ++i) writeFile(tree / ("f" + std::to_string(i)), "x");
    writeFile(db / "db.dbt", "old items\n");
    writeFile(db / "db.prt", "old paths\n");
    TolvikState s(db.path(), false);
    s.stopCheck = [] { return true; };
    bool kept = false;
    ASSERT_TRUE(writeDatabaseFiles(s, db.path(), "db", {tree.path()}, true, &kept));
    EXPECT_TRUE(kept);
    EXPECT_EQ(test::readFile(db / "db.dbt"), "old items\n");
    EXPECT_EQ(test::readFile(db / "db.prt"), "old paths\n");
    EXPECT_EQ(removeStaleTemporaries(db.path(), "db"), 0) << "temporaries left behind";
    EXPECT_TRUE(s.vCloseFiles);
}

}  // namespace
}  // namespace tolvik
