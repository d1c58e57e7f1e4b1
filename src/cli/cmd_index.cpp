// tolvik-cli index: the Index button (and, with --due, the schedule timer) from the command line.
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <iostream>

#include "cli/database_args.h"
#include "cli/guards.h"
#include "core/format.h"
#include "core/local_time.h"
#include "core/terminal_text.h"
#include "index/index_run.h"

namespace tolvik::cli {
namespace {

// The signal that asked for the stop (SIGINT or SIGTERM), 0 while none did.
volatile std::sig_atomic_t gStopRequested = 0;

extern "C" void onInterrupt(int sig) { gStopRequested = sig; }

// Installs the Ctrl-C handler for the life of the object and restores the old one afterwards.
class InterruptGuard {
  public:
    InterruptGuard() {
        gStopRequested = 0;
        struct sigaction sa {};
        sa.sa_handler = onInterrupt;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        ::sigaction(SIGINT, &sa, &old_);
        ::sigaction(SIGTERM, &sa, &oldTerm_);
    }
    ~InterruptGuard() {
        ::sigaction(SIGINT, &old_, nullptr);
        ::sigaction(SIGTERM, &oldTerm_, nullptr);
    }

  private:
    struct sigaction old_ {
    }, oldTerm_{};
};

std::string field(const std::string& v) {
    std::string out = forTerminal(v);
    for (char& c : out)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return out;
}

size_t terminalWidth() {
    struct winsize ws {};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 20) return ws.ws_col;
    return 80;
}

// Keeps the start and end of a text that is too long, with "..." between.
std::string elideMiddle(const std::string& text, size_t width) {
    if (text.size() <= width) return text;
    if (width < 5) return text.substr(0, width);
    size_t head = (width - 3) / 2, tail = width - 3 - head;
    return text.substr(0, head) + "..." + text.substr(text.size() - tail);
}

// The command line's pump: turns Ctrl-C into the Stop press, and plays the 250 ms index timer, whose
// panels it prints as one live line on stderr when that is a terminal.
class CliPump {
  public:
    CliPump(TolvikState& state, IndexRun& run) : s_(state), run_(run), live_(::isatty(STDERR_FILENO) == 1) {}

    void operator()() {
        if (gStopRequested && !stopping_ && s_.vHiloIndexStart) {
            stopping_ = true;
            run_.press();  // the Stop Index press: vHiloIndexStart := false, semaphore removed
        }
        int64_t now = nowMillis();
        if (now - lastTick_ < 250) return;
        lastTick_ = now;
        if (!s_.vHiloIndexStart) return;
        run_.TimerIndexTimer();
        const int row = s_.nNumberIndexNow;
        // Before the first database starts there is no title and no start time to count from.
        if (!live_ || row < 0 || row >= static_cast<int>(s_.indexList.size())) return;
        const std::string title = escapeControlCharacters(s_.indexList[row].entry.Name);
        std::string line = title + ": " + FormatCount(s_.vContIndex) + " items, " +
                           FormatDuration(static_cast<int32_t>(run_.elapsedMillis())) + " ";
        size_t width = terminalWidth() - 1;
        if (line.size() < width)
            line += elideMiddle(escapeControlCharacters(s_.vNameFileIndex), width - line.size());
        else
            line = elideMiddle(line, width);
        std::cerr << "\r\033[K" << line << std::flush;
        shown_ = true;
    }

    void clear() {
        if (shown_) std::cerr << "\r\033[K" << std::flush;
        shown_ = false;
    }
    bool stopped() const { return stopping_; }
    // Exit status of a run stopped by a signal: 128 + its number (130 for SIGINT, 143 for SIGTERM).
    int exitStatus() const { return 128 + (gStopRequested ? static_cast<int>(gStopRequested) : SIGINT); }

