#include "index/walker.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "core/local_time.h"
#include "index/database_files.h"
#include "index/walk_database.h"
#include "store/state.h"
#include "support/test_support.h"

// The walker matches names with fnmatch() when its mask is not "*". This test program's fnmatch()
// lets a test press Stop from inside a folder's files pass, between two looks at the stop.
namespace {
std::stop_source gStop;
int gMatchesLeft = 0;
}  // namespace

extern "C" int fnmatch(const char* pattern, const char* name, int flags) {
    using Fn = int (*)(const char*, const char*, int);
    static Fn real = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, "fnmatch"));
    if (gMatchesLeft > 0 && --gMatchesLeft == 0) gStop.request_stop();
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

// Calls a function at each look of the walk at its stop, with the walk's state and its stop source.
struct LookProbe : WalkProbe {
    std::function<void()> look;
    void lookingAtStop() override { look(); }
};

// `atLook`, when given, is called at each look of the walk at its stop; it may request the stop.
WalkOutput walk(const TempDir& dbDir, const std::vector<std::string>& includes,
                const std::vector<std::string>& excludes = {},
                std::function<void(const TolvikState&, std::stop_source&)> atLook = {}) {
    TolvikState s(dbDir.path(), false);
    s.vPathExclDB = excludes;
    std::stop_source stop;
    LookProbe probe;
    probe.look = [&] { atLook(s, stop); };
    WalkOptions options;
    options.stop = stop.get_token();
    if (atLook) options.probe = &probe;
    Status st = writeDatabaseFiles(s, s, dbDir.path(), "db", includes, false, nullptr, options);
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
    WalkOutput w = walk(db, {tree.path()}, {}, [](const TolvikState& s, std::stop_source& stop) {
        if (s.vContIndex >= 3) stop.request_stop();
    });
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
    gStop = std::stop_source();
    WalkOptions options;
    options.stop = gStop.get_token();
    gMatchesLeft = 4;  // pressed while the fourth file is matched: that file is written, no other
    IndexMachine(s, tree.path(), "f*", options);
    gMatchesLeft = 0;
    ASSERT_TRUE(s.vFInfoFiles.commit().ok);
    ASSERT_TRUE(s.vFInfoPath.commit().ok);

    EXPECT_TRUE(gStop.stop_requested());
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
    walk(db, {tree.path()}, {},
         [&](const TolvikState&, std::stop_source&) { seenDuringWalk = test::readFile(db / "db.dbt"); });
    EXPECT_EQ(seenDuringWalk, "old items\n");
    EXPECT_NE(test::readFile(db / "db.dbt"), "old items\n");

    // A folder that cannot take the files: error, nothing touched.
    TolvikState s(db.path(), false);
    Status st = writeDatabaseFiles(s, s, db.path() + "missing/", "db", {tree.path()});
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
    WalkOptions options;
    options.stop = stop.get_token();
    s.walkProgress = &progress;
    s.STARTDIR_TEMP = tree.path();
    bool kept = false;
    Status walked;
    std::thread worker(
        [&] { walked = writeDatabaseFiles(s, s, db.path(), "db", {tree.path()}, true, &kept, options); });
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
    std::stop_source stop;
    stop.request_stop();
    WalkOptions options;
    options.stop = stop.get_token();
    bool kept = false;
    ASSERT_TRUE(writeDatabaseFiles(s, s, db.path(), "db", {tree.path()}, true, &kept, options));
    EXPECT_TRUE(kept);
    EXPECT_EQ(test::readFile(db / "db.dbt"), "old items\n");
    EXPECT_EQ(test::readFile(db / "db.prt"), "old paths\n");
    EXPECT_EQ(removeStaleTemporaries(db.path(), "db"), 0) << "temporaries left behind";
    EXPECT_TRUE(s.vCloseFiles);
}

// The walk on several threads against the one-thread walker
// ------------------------------------------------------------

// Every entry below `root` gets one modification time, so a tree built twice lists the same bytes.
void settleTimes(const std::string& root) {
    ::nftw(
        root.c_str(),
        [](const char* path, const struct stat*, int, struct FTW*) {
            struct timespec t[2] = {{1600000000, 0}, {1600000000, 0}};
            ::utimensat(AT_FDCWD, path, t, AT_SYMLINK_NOFOLLOW);
            return 0;
        },
        64, FTW_PHYS);
}

// Changes the tree when one folder is opened or one of its blocks is listed (once per walk, on whichever
// thread reads it), and may make that listing fail with an error.
class TreeChanger : public WalkProbe {
  public:
    std::string whenOpened, whenListed;
    std::function<void()> change;
    int error = 0;  // returned by listed() for whenListed

