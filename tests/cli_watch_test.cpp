// End-to-end: databases indexed when their disk is connected. `edit --index-on-connect`, the "Connected"
// field of `list --format json`, and `tolvik-cli watch` with its due runs, its stop and a disk that is
// unmounted and mounted again (a tmpfs in the test's own mount namespace, where the machine allows it).
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <future>
#include <thread>

#include "core/single_instance.h"
#include "core/text.h"
#include "support/child_process.h"
#include "support/private_mounts.h"
#include "support/test_support.h"

namespace tolvik::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Home {
    TempDir dir;
    CliResult cli(std::vector<std::string> args) const {
        args.insert(args.begin(), {"--home", dir.path()});
        return runCli(args);
    }
    std::string db() const { return dir / "databases/"; }
    // A new database of `folder`; its file stem.
    std::string add(const std::string& title, const std::string& folder,
                    std::vector<std::string> more = {}) const {
        std::vector<std::string> args = {"new", "--title", title, "--include", folder};
        args.insert(args.end(), more.begin(), more.end());
        CliResult n = cli(args);
        EXPECT_EQ(n.status, 0) << n.err;
        return n.out.substr(0, n.out.find('\n'));
    }
};

// `folders` folders of `files` files each under `root`.
void fillTree(const std::string& root, int folders, int files) {
    for (int d = 0; d < folders; ++d) {
        const std::string folder = root + "/d" + std::to_string(d);
        makeDirs(folder);
        for (int f = 0; f < files; ++f) writeFile(folder + "/f" + std::to_string(f), "x");
    }
}

// The value of `key` in the JSON object of `list --format json` whose Stem is `stem` ("" when absent).
std::string listValue(const Home& h, const std::string& stem, const std::string& key) {
    CliResult list = h.cli({"list", "--format", "json"});
    for (const std::string& line : splitLines(list.out)) {
        if (line.find("\"Stem\": \"" + stem + "\"") == std::string::npos) continue;
        size_t at = line.find("\"" + key + "\": ");
        if (at == std::string::npos) return "";
        at += key.size() + 4;
        return line.substr(at, line.find_first_of(",}", at) - at);
    }
    return "";
}

// A running `tolvik-cli watch`, its output in files; ended with SIGKILL if a test leaves it running.
class Watch {
  public:
    explicit Watch(const Home& h) : out_(io_ / "out"), err_(io_ / "err") {
        pid_ = startCli({"--home", h.dir.path(), "watch"}, out_, err_);
    }
    ~Watch() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            waitExit(pid_);
        }
    }
    // Waits until stderr (or stdout) holds `text`; false after `limit`.
    bool waitErr(const std::string& text, std::chrono::milliseconds limit = 10s) const {
        return waitFor(err_, text, limit);
    }
    bool waitOut(const std::string& text, std::chrono::milliseconds limit = 10s) const {
        return waitFor(out_, text, limit);
    }
    int stop(int sig) {
        ::kill(pid_, sig);
        int rc = waitExit(pid_);
        pid_ = -1;
        return rc;
    }
    std::string out() const { return readFile(out_); }
    std::string err() const { return readFile(err_); }

  private:
    static bool waitFor(const std::string& file, const std::string& text, std::chrono::milliseconds limit) {
        const auto end = Clock::now() + limit;
        while (readFile(file).find(text) == std::string::npos) {
            if (Clock::now() > end) return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }
    TempDir io_;
    std::string out_, err_;
    pid_t pid_ = -1;
};

