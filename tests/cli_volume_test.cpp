// End-to-end: a database whose disk is not plugged in keeps its catalogue whatever starts its run. A
// loop-mounted ext4 image and a tmpfs, each indexed, then unmounted with their mount point folder left behind
// (holding a file the mount hid), are indexed again by `index`, `index --due`, the window's index run (its
// walks on a worker) and its schedule tick, and `watch` while the disk comes for a moment. Mounts are made in
// the test's own mount namespace (root only; skipped otherwise). Also: a database recorded without its
// volume, given its folder again, and the guard that keeps a database from being emptied unasked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "core/connected.h"
#include "core/local_time.h"
#include "core/volume_record.h"
#include "index/index_run.h"
#include "store/catalogue.h"
#include "support/child_process.h"
#include "support/private_mounts.h"
#include "support/test_support.h"

namespace tolvik::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Runs a program found on PATH with `args` (no shell), its output dropped; its exit status, -1 when it could
// not run.
int runProgram(const std::vector<std::string>& args) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        std::vector<std::string> copy = args;
        std::vector<char*> argv;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    return waitExit(pid);
}

// This process's own mount namespace, entered once; false (with the reason) where it cannot be had.
bool privateMounts(std::string& why) {
    static TempDir probe;
    static std::string reason;
    static const bool ok = enterPrivateMounts(probe.path(), reason);
    why = reason;
    return ok;
}

enum class DiskKind { Ext4, Tmpfs };

// A disk that is plugged in at `point` and pulled out again: an ext4 image on a loop device (its files stay
// on the image) or a tmpfs (laid out elsewhere and moved onto the point in one change, as a fresh mount
// shows up with its files). Before the first plug, the point folder gets a file of its own that the mount
// hides: a walk of the bare mount point finds it, so it cannot pass for the disk's catalogue.
class Disk {
  public:
    Disk(DiskKind kind, const TempDir& dir, int folders, int files)
        : kind_(kind),
          point_(dir / "usb"),
          stage_(dir / "stage"),
          image_(dir / "usb.img"),
          folders_(folders),
          files_(files) {}
    ~Disk() {
        if (plugged_) pull(true);
    }
    const std::string& point() const { return point_; }
    // Items of the disk's tree: its folders and their files (and the lost+found folder of an ext4).
    int items() const { return folders_ * (files_ + 1) + (kind_ == DiskKind::Ext4 ? 1 : 0); }