    void opened(const std::string& folder) override {
        if (folder == whenOpened && !fired_.exchange(true) && change) change();
    }
    int listed(const std::string& folder) override {
        if (folder != whenListed || fired_.exchange(true)) return 0;
        if (change) change();
        return error;
    }
    void rearm() { fired_ = false; }

  private:
    std::atomic<bool> fired_{false};
};

struct WalkFiles {
    std::string items, paths;
    int64_t count = 0;
    bool ok = false;
    bool diskLeft = false;
};

WalkFiles walkFiles(const TempDir& db, const std::string& root, const std::vector<std::string>& excludes,
                    const WalkOptions& options) {
    TolvikState s(db.path(), false);
    s.vPathExclDB = excludes;
    s.vHiloIndexStart = true;
    WalkFiles out;
    Status st = writeDatabaseFiles(s, s, db.path(), "db", {root}, false, nullptr, options, &out.diskLeft);
    out.ok = st.ok;
    out.items = test::readFile(db / "db.dbt");
    out.paths = test::readFile(db / "db.prt");
    out.count = s.vContIndex;
    return out;
}

void touch(const std::string& path) { writeFile(path, ""); }

struct TreeCase {
    const char* what;
    std::function<void(const std::string& root)> build;
    std::vector<std::string> excludes;  // below the root
    // Sets the probe up for one walk (the tree is built afresh before each).
    std::function<void(const std::string& root, TreeChanger& probe)> arm;
};

std::vector<TreeCase> treeCases() {
    return {
        {"deep, with a sibling at every level (beyond the open-descriptor bound)",
         [](const std::string& root) {
             std::string p = root;
             for (int i = 0; i < 150; ++i) {
                 makeDirs(p + "s");
                 touch(p + "s/f" + std::to_string(i));
                 touch(p + "file");
                 p += "d/";
                 makeDirs(p);
             }
             touch(p + "leaf");
         },
         {},
         {}},
        {"wide: a folder of 5,000 files, 300 small folders and one of 2,000",
         [](const std::string& root) {
             for (int i = 0; i < 5000; ++i) touch(root + "file-" + std::to_string(i));
             for (int d = 0; d < 300; ++d) {
                 std::string dir = root + "dir-" + std::to_string(d) + "/";
                 makeDirs(dir);
                 for (int f = 0; f < 3; ++f) writeFile(dir + "f" + std::to_string(f), std::string(d, 'x'));
             }
             makeDirs(root + "dir-150/big");
             for (int i = 0; i < 2000; ++i) touch(root + "dir-150/big/b" + std::to_string(i));
         },
         {},
         {}},
        {"empty folders and a folder holding only an excluded one",
         [](const std::string& root) {
             makeDirs(root + "e1");
             makeDirs(root + "e2/e3");
             makeDirs(root + "only/excluded/inner");
             touch(root + "only/excluded/inner/x");
             makeDirs(root + "z");
             touch(root + "z/last");
         },
         {"only/excluded/"},
         {}},
        {"links: loops to ancestors and to themselves, to files, broken, to folders",
         [](const std::string& root) {
             makeDirs(root + "a/b");
             touch(root + "a/b/file");
             ASSERT_EQ(::symlink("..", (root + "a/b/up").c_str()), 0);
             ASSERT_EQ(::symlink(root.c_str(), (root + "a/root").c_str()), 0);
             ASSERT_EQ(::symlink("self", (root + "self").c_str()), 0);
             ASSERT_EQ(::symlink("a/b/file", (root + "to-file").c_str()), 0);
             ASSERT_EQ(::symlink("missing", (root + "broken").c_str()), 0);
             ASSERT_EQ(::symlink("a", (root + "to-folder").c_str()), 0);
         },
         {},
         {}},
        {"names with line breaks, TAB and bytes that are not UTF-8",
         [](const std::string& root) {
             makeDirs(root + "line\nbreak/x\ry");
             touch(root + "line\nbreak/x\ry/tab\there");
             touch(root + "latin\xE9\xFF");
             makeDirs(root + "\xC3\x28-folder");
             touch(root + "\xC3\x28-folder/\n");
             touch(root + " lead and trail ");
         },
         {},
         {}},
        {"a folder that cannot be read (no permission; an EACCES listing)",
         [](const std::string& root) {
             makeDirs(root + "closed/inside");
             touch(root + "closed/secret");
             ASSERT_EQ(::chmod((root + "closed").c_str(), 0), 0);
             makeDirs(root + "denied/deeper");
             touch(root + "denied/hidden");
             makeDirs(root + "open");
             touch(root + "open/seen");
         },
         {},
         [](const std::string& root, TreeChanger& p) {
             p.whenListed = root + "denied/";
             p.error = EACCES;  // what a root test run cannot get from permissions
         }},
        {"a folder that disappears while it is walked",
         [](const std::string& root) {
             makeDirs(root + "gone/sub");
             for (int i = 0; i < 20; ++i) touch(root + "gone/f" + std::to_string(i));
             makeDirs(root + "stays");
             touch(root + "stays/f");
         },
         {},
         [](const std::string& root, TreeChanger& p) {
             p.whenOpened = root + "gone/";
             p.change = [root] { std::filesystem::remove_all(root + "gone"); };
         }},
        {"entries that vanish between the listing and the asking",
         [](const std::string& root) {
             makeDirs(root + "v/sub");
             touch(root + "v/sub/in");
             for (int i = 0; i < 10; ++i) touch(root + "v/f" + std::to_string(i));
             makeDirs(root + "w");
         },
         {},
         [](const std::string& root, TreeChanger& p) {
             p.whenListed = root + "v/";
             p.change = [root] {
                 ::unlink((root + "v/f3").c_str());
                 std::filesystem::remove_all(root + "v/sub");
             };
         }},
        {"a bushy random tree with an exclusion",
         [](const std::string& root) {
             std::mt19937 rng(7);
             std::vector<std::string> folders{root};
             for (int i = 0; i < 400; ++i) {
                 std::string dir = folders[rng() % folders.size()] + "d" + std::to_string(i) + "/";
                 makeDirs(dir);
                 folders.push_back(dir);
                 for (unsigned f = rng() % 12; f > 0; --f) touch(dir + "f" + std::to_string(f));
             }
         },
         {"d5/"},
         {}},
    };
}