  private:
    TolvikState& s_;
    IndexRun& run_;
    bool live_;
    bool shown_ = false;
    bool stopping_ = false;
    int64_t lastTick_ = 0;
};

int runIndex(Args& args) {
    Options opt(args.rest, {}, {"due"});
    if (!opt.ok()) return usageError(opt.error());
    const bool due = opt.flag("due");
    if (due && !opt.positionals().empty()) return usageError("index --due takes no database names");

    // The window program keeps its own catalogue and would overwrite what this run records.
    if (refuseCatalogueChange()) return kExitFailure;
    Program p = loadProgram(args);
    TolvikState& state = *p.state;
    if (refuseWhileIndexing(state)) return kExitFailure;

    IndexRun run(state);
    std::vector<int> rows;
    for (const auto& name : opt.positionals()) {
        int row = findDatabase(state, name);
        if (row < 0) return kExitUsage;
        rows.push_back(row);
    }
    run.chooseRows(rows);
    // An interrupted run never shrinks a database: the one in progress keeps its previous files.
    run.setStopKeepsOldFiles(true);

    InterruptGuard interrupt;
    CliPump pump(state, run);
    state.pump = [&pump] { pump(); };
    state.stopSignal = &gStopRequested;  // seen by the walker before every entry

    std::optional<IndexPress> press;
    if (due) {
        press = run.scheduledTick(nowLocalSeconds());
        if (!press) return kExitOk;  // nothing is due
    } else {
        press = run.press();
    }
    pump.clear();
    state.pump = nullptr;
    state.stopSignal = nullptr;

    switch (*press) {
        case IndexPress::NothingTicked:
            std::cerr << "tolvik-cli: no database is ticked; name the databases to index\n";
            return kExitOk;
        case IndexPress::StopSearchNotice:
            std::cerr << "tolvik-cli: " << state.captions.get("vCap4190") << "\n";
            return kExitFailure;
        case IndexPress::StopIndexNotice:
            std::cerr << "tolvik-cli: " << state.captions.get("vCap4180") << "\n";
            return kExitFailure;
        case IndexPress::DatabaseFolderMissing:
            std::cerr << "tolvik-cli: the databases folder does not exist: " << state.vPathDB << "\n";
            return kExitFailure;
        case IndexPress::SemaphoreFailed:
            for (const auto& problem : run.problems()) std::cerr << "tolvik-cli: " << problem << "\n";
            return kExitFailure;
        default:
            break;
    }

    bool failed = !run.problems().empty();
    for (const VisitedDatabase& v : run.visited()) {
        const DatabaseEntry& e = v.entry;
        std::cout << field(e.Name) << '\t' << field(e.Status) << '\t' << field(e.ItemsShown) << '\t'
                  << field(e.SizeShown) << '\t' << field(e.TimeIndex) << '\n';
        if (v.outcome == DatabaseOutcome::WriteError)
            std::cerr << "tolvik-cli: " << e.Name << ": " << v.message << "\n";
        failed = failed || (v.outcome != DatabaseOutcome::Completed && v.outcome != DatabaseOutcome::Stopped);
    }
    std::cout.flush();
    for (const auto& problem : run.problems()) std::cerr << "tolvik-cli: " << problem << "\n";
    if (pump.stopped()) {
        std::cerr << "tolvik-cli: index run stopped; the database in progress keeps its previous files\n";
        return pump.exitStatus();
    }
    return failed ? kExitFailure : kExitOk;
}

const CliCommand reg(
    40, "index", "index [DB ...] | index --due",
    "Re-indexes the databases named by title or file stem, or the ticked ones when none is\n"
    "named. With --due, indexes once the scheduled databases whose start has passed, as the\n"
    "window program's schedule does (for cron), and moves their starts into the future.\n"
    "Prints one line per database, fields separated by TAB: title, status, items, size,\n"
    "duration; a live progress line goes to stderr when it is a terminal. Ctrl-C or SIGTERM\n"
    "stops the run: databases finished before stay recorded, the one in progress keeps its\n"
    "previous files and counts and reads \"Stopped\" (exit status 130 for SIGINT, 143 for\n"
    "SIGTERM). Exit status 1 when a database could not be indexed.",
    runIndex);

}  // namespace
}  // namespace tolvik::cli