// What happens to the files of a folder, in order (inotify).
class FolderEvents {
  public:
    explicit FolderEvents(const std::string& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        ::inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO);
    }
    ~FolderEvents() { ::close(fd_); }
    // Waits for the creation of a file whose name starts with `prefix`; false after `limit`.
    bool waitCreated(const std::string& prefix, std::chrono::milliseconds limit) {
        const auto end = Clock::now() + limit;
        for (;;) {
            for (size_t i = seen_; i < events_.size(); ++i)
                if ((events_[i].first & IN_CREATE) && events_[i].second.rfind(prefix, 0) == 0) return true;
            seen_ = events_.size();
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            if (left.count() <= 0) return false;
            pollfd p{fd_, POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(left.count()));
            drain();
        }
    }
    const std::vector<std::pair<uint32_t, std::string>>& events() {
        drain();
        return events_;
    }

  private:
    void drain() {
        alignas(inotify_event) char buf[64 * 1024];
        ssize_t n;
        while ((n = ::read(fd_, buf, sizeof buf)) > 0) {
            for (char* p = buf; p < buf + n;) {
                auto* e = reinterpret_cast<inotify_event*>(p);
                events_.emplace_back(e->mask, e->len ? std::string(e->name) : std::string());
                p += sizeof(inotify_event) + e->len;
            }
        }
    }
    int fd_;
    size_t seen_ = 0;
    std::vector<std::pair<uint32_t, std::string>> events_;
};

TEST(CliWatch, EditIndexOnConnectAndListConnected) {
    Home h;
    const std::string disk = h.dir / "disk";
    fillTree(disk, 1, 2);
    const std::string stem = h.add("Disk", disk);
    const std::string other = h.add("Other", h.dir / "other");  // a folder not there: a warning only
    ASSERT_FALSE(exists(h.dir / "tolvik.ini"));

    // The choice is kept in tolvik.ini, made for it when there was none.
    CliResult yes = h.cli({"edit", "Disk", "--index-on-connect", "yes"});
    ASSERT_EQ(yes.status, 0) << yes.err;
    EXPECT_NE(readFile(h.dir / "tolvik.ini").find("\n00001070:" + stem + "[///]\n"), std::string::npos);
    CliResult bad = h.cli({"edit", "Disk", "--index-on-connect", "maybe"});
    EXPECT_EQ(bad.status, 2);
    CliResult both = h.cli({"edit", other, "--index-on-connect", "yes"});
    ASSERT_EQ(both.status, 0) << both.err;
    EXPECT_NE(readFile(h.dir / "tolvik.ini").find("\n00001070:" + stem + "[///]" + other + "[///]\n"),
              std::string::npos);

    EXPECT_EQ(listValue(h, stem, "Connected"), "true");
    EXPECT_EQ(listValue(h, other, "Connected"), "false");
    ::rename(disk.c_str(), (h.dir / "away").c_str());
    EXPECT_EQ(listValue(h, stem, "Connected"), "false");
    // The tsv columns stay as they were.
    CliResult tsv = h.cli({"list"});
    ASSERT_EQ(tsv.status, 0);
    EXPECT_EQ(splitTabs(splitLines(tsv.out)[0]).size(), 9u);

    // Switched off; and a deleted database's name goes at the next save.
    ASSERT_EQ(h.cli({"edit", "Disk", "--index-on-connect", "no"}).status, 0);
    EXPECT_NE(readFile(h.dir / "tolvik.ini").find("\n00001070:" + other + "[///]\n"), std::string::npos);
    ASSERT_EQ(h.cli({"delete", "Other"}).status, 0);
    EXPECT_EQ(readFile(h.dir / "tolvik.ini").find("00001070"), std::string::npos);
}

TEST(CliWatch, RefusesToStartWhileTheWindowRunsOnItsFolder) {
    int argc = 1;
    char name[] = "cli_watch_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    Home h;
    InstanceChannel channel(h.dir.path());
    ASSERT_TRUE(channel.listen());
    auto pending = std::async(std::launch::async, [&h] { return h.cli({"watch"}); });
    while (pending.wait_for(5ms) != std::future_status::ready) app.processEvents(QEventLoop::AllEvents, 5);
    CliResult r = pending.get();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("window program is running on " + h.dir.path()), std::string::npos) << r.err;
}