    bool make(std::string& why) {
        if (!privateMounts(why)) return false;
        makeDirs(point_);
        writeFile(point_ + "/left-behind", "on the folder under the mount");
        if (kind_ == DiskKind::Tmpfs) return true;
        const int fd = ::open(image_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        const bool sized = fd >= 0 && ::ftruncate(fd, 32 << 20) == 0;
        if (fd >= 0) ::close(fd);
        if (!sized || runProgram({"mkfs.ext4", "-q", "-F", "-N", "8192", image_}) != 0) {
            why = "mkfs.ext4 cannot make an image here";
            return false;
        }
        if (!plug(why)) return false;
        fill(point_);
        return pull();
    }

    bool plug(std::string& why) {
        if (kind_ == DiskKind::Tmpfs) {
            makeDirs(stage_);
            if (!mountTmpfs("tolvik-usb", stage_)) {
                why = "cannot mount a tmpfs";
                return false;
            }
            fill(stage_);
            plugged_ = moveMount(stage_, point_);
            if (!plugged_) why = "cannot move a mount";
            return plugged_;
        }
        std::string device;
        const int loop = attachLoop(device, why);
        if (loop < 0) return false;
        plugged_ = ::mount(device.c_str(), point_.c_str(), "ext4", 0, nullptr) == 0;
        if (!plugged_) {
            why = "cannot mount " + device + ": " + std::strerror(errno);
            ::ioctl(loop, LOOP_CLR_FD, 0);
        }
        ::close(loop);  // the mount holds the device now; it is freed with the unmount
        return plugged_;
    }

    // Unmounts; `lazy` as a desktop does when a disk is pulled while in use (the mount leaves the table at
    // once).
    bool pull(bool lazy = false) {
        plugged_ = !(::umount2(point_.c_str(), lazy ? MNT_DETACH : 0) == 0);
        return !plugged_;
    }

  private:
    void fill(const std::string& root) const {
        for (int d = 0; d < folders_; ++d) {
            const std::string folder = root + "/d" + std::to_string(d);
            makeDirs(folder);
            for (int f = 0; f < files_; ++f) writeFile(folder + "/f" + std::to_string(f), "");
        }
    }

    // The image on a free loop device that frees itself when unmounted; its descriptor (or -1).
    int attachLoop(std::string& device, std::string& why) const {
        const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        const int image = ::open(image_.c_str(), O_RDWR | O_CLOEXEC);
        int loop = -1;
        for (int attempt = 0; attempt < 20 && loop < 0 && control >= 0 && image >= 0; ++attempt) {
            const int n = ::ioctl(control, LOOP_CTL_GET_FREE);
            if (n < 0) break;
            device = "/dev/loop" + std::to_string(n);
            const int fd = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
            if (fd < 0) break;
            if (::ioctl(fd, LOOP_SET_FD, image) == 0) {
                loop_info64 info{};
                info.lo_flags = LO_FLAGS_AUTOCLEAR;
                ::ioctl(fd, LOOP_SET_STATUS64, &info);
                loop = fd;
            } else {
                ::close(fd);  // taken meanwhile by someone else: ask again
            }
        }
        if (loop < 0) why = "no loop device to be had";
        if (control >= 0) ::close(control);
        if (image >= 0) ::close(image);
        return loop;
    }

    DiskKind kind_;
    std::string point_, stage_, image_;
    int folders_, files_;
    bool plugged_ = false;
};

const char* kindName(DiskKind k) { return k == DiskKind::Ext4 ? "ext4 on a loop device" : "tmpfs"; }

struct Home {
    TempDir dir;
    CliResult cli(std::vector<std::string> args) const {
        args.insert(args.begin(), {"--home", dir.path()});
        return runCli(args);
    }
    std::string db() const { return dir / "databases/"; }
    std::string add(const std::string& title, const std::string& folder) const {
        CliResult n = cli({"new", "--title", title, "--include", folder});
        EXPECT_EQ(n.status, 0) << n.err;
        return n.out.substr(0, n.out.find('\n'));
    }
    // The value of `key` in the database's object of `list --format json` ("" when absent).
    std::string value(const std::string& stem, const std::string& key) const {
        CliResult list = cli({"list", "--format", "json"});
        for (const std::string& line : splitLines(list.out)) {
            if (line.find("\"Stem\": \"" + stem + "\"") == std::string::npos) continue;
            size_t at = line.find("\"" + key + "\": ");
            if (at == std::string::npos) return "";
            at += key.size() + 4;
            return line.substr(at, line.find_first_of(",}", at) - at);
        }
        return "";
    }
    // Everything a run must leave alone: the pair byte for byte, the counts and the time of the last index.
    std::string kept(const std::string& stem) const {
        return readFile(db() + stem + ".dbt") + "|" + readFile(db() + stem + ".prt") + "|" +
               value(stem, "Items") + "|" + value(stem, "Size") + "|" + value(stem, "LastUpdate");
    }
    void makeDue(const std::string& title) const {
        CliResult e =
            cli({"edit", title, "--every", "1", "--unit", "hour", "--start", "2001-01-01 00:00:00"});
        EXPECT_EQ(e.status, 0) << e.err;
    }
};

// The window's index run, its walks on a worker thread as the window runs them.
std::vector<VisitedDatabase> windowRun(const Home& h, bool scheduled, IndexRun::ConfirmEmpty confirm = {}) {
    TolvikState state(h.dir.path());
    ReadDataBases(state);
    IndexRun run(state);
    run.setConfirmEmpty(std::move(confirm));
    run.setLauncher([](std::function<WalkOutcome(std::stop_token)> walk, std::stop_source stop,
                       std::function<void(WalkOutcome)> done) {
        WalkOutcome outcome;
        std::thread worker([&] { outcome = walk(stop.get_token()); });
        worker.join();
        done(std::move(outcome));
    });
    const std::optional<IndexPress> press =
        scheduled ? run.scheduledTick(nowLocalSeconds()) : std::optional<IndexPress>(run.press());
    EXPECT_EQ(press, IndexPress::Ran);
    return run.visited();
}

enum class Start { Index, IndexDue, WindowIndex, WindowTick };
const char* startName(Start s) {
    switch (s) {
        case Start::Index:
            return "index";
        case Start::IndexDue:
            return "index --due";
        case Start::WindowIndex:
            return "the window's Index";
        case Start::WindowTick:
            return "the window's schedule tick";
    }
    return "";
}

// Runs the database `stem` (titled "Usb") as `start` does and checks that it was refused as not connected.
void expectNotConnected(const Home& h, const std::string& stem, const std::string& folder, Start start) {
    SCOPED_TRACE(startName(start));
    const std::string before = h.kept(stem);
    if (start == Start::IndexDue || start == Start::WindowTick) h.makeDue("Usb");
    if (start == Start::Index || start == Start::IndexDue) {
        CliResult r = start == Start::Index ? h.cli({"index", "Usb"}) : h.cli({"index", "--due"});
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        const auto lines = splitLines(r.out);
        ASSERT_EQ(lines.size(), 1u) << r.out;
        EXPECT_EQ(splitTabs(lines[0]).at(1), "Error: Path not Found");
        EXPECT_NE(r.err.find("Usb: not connected: " + folder), std::string::npos) << r.err;
    } else {
        const auto visited = windowRun(h, start == Start::WindowTick);
        ASSERT_EQ(visited.size(), 1u);
        EXPECT_EQ(visited[0].outcome, DatabaseOutcome::PathNotFound);
        EXPECT_EQ(visited[0].notConnected, folder);
        EXPECT_EQ(visited[0].entry.Status, "Error: Path not Found");
    }
    EXPECT_EQ(h.kept(stem), before);
    EXPECT_EQ(h.value(stem, "Connected"), "false");
}

TEST(CliVolume, ADiskThatIsNotPluggedInKeepsItsCatalogueWhateverStartsTheRun) {
    for (DiskKind kind : {DiskKind::Ext4, DiskKind::Tmpfs}) {
        for (Start start : {Start::Index, Start::IndexDue, Start::WindowIndex, Start::WindowTick}) {
            SCOPED_TRACE(kindName(kind));
            Home h;
            Disk disk(kind, h.dir, 3, 4);
            std::string why;
            if (!disk.make(why) || !disk.plug(why)) GTEST_SKIP() << "no disks here: " << why;
            const std::string stem = h.add("Usb", disk.point());
            CliResult first = h.cli({"index", "Usb"});
            ASSERT_EQ(first.status, 0) << first.err;
            ASSERT_EQ(h.value(stem, "Items"), std::to_string(disk.items()));
            ASSERT_TRUE(disk.pull());
            expectNotConnected(h, stem, disk.point(), start);
        }
    }
}

// A database made before its volume could be told (an older version: DiskId "<null>", no volume record)
// is protected once its volume is recorded: by `edit --include` with the same folder, or by its next index.
TEST(CliVolume, ADatabaseWithoutItsVolumeGetsItAgain) {
    for (DiskKind kind : {DiskKind::Ext4, DiskKind::Tmpfs}) {
        for (bool byEdit : {true, false}) {
            SCOPED_TRACE(std::string(kindName(kind)) + (byEdit ? ", edit --include" : ", next index"));
            Home h;
            Disk disk(kind, h.dir, 2, 3);
            std::string why;
            if (!disk.make(why) || !disk.plug(why)) GTEST_SKIP() << "no disks here: " << why;
            const std::string stem = h.add("Usb", disk.point());
            ASSERT_EQ(h.cli({"index", "Usb"}).status, 0);
            // As an older version left it.
            ::unlink(volumeRecordPath(h.db(), stem).c_str());
            std::string ini = readFile(h.db() + "Databases.ini");
            const size_t id = ini.find("             ID:");
            ASSERT_NE(id, std::string::npos);
            ini.replace(id, ini.find('\n', id) - id, "             ID:<null>");
            writeFile(h.db() + "Databases.ini", ini);

            CliResult again =
                byEdit ? h.cli({"edit", "Usb", "--include", disk.point()}) : h.cli({"index", "Usb"});
            ASSERT_EQ(again.status, 0) << again.err;
            EXPECT_TRUE(exists(volumeRecordPath(h.db(), stem)));
            ASSERT_TRUE(disk.pull());
            expectNotConnected(h, stem, disk.point(), Start::Index);
        }
    }
}

// The last guard, on a plain folder whose files were all removed: a run nobody started by hand never
// empties a database that has entries; one started by hand does only when asked to.
TEST(CliVolume, AWalkThatFindsNothingEmptiesADatabaseOnlyWhenAskedTo) {
    struct Case {
        const char* what;
        Start start;
        bool allow;               // --allow-empty, or the window's question answered Yes
        DatabaseOutcome outcome;  // DatabaseOutcome::Completed: emptied
        const char* status;
    } cases[] = {
        {"index", Start::Index, false, DatabaseOutcome::EmptyRefused, "Stopped"},
        {"index --allow-empty", Start::Index, true, DatabaseOutcome::Completed, "Completed"},
        {"index --due", Start::IndexDue, false, DatabaseOutcome::PathNotFound, "Error: Path not Found"},
        {"window, answered No", Start::WindowIndex, false, DatabaseOutcome::EmptyRefused, "Stopped"},
        {"window, answered Yes", Start::WindowIndex, true, DatabaseOutcome::Completed, "Completed"},
        {"window's schedule", Start::WindowTick, false, DatabaseOutcome::PathNotFound,
         "Error: Path not Found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Home h;
        const std::string folder = h.dir / "docs";
        makeDirs(folder);
        writeFile(folder + "/a", "a");
        writeFile(folder + "/b", "b");
        const std::string stem = h.add("Docs", folder);
        ASSERT_EQ(h.cli({"index", "Docs"}).status, 0);
        ::unlink((folder + "/a").c_str());
        ::unlink((folder + "/b").c_str());
        if (c.start == Start::IndexDue || c.start == Start::WindowTick) h.makeDue("Docs");
        const std::string before = h.kept(stem);
        const bool emptied = c.outcome == DatabaseOutcome::Completed;

        if (c.start == Start::Index || c.start == Start::IndexDue) {
            std::vector<std::string> args = {"index"};
            if (c.allow) args.push_back("--allow-empty");
            if (c.start == Start::IndexDue)
                args.push_back("--due");
            else
                args.push_back("Docs");
            CliResult r = h.cli(args);
            EXPECT_EQ(r.status, emptied ? 0 : 1) << r.err;
            ASSERT_EQ(splitLines(r.out).size(), 1u) << r.out;
            EXPECT_EQ(splitTabs(splitLines(r.out)[0]).at(1), c.status);
            if (c.outcome == DatabaseOutcome::EmptyRefused) {
                EXPECT_NE(r.err.find("--allow-empty"), std::string::npos) << r.err;
            }
            if (c.outcome == DatabaseOutcome::PathNotFound) {
                EXPECT_NE(r.err.find("not connected: " + folder), std::string::npos) << r.err;
            }
        } else {
            int asked = 0;
            const auto visited =
                windowRun(h, c.start == Start::WindowTick,
                          [&asked, allow = c.allow](const std::string& title, std::stop_token) {
                              ++asked;
                              EXPECT_EQ(title, "Docs");
                              return allow;
                          });
            ASSERT_EQ(visited.size(), 1u);
            EXPECT_EQ(visited[0].outcome, c.outcome);
            EXPECT_EQ(visited[0].entry.Status, c.status);
            EXPECT_EQ(asked, c.start == Start::WindowIndex ? 1 : 0);  // a scheduled run never asks
        }
        if (emptied) {
            EXPECT_EQ(h.value(stem, "Items"), "0");
            EXPECT_EQ(readLines(h.db() + stem + ".dbt").size(), 1u);  // the header alone
        } else {
            EXPECT_EQ(h.kept(stem), before);
        }
    }
    Home h;
    EXPECT_EQ(h.cli({"index", "--due", "--allow-empty"}).status, 2);  // a scheduled run never empties
}

// The look at the end of a walk: the folder must be on the device and mount it was on at the start.
TEST(CliVolume, TheEndCheckNamesAFolderMountedOrUnmountedSinceTheStart) {
    std::string why;
    if (!privateMounts(why)) GTEST_SKIP() << "no mounts here: " << why;
    TempDir dir;
    const std::string a = dir / "a", b = dir / "b";
    makeDirs(a);
    makeDirs(b);
    const WalkStartCheck bare = checkBeforeWalk({a, b}, "", dir / "db/", "none");
    ASSERT_TRUE(bare.connection.connected);
    EXPECT_EQ(folderMovedSince(bare.places), "");
    ASSERT_TRUE(mountTmpfs("tolvik-end", b));
    EXPECT_EQ(folderMovedSince(bare.places), b);  // a disk mounted on the folder meanwhile
    const WalkStartCheck mounted = checkBeforeWalk({a, b}, "", dir / "db/", "none");
    ASSERT_EQ(mounted.volumes.size(), 2u);
    EXPECT_EQ(mounted.volumes[1].volume.source, "tolvik-end");
    EXPECT_EQ(mounted.volumes[1].volume.fsType, "tmpfs");
    EXPECT_EQ(mounted.volumes[1].volume.mountPoint, b);
    ASSERT_TRUE(unmount(b));
    EXPECT_EQ(folderMovedSince(mounted.places), b);  // and unmounted again
    ::rmdir(b.c_str());
    EXPECT_EQ(folderMovedSince(bare.places), b);  // gone
}

// `watch` with a disk that comes for a moment: it is seen connected, and pulled out (lazily, as in use)
// just as its run starts. Whether the walk had begun or not, the catalogue is the one it had.
TEST(CliVolume, WatchKeepsTheCatalogueOfADiskPulledAsItsRunStarts) {
    for (DiskKind kind : {DiskKind::Ext4, DiskKind::Tmpfs}) {
        SCOPED_TRACE(kindName(kind));
        Home h;
        Disk disk(kind, h.dir, 30, 100);
        std::string why;
        if (!disk.make(why) || !disk.plug(why)) GTEST_SKIP() << "no disks here: " << why;
        const std::string stem = h.add("Usb", disk.point());
        ASSERT_EQ(h.cli({"edit", "Usb", "--index-on-connect", "yes", "--tick", "off"}).status, 0);
        ASSERT_EQ(h.cli({"index", "Usb"}).status, 0);
        ASSERT_TRUE(disk.pull());
        const std::string before = h.kept(stem);

        TempDir io;
        const pid_t watch = startCli({"--home", h.dir.path(), "watch"}, io / "out", io / "err");
        auto waitFor = [&](const std::string& file, const std::string& text, auto limit) {
            const auto end = Clock::now() + limit;
            while (readFile(file).find(text) == std::string::npos) {
                if (Clock::now() > end) return false;
                std::this_thread::sleep_for(100us);  // the pull follows the look within a fraction of a ms
            }
            return true;
        };
        ASSERT_TRUE(waitFor(io / "err", "watching", 10s)) << readFile(io / "err");
        const auto plugged = Clock::now();
        ASSERT_TRUE(disk.plug(why)) << why;
        const bool seen = waitFor(io / "err", "Usb: disk connected", 5s);
        disk.pull(true);
        const auto mountedFor = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - plugged);
        std::cout << "[ measured ] mounted for " << mountedFor.count() << " ms\n";
        EXPECT_TRUE(seen) << readFile(io / "err");
        const bool ran = waitFor(io / "out", "\n", 10s);
        ::kill(watch, SIGTERM);
        waitExit(watch);
        ASSERT_TRUE(ran) << readFile(io / "err");
        const auto lines = splitLines(readFile(io / "out"));
        ASSERT_EQ(lines.size(), 1u);
        const auto f = splitTabs(lines[0]);
        ASSERT_EQ(f.size(), 7u);
        EXPECT_EQ(f[2], "connected");
        EXPECT_EQ(f[3], "Error: Path not Found");
        EXPECT_EQ(h.kept(stem), before);
        EXPECT_NE(readFile(io / "err").find("Usb: "), std::string::npos);
    }
}

}  // namespace
}  // namespace tolvik::test