TEST(ParallelWalker, WritesTheFilesOfTheOneThreadWalkerByteForByte) {
    TempDir work;
    const std::string root = work / "tree/";
    for (const TreeCase& c : treeCases()) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> excludes;
        for (const auto& e : c.excludes) excludes.push_back(root + e);
        auto walkWith = [&](WalkOptions options) {
            ::chmod((root + "closed").c_str(), 0700);
            std::filesystem::remove_all(root);
            makeDirs(root);
            c.build(root);
            settleTimes(root);
            TreeChanger probe;
            if (c.arm) c.arm(root, probe);
            options.probe = &probe;
            TempDir db;
            WalkFiles w = walkFiles(db, root, excludes, options);
            ::chmod((root + "closed").c_str(), 0700);
            EXPECT_TRUE(w.ok);
            return w;
        };
        WalkOptions serial;
        serial.serial = true;
        const WalkFiles reference = walkWith(serial);
        EXPECT_GT(reference.count, 2);
        for (unsigned threads : {1u, 2u, 4u}) {
            SCOPED_TRACE("threads " + std::to_string(threads));
            WalkOptions options;
            options.threads = threads;
            const WalkFiles w = walkWith(options);
            EXPECT_EQ(w.count, reference.count);
            EXPECT_TRUE(w.items == reference.items) << "item files differ";
            EXPECT_TRUE(w.paths == reference.paths) << "path files differ:\n"
                                                    << w.paths << "\n---\n"
                                                    << reference.paths;
        }
    }
}