TEST(CliWatch, RunsDueDatabasesAndStopsOnASignal) {
    Home h;
    const std::string tree = h.dir / "tree";
    fillTree(tree, 2, 3);
    h.add("Due", tree, {"--every", "1", "--unit", "hour", "--start", "2020-01-01 00:00:00"});
    h.add("Later", tree, {"--every", "1", "--unit", "hour", "--start", "2099-01-01 00:00:00"});
    Watch w(h);
    ASSERT_TRUE(w.waitOut("\n")) << w.err();
    auto lines = splitLines(w.out());
    ASSERT_EQ(lines.size(), 1u);
    auto f = splitTabs(lines[0]);
    ASSERT_EQ(f.size(), 7u) << lines[0];  // when, then one database: title, why, status, items, size, seconds
    EXPECT_EQ(f[0].size(), 19u) << f[0];  // YYYY-MM-DD HH:MM:SS
    EXPECT_EQ(f[1], "Due");
    EXPECT_EQ(f[2], "due");
    EXPECT_EQ(f[3], "Scheduled Completed");
    EXPECT_EQ(f[4], "8");
    ASSERT_TRUE(w.waitErr("watching"));
    EXPECT_EQ(w.stop(SIGINT), 0);
    EXPECT_NE(w.err().find("watch stopped"), std::string::npos);
    EXPECT_FALSE(exists(h.db() + "semaphore"));
}

TEST(CliWatch, AStopDuringARunKeepsTheOldFiles) {
    Home h;
    const std::string tree = h.dir / "tree";
    fillTree(tree, 20, 1000);
    const std::string stem = h.add("Big", tree);
    ASSERT_EQ(h.cli({"index"}).status, 0);
    const std::string oldItems = readFile(h.db() + stem + ".dbt"),
                      oldPaths = readFile(h.db() + stem + ".prt");
    fillTree(tree + "/more", 1, 10);
    ASSERT_EQ(
        h.cli({"edit", "Big", "--every", "1", "--unit", "hour", "--start", "2020-01-01 00:00:00"}).status, 0);

    FolderEvents events(h.db());
    Watch w(h);
    // The due run has begun writing its temporaries: stop it there.
    ASSERT_TRUE(events.waitCreated(stem + ".dbt.", 10s)) << w.err();
    EXPECT_EQ(w.stop(SIGTERM), 0) << w.err();
    auto lines = splitLines(w.out());
    ASSERT_EQ(lines.size(), 1u) << w.err();
    auto f = splitTabs(lines[0]);
    ASSERT_EQ(f.size(), 7u);
    EXPECT_EQ(f[2], "due");
    EXPECT_EQ(f[3], "Stopped");
    EXPECT_EQ(readFile(h.db() + stem + ".dbt"), oldItems);
    EXPECT_EQ(readFile(h.db() + stem + ".prt"), oldPaths);
    EXPECT_EQ(listValue(h, stem, "Items"), "20020");
    CliResult check = h.cli({"check"});
    EXPECT_EQ(check.status, 0) << check.out;  // no temporary and no semaphore left behind
}

