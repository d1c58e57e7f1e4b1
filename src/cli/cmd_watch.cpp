// tolvik-cli watch: for machines without the window program, its schedule timer and its indexing of a
// database whose disk is connected, in the foreground until SIGINT or SIGTERM.
#include <signal.h>
#include <time.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <iostream>
#include <set>
#include <stop_token>
#include <thread>

#include "cli/common.h"
#include "cli/guards.h"
#include "core/connected.h"
#include "core/format.h"
#include "core/local_time.h"
#include "core/mount_table.h"
#include "core/single_instance.h"
#include "core/terminal_text.h"
#include "index/index_run.h"
#include "index/schedule.h"
#include "store/catalogue_update.h"

namespace tolvik::cli {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often the scheduled databases are looked at, as the window's schedule timer and `index --due` do.
constexpr auto kDueInterval = std::chrono::seconds(60);
// After a mount change, the table is read once it has been quiet this long (a desktop's automounter
// makes and removes the mount point folder around the mount itself), but no later than kSettleLimit.
constexpr milliseconds kSettle(300);
constexpr milliseconds kSettleLimit(2000);

// The signal that asked the watch to end (SIGINT or SIGTERM), 0 while none did.
// Set by the signal handler, read by the watch and by the thread that stops a run: lock-free, so safe in
// a handler and between threads.
std::atomic<int> gStopRequested{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void onWatchStopSignal(int sig) { gStopRequested = sig; }

// Catches SIGINT and SIGTERM for the life of the object. `waitMask` is the signal mask to wait with:
// the waits block both signals until they sleep, so a signal that arrives just before a wait ends it.
class StopSignals {
  public:
    StopSignals() {
        gStopRequested = 0;
        struct sigaction sa {};
        sa.sa_handler = onWatchStopSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        ::sigaction(SIGINT, &sa, &oldInt_);
        ::sigaction(SIGTERM, &sa, &oldTerm_);
        sigemptyset(&stopSet_);
        sigaddset(&stopSet_, SIGINT);
        sigaddset(&stopSet_, SIGTERM);
    }
    ~StopSignals() {
        ::sigaction(SIGINT, &oldInt_, nullptr);
        ::sigaction(SIGTERM, &oldTerm_, nullptr);
    }

    // Whether the mount table changed within `wait`; false at once when a stop was asked for.
    bool waitForMountChange(MountTableChanges& mounts, milliseconds wait) {
        sigset_t old;
        ::sigprocmask(SIG_BLOCK, &stopSet_, &old);
        bool changed = false;
        if (!gStopRequested) {
            sigset_t waitMask = old;
            sigdelset(&waitMask, SIGINT);
            sigdelset(&waitMask, SIGTERM);
            changed = mounts.changed(wait, &waitMask);
        }
        ::sigprocmask(SIG_SETMASK, &old, nullptr);
        return changed && !gStopRequested;
    }

  private:
    struct sigaction oldInt_ {
    }, oldTerm_{};
    sigset_t stopSet_;
};

// The local date and time now, as "YYYY-MM-DD HH:MM:SS".
std::string nowText() {
    time_t t = ::time(nullptr);
    struct tm local {};
    ::localtime_r(&t, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
    return buf;
}

// What the watch remembers between two looks at the catalogue and the mount table.
class Watch {
  public:
    explicit Watch(const Args& args) : args_(args) {}

    // One look: the opted-in databases whose disk went from not connected to connected since the last look
    // join the queue; with `dueTick`, the scheduled databases that are due are marked as the schedule timer
    // marks them. Then one index run, as a scheduled run, visits them all and prints its line.
    void look(bool dueTick);

  private:
    void runIndex(TolvikState& state, bool dueTick, int64_t historyBytes);

    const Args& args_;
    ConnectionTracker tracker_;
    std::set<std::string> queued_;  // RealNames connected since, not yet indexed
    bool windowNoticeShown_ = false;
};

void Watch::look(bool dueTick) {
    Program p = loadProgram(args_);
    TolvikState& state = *p.state;
    // Each database's disk, from one read of the mount table. A database seen for the first time (the
    // watch's start, or one made since) has nothing to compare with: only a change counts.
    const std::vector<Connection> connections = connectionOfDatabases(state.indexList, state.vPathDB);
    for (int r : tracker_.update(state.indexList, connections)) {
        const DatabaseEntry& e = state.indexList[static_cast<size_t>(r)].entry;
        const Connection& c = connections[static_cast<size_t>(r)];
        std::cerr << "tolvik-cli: " << forTerminal(e.Name, stderr)
                  << (c.connected ? ": disk connected"
                                  : ": disk not connected (" + forTerminal(c.folder, stderr) + ")")
                  << "\n";
        if (c.connected && indexesOnConnect(*p.state, e.RealName)) queued_.insert(e.RealName);
    }
    // A database deleted, or no longer indexed on connection, leaves the queue.
    std::erase_if(queued_, [&](const std::string& name) {
        return findRowByRealName(state, name) < 0 || !indexesOnConnect(*p.state, name);
    });
    if (queued_.empty() && !dueTick) return;

    // The window program keeps its own catalogue and would overwrite what a run records; it runs its own
    // schedule and connections meanwhile. The queue waits for it to close.
    if (windowOwnsFolder(state.vPathTolvik)) {
        if (!windowNoticeShown_)
            std::cerr << "tolvik-cli: the Tolvik window program is running on " << state.vPathTolvik
                      << "; no index run starts here until it is closed\n";
        windowNoticeShown_ = true;
        return;
    }
    windowNoticeShown_ = false;
    runIndex(state, dueTick, int64_t(p.state->historyMegabytes) << 20);
}

void Watch::runIndex(TolvikState& state, bool dueTick, int64_t historyBytes) {
    // Queued as a due scheduled database is: its due mark set, the run started as the schedule timer
    // starts it.
    bool any = dueTick && markDueDatabases(state, nowLocalSeconds());
    if (!dueTick)
        for (IndexRow& row : state.indexList) row.entry.ScheduledRun = "False";
    for (IndexRow& row : state.indexList) {
        if (!queued_.count(row.entry.RealName)) continue;
        row.entry.ScheduledRun = "True";
        any = true;
    }
    if (!any || gStopRequested) return;

    IndexRun run(state);
    run.setHistoryBytes(historyBytes);
    run.setFingerprintNames(readFingerprintNames(state));
    run.setArchiveNames(readArchiveNames(state));
    run.setArchiveReadBudget(int64_t(readArchiveBudgetMegabytes(state)) << 20);
    run.setStopKeepsOldFiles(true);  // a stopped run never shrinks a database
    run.setTicksFromFiles(true);
    // A stop signal during the walk stops it at the next entry: the flag the handler sets is turned into
    // the run's stop by a small watcher thread while the run works.
    std::stop_source signalled;
    run.setStopSource(signalled);
    std::jthread signalWatch([&signalled](std::stop_token runEnded) {
        while (!runEnded.stop_requested()) {
            if (gStopRequested) {
                signalled.request_stop();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    state.vScheduled = true;
    const IndexPress press = run.press();
    signalWatch.request_stop();
    signalWatch.join();

    switch (press) {
        case IndexPress::Ran:
            break;
        case IndexPress::StopIndexNotice:
            std::cerr << "tolvik-cli: another index run is active; the watch tries again in a minute\n";
            return;
        case IndexPress::DatabaseFolderMissing:
            std::cerr << "tolvik-cli: the databases folder does not exist: " << state.vPathDB << "\n";
            return;
        default:
            for (const auto& problem : run.problems())
                std::cerr << "tolvik-cli: " << forTerminal(problem, stderr) << "\n";
            return;
    }

    // One line per run: when it ended, then per database its title, why it ran, and the raw values that
    // `index` prints (status, items, size in bytes, duration in seconds).
    std::string line = nowText();
    for (const VisitedDatabase& v : run.visited()) {
        const DatabaseEntry& e = v.entry;
        const bool connected = queued_.erase(v.realName) > 0;
        line += '\t' + plainCell(e.Name) + '\t' + (connected ? "connected" : "due") + '\t' +
                plainCell(e.Status) + '\t' + plainCell(e.Items) + '\t' + plainCell(e.SizeBytes) + '\t' +
                std::to_string(DurationToSeconds(e.TimeIndex));
        // A write error, a disk not connected, or one that went away during the walk.
        if (v.outcome == DatabaseOutcome::WriteError ||
            (v.outcome == DatabaseOutcome::PathNotFound && !v.message.empty()))
            std::cerr << "tolvik-cli: " << forTerminal(e.Name + ": " + v.message, stderr) << "\n";
    }
    if (!run.visited().empty()) {  // none when its databases were deleted meanwhile
        std::cout << line << '\n';
        outputWritten();
    }
    for (const auto& problem : run.problems())
        std::cerr << "tolvik-cli: " << forTerminal(problem, stderr) << "\n";
}

class WatchCommand : public Command {
  public:
    void define(CLI::App& app) override {
        app.footer(
            "Runs in the foreground until Ctrl-C or SIGTERM, for machines without the window program:\n"
            "indexes a database set with 'tolvik-cli edit DB --index-on-connect yes' whenever its disk\n"
            "goes from not connected to connected (it watches the mount table; nothing polls), and once a\n"
            "minute the scheduled databases that are due, as 'index --due' does. Prints one line per\n"
            "index run, fields separated by TAB: the local date and time it ended, then per database\n"
            "Title, why (connected or due), Status, Items, Size (bytes) and Duration (seconds). A stop\n"
            "during a run keeps the previous files of the database in progress; the exit status is then 0.\n"
            "Refuses to start while the window program runs on the same program folder (exit status 1).\n"
            "A systemd user unit runs it at login: systemctl --user enable --now tolvik-watch.service");
    }
    int run(const Args& args) override;
};

int WatchCommand::run(const Args& args) {
    if (!requireProgramFolder(args)) return kExitUsage;
    {
        Program p = loadProgram(args);
        if (refuseCatalogueChange(*p.state)) return kExitFailure;
    }
    MountTableChanges mounts;
    if (!mounts.valid()) {
        std::cerr << "tolvik-cli: cannot read the mount table /proc/self/mountinfo; nothing to watch\n";
        return kExitFailure;
    }
    StopSignals signals;
    Watch watch(args);
    // The first look takes every database's state to compare with, and runs the due ones.
    watch.look(true);
    std::cerr << "tolvik-cli: watching the databases of " << programFolder(args)
              << " (Ctrl-C or SIGTERM stops)\n";
    auto nextDue = Clock::now() + kDueInterval;
    while (!gStopRequested) {
        const auto now = Clock::now();
        if (now >= nextDue) {
            watch.look(true);
            nextDue = Clock::now() + kDueInterval;
            continue;
        }
        const auto wait = std::chrono::duration_cast<milliseconds>(nextDue - now) + milliseconds(1);
        if (!signals.waitForMountChange(mounts, wait)) continue;
        // Let a burst of changes pass before the table is read.
        const auto settleEnd = Clock::now() + kSettleLimit;
        while (Clock::now() < settleEnd && signals.waitForMountChange(mounts, kSettle)) {
        }
        if (!gStopRequested) watch.look(false);
    }
    std::cerr << "tolvik-cli: watch stopped\n";
    return outputWritten() ? kExitOk : kExitFailure;
}

const CliCommand<WatchCommand> reg(
    45, "watch", "watch", "Index databases when their disk is connected, and scheduled ones when due");

}  // namespace
}  // namespace tolvik::cli