// Read-ahead that runs out of descriptors leaves the folders to the writer: the same files all the same.
TEST(ParallelWalker, RunningOutOfDescriptorsGivesTheSameFiles) {
    TempDir tree, db1, db2;
    for (int d = 0; d < 120; ++d) {
        makeDirs(tree / ("d" + std::to_string(d) + "/e"));
        touch(tree / ("d" + std::to_string(d) + "/e/f"));
    }
    WalkOptions serial;
    serial.serial = true;
    const WalkFiles reference = walkFiles(db1, tree.path(), {}, serial);
    int open = 0;  // descriptors this process holds now
    for (int fd = 0; fd < 4096; ++fd) open += ::fcntl(fd, F_GETFD) != -1;
    struct rlimit old;
    ::getrlimit(RLIMIT_NOFILE, &old);
    struct rlimit low = {static_cast<rlim_t>(open + 12), old.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    WalkOptions options;
    options.threads = 2;
    const WalkFiles w = walkFiles(db2, tree.path(), {}, options);
    ::setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_EQ(w.count, 360);
    EXPECT_TRUE(w.items == reference.items);
    EXPECT_TRUE(w.paths == reference.paths);
}

// A stop asked through the token in the middle of a wide folder is seen before the next entry, whatever
// the number of threads.
TEST(ParallelWalker, StopThroughAStopTokenIsSeenBeforeTheNextEntry) {
    TempDir tree, db;
    for (int i = 0; i < 20000; ++i) touch(tree / ("f" + std::to_string(i)));
    for (unsigned threads : {1u, 2u}) {
        SCOPED_TRACE(threads);
        std::stop_source source;
        int asked = 0;
        LookProbe probe;
        probe.look = [&] {
            if (++asked == 5000) source.request_stop();
        };
        WalkOptions options;
        options.threads = threads;
        options.stop = source.get_token();
        options.probe = &probe;
        writeFile(db / "db.dbt", "old items\n");
        TolvikState s(db.path(), false);
        s.vHiloIndexStart = true;
        bool kept = false;
        ASSERT_TRUE(writeDatabaseFiles(s, s, db.path(), "db", {tree.path()}, true, &kept, options));
        EXPECT_TRUE(kept);
        EXPECT_EQ(test::readFile(db / "db.dbt"), "old items\n");
        EXPECT_LT(s.vContIndex, 5000) << "an entry was written after the stop";
        EXPECT_GT(s.vContIndex, 4000);
        EXPECT_EQ(asked, 5000) << "the stop check is asked again after it said stop";
    }
}

// A disk that goes away during the walk: the errors that say so end the walk as an error keeping the
// previous files; other read errors are skipped as before and the walk goes on.
TEST(ParallelWalker, ADiskThatLeavesKeepsThePreviousFilesOtherErrorsDoNot) {
    TempDir tree;
    for (int d = 0; d < 30; ++d) {
        makeDirs(tree / ("d" + std::to_string(d)));
        for (int f = 0; f < 5; ++f) touch(tree / ("d" + std::to_string(d) + "/f" + std::to_string(f)));
    }
    struct Case {
        int error;
        bool keepsOldFiles;
    } cases[] = {{EIO, true},      {ENODEV, true},  {ENXIO, true},
                 {ENOTCONN, true}, {EACCES, false}, {ENOENT, false}};
    for (const Case& c : cases) {
        for (unsigned threads : {1u, 2u}) {
            SCOPED_TRACE(std::string(strerror(c.error)) + ", threads " + std::to_string(threads));
            TempDir db;
            writeFile(db / "db.dbt", "old items\n");
            writeFile(db / "db.prt", "old paths\n");
            TreeChanger probe;
            probe.whenListed = tree / "d17/";
            probe.error = c.error;
            WalkOptions options;
            options.threads = threads;
            options.probe = &probe;
            WalkFiles w = walkFiles(db, tree.path(), {}, options);
            EXPECT_EQ(w.diskLeft, c.keepsOldFiles);
            EXPECT_EQ(w.ok, !c.keepsOldFiles);
            if (c.keepsOldFiles) {
                EXPECT_EQ(w.items, "old items\n");
                EXPECT_EQ(w.paths, "old paths\n");
            } else {
                EXPECT_EQ(w.count, 30 + 29 * 5);  // d17's files are left out, the rest is there
            }
            EXPECT_EQ(removeStaleTemporaries(db.path(), "db"), 0) << "temporaries left behind";
        }
    }
}

// The include folder's volume unmounted while it is walked (lazily: the walk reads on from the detached
// volume): the folder at its path is another one afterwards, so the walk is no catalogue of it.
TEST(ParallelWalker, AVolumeUnmountedDuringTheWalkKeepsThePreviousFiles) {
    TempDir tree, db;
    const std::string mountPoint = tree / "disk";
    makeDirs(mountPoint);
    if (::mount("tolvik-test", mountPoint.c_str(), "tmpfs", 0, "size=4m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here (" << strerror(errno) << "): needs root";
    makeDirs(mountPoint + "/a");
    for (int i = 0; i < 50; ++i) touch(mountPoint + "/a/f" + std::to_string(i));
    writeFile(db / "db.dbt", "old items\n");
    TreeChanger probe;
    probe.whenOpened = mountPoint + "/a/";
    probe.change = [&] { ::umount2(mountPoint.c_str(), MNT_DETACH); };
    WalkOptions options;
    options.probe = &probe;
    WalkFiles w = walkFiles(db, mountPoint, {}, options);
    ::umount2(mountPoint.c_str(), MNT_DETACH);  // when the probe did not fire
    EXPECT_TRUE(w.diskLeft);
    EXPECT_FALSE(w.ok);
    EXPECT_EQ(w.items, "old items\n");
}

}  // namespace
}  // namespace tolvik