// The check: a tmpfs on the folder a database includes. Mounted: connected; unmounted (its mount
// point folder removed, as a desktop's automounter does: a tmpfs has no UUID, so the folder being there is
// what tells): not connected; mounted again with other files while `watch` runs: within 5 s the catalogue
// holds what a walk of the new files counts, and the old pair of files was replaced only once it was written.
TEST(CliWatch, ADiskMountedAgainIsIndexedWithinFiveSeconds) {
    Home h;
    std::string why;
    if (!enterPrivateMounts(h.dir.path(), why)) GTEST_SKIP() << "no mounts here: " << why;
    const std::string point = h.dir / "disk";
    makeDirs(point);
    ASSERT_TRUE(mountTmpfs("tolvik-disk", point));
    fillTree(point, 1, 3);
    const std::string stem = h.add("Disk", point);
    ASSERT_EQ(h.cli({"edit", "Disk", "--index-on-connect", "yes", "--tick", "off"}).status, 0);
    ASSERT_EQ(h.cli({"index", "Disk"}).status, 0);
    EXPECT_EQ(listValue(h, stem, "Items"), "4");
    EXPECT_EQ(listValue(h, stem, "Connected"), "true");

    Watch w(h);
    ASSERT_TRUE(w.waitErr("watching")) << w.err();
    ASSERT_TRUE(unmount(point));
    ::rmdir(point.c_str());
    EXPECT_EQ(listValue(h, stem, "Connected"), "false");
    ASSERT_TRUE(w.waitErr("Disk: disk not connected (" + point + ")")) << w.err();

    // The other files are laid on a tmpfs elsewhere, then moved onto the folder in one change.
    const std::string stage = h.dir / "stage";
    makeDirs(stage);
    ASSERT_TRUE(mountTmpfs("tolvik-disk", stage));
    fillTree(stage, 30, 100);
    makeDirs(h.dir / "walk");
    CliResult walk = runCli({"walk", "--out", h.dir / "walk", "--name", "w", "--include", stage});
    ASSERT_EQ(walk.status, 0) << walk.err;
    const std::string want = std::string(trimView(walk.out));
    ASSERT_EQ(want, "3030");
    makeDirs(point);
    FolderEvents events(h.db());
    const auto mounted = Clock::now();
    ASSERT_TRUE(moveMount(stage, point));

    std::string items;
    while ((items = listValue(h, stem, "Items")) != want && Clock::now() - mounted < 10s)
        std::this_thread::sleep_for(50ms);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - mounted);
    EXPECT_EQ(items, want) << w.err();
    EXPECT_LT(took.count(), 5000) << "the catalogue took " << took.count() << " ms";
    std::cout << "[ measured ] mounted to catalogued: " << took.count() << " ms\n";
    EXPECT_EQ(listValue(h, stem, "Connected"), "true");

    // The pair was never written in place: the walk wrote temporaries, which were renamed over it only
    // after their last write.
    const std::string dbt = stem + ".dbt", prt = stem + ".prt";
    int lastTemporaryWrite = -1, firstReplaced = -1, i = 0;
    bool writtenInPlace = false, dbtReplaced = false, prtReplaced = false;
    for (const auto& [mask, name] : events.events()) {
        ASSERT_FALSE(mask & IN_Q_OVERFLOW);
        const bool final = name == dbt || name == prt;
        const bool temporary = !final && (name.rfind(dbt + ".", 0) == 0 || name.rfind(prt + ".", 0) == 0);
        if (final && (mask & (IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE))) writtenInPlace = true;
        if (temporary && (mask & IN_MODIFY)) lastTemporaryWrite = i;
        if (final && (mask & IN_MOVED_TO)) {
            if (firstReplaced < 0) firstReplaced = i;
            (name == dbt ? dbtReplaced : prtReplaced) = true;
        }
        ++i;
    }
    EXPECT_FALSE(writtenInPlace);
    EXPECT_TRUE(dbtReplaced && prtReplaced);
    EXPECT_GE(lastTemporaryWrite, 0);
    EXPECT_LT(lastTemporaryWrite, firstReplaced);

    ASSERT_TRUE(w.waitOut("\n"));
    EXPECT_EQ(w.stop(SIGTERM), 0);
    auto lines = splitLines(w.out());
    ASSERT_EQ(lines.size(), 1u) << w.out();
    auto f = splitTabs(lines[0]);
    ASSERT_EQ(f.size(), 7u);
    EXPECT_EQ(f[1], "Disk");
    EXPECT_EQ(f[2], "connected");
    EXPECT_EQ(f[3], "Scheduled Completed");
    EXPECT_EQ(f[4], want);
    unmount(point);
}

}  // namespace
}  // namespace tolvik::test
