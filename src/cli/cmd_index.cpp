// tolvik-cli index: the Index button (and, with --due, the schedule timer) from the command line.
#include <CLI/CLI.hpp>
#include <iostream>

#include "cli/database_args.h"
#include "cli/guards.h"
#include "cli/progress.h"
#include "cli/signal_stop.h"
#include "core/format.h"
#include "core/local_time.h"
#include "core/terminal_text.h"
#include "index/index_run.h"

namespace tolvik::cli {
namespace {

// The command line's 250 ms index timer, on the signal watcher's thread: prints the run's published
// progress as one live line on stderr when that is a terminal.
class ProgressPrinter {
  public:
    explicit ProgressPrinter(const IndexProgress& progress) : progress_(progress) {}
    void operator()() {
        const std::string title = progress_.title();
        // Before the first database starts there is no title and no start time to count from.
        if (!line_.live() || title.empty()) return;
        std::string head = title + ": " + FormatCount(progress_.items()) + " items, ";
        if (const int64_t total = progress_.fingerprintBytesToRead(); total > 0)
            head += "fingerprints " + FormatSize(progress_.fingerprintBytesRead()) + " of " +
                    FormatSize(total) + ", ";
        line_.show(head + FormatDuration(static_cast<int32_t>(nowMillis() - progress_.startMs())) + " ",
                   progress_.path());
    }
    void clear() { line_.clear(); }

  private:
    const IndexProgress& progress_;
    ProgressLine line_;
};

class IndexCommand : public Command {
  public:
    void define(CLI::App& app) override {
        app.add_option("DB", names_, "Databases to index (titles or file stems); default: the ticked ones");
        app.add_flag("--due", due_, "Index the scheduled databases whose start has passed (for cron)");
        app.add_flag(
            "--allow-empty", allowEmpty_,
            "Let a database that has entries be replaced by an empty one when its folders hold nothing");
        app.footer(
            "Re-indexes the databases named, or the ticked ones when none is named. With --due, indexes\n"
            "once the scheduled databases whose start has passed, as the window program's schedule does,\n"
            "and moves their starts into the future: */5 * * * * tolvik-cli index --due\n"
            "Prints one line per database, fields separated by TAB: Title, Status, Items, Size (bytes),\n"
            "Duration (seconds); a live progress line goes to stderr when it is a terminal. Ctrl-C or\n"
            "SIGTERM stops the run and, unlike the window's Stop button, never shrinks a database:\n"
            "databases finished before stay recorded, the one in progress keeps its previous files and\n"
            "counts and reads \"Stopped\" (exit status 130 for SIGINT, 143 for SIGTERM). Exit status 1\n"
            "when a database could not be indexed or nothing is ticked.\n"
            "A database is indexed only while each include folder lies on the volume recorded for it (its\n"
            "disk is connected); otherwise it keeps its files and reads \"Error: Path not Found\", and "
            "stderr\n"
            "says \"not connected: FOLDER\". A walk that finds nothing never empties a database that has\n"
            "entries unless --allow-empty is given (never with --due): without it the database keeps its\n"
            "files and reads \"Stopped\", and the exit status is 1.");
    }
    int run(const Args& args) override;

  private:
    std::vector<std::string> names_;
    bool due_ = false;
    bool allowEmpty_ = false;
};

int IndexCommand::run(const Args& args) {
    if (due_ && !names_.empty()) return usageError("index --due takes no database names");
    if (due_ && allowEmpty_)
        return usageError(
            "index --due never empties a database; --allow-empty is for databases named or ticked");
    if (!requireProgramFolder(args)) return kExitUsage;

    Program p = loadProgram(args);
    TolvikState& state = *p.state;
    // The window program keeps its own catalogue and would overwrite what this run records.
    if (refuseCatalogueChange(state)) return kExitFailure;
    if (refuseWhileIndexing(state, state)) return kExitFailure;

    IndexRun run(state);
    run.setHistoryBytes(int64_t(p.state->historyMegabytes) << 20);
    run.setFingerprintNames(p.state->fingerprints);
    run.setArchiveNames(p.state->archives);
    run.setArchiveReadBudget(int64_t(p.state->archiveBudgetMegabytes) << 20);
    std::vector<int> rows;
    for (const auto& name : names_) {
        int row = findDatabase(state, name);
        if (row < 0) return kExitUsage;
        rows.push_back(row);
    }
    // The ticked databases are chosen now: ticks other commands change during the run (each save takes
    // the ticks from the files) change the next run, not this one.
    if (names_.empty() && !due_)
        for (size_t i = 0; i < state.indexList.size(); ++i)
            if (state.indexList[i].ticked) rows.push_back(static_cast<int>(i));
    run.chooseRows(rows);
    // An interrupted run never shrinks a database: the one in progress keeps its previous files.
    run.setStopKeepsOldFiles(true);
    run.setTicksFromFiles(true);
    // A database whose folders hold nothing now (a disk whose mount point folder stayed behind, most often)
    // is emptied only when asked for.
    if (allowEmpty_) run.setConfirmEmpty([](const std::string&, std::stop_token) { return true; });

    // The run goes on this thread; Ctrl-C and SIGTERM reach its stop token through the watcher, which
    // also prints the progress the walk publishes.
    ProgressPrinter printer(run.progress());
    std::optional<IndexPress> press;
    bool stopped = false;
    int stopStatus = 0;
    {
        SignalStop signals({}, [&printer] { printer(); });
        run.setStopSource(signals.source());
        if (due_) {
            press = run.scheduledTick(nowLocalSeconds());
        } else {
            press = run.press();
        }
        stopped = signals.stopped();
        stopStatus = signals.exitStatus();
    }
    printer.clear();
    if (!press) return kExitOk;  // nothing is due

    switch (*press) {
        case IndexPress::NothingTicked:
            std::cerr << "tolvik-cli: no database is ticked; tick some with 'tolvik-cli tick DB...' or name "
                         "them: 'tolvik-cli index DB...' ('tolvik-cli list' shows them)\n";
            return kExitFailure;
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
        const DatabaseEntry& e = v.entry;  // as recorded, whatever rows other commands added meanwhile
        // The same raw values as `list`: plain numbers, sizes in bytes, the duration in seconds.
        std::cout << plainCell(e.Name) << '\t' << plainCell(e.Status) << '\t' << plainCell(e.Items) << '\t'
                  << plainCell(e.SizeBytes) << '\t' << DurationToSeconds(e.TimeIndex) << '\n';
        // A write error, a folder missing or not on its volume ("not connected: FOLDER"), or a disk that
        // went away during the walk.
        if (v.outcome == DatabaseOutcome::WriteError ||
            (v.outcome == DatabaseOutcome::PathNotFound && !v.message.empty()))
            std::cerr << "tolvik-cli: " << forTerminal(e.Name + ": " + v.message, stderr) << "\n";
        if (v.outcome == DatabaseOutcome::EmptyRefused)
            std::cerr << "tolvik-cli: " << forTerminal(e.Name, stderr)
                      << ": its folders hold nothing now; its previous files and counts are kept (give "
                         "--allow-empty to replace them with an empty database)\n";
        const FingerprintReport& f = v.fingerprints;
        if (f.failed > 0)
            std::cerr << "tolvik-cli: " << forTerminal(e.Name, stderr) << ": " << f.failed
                      << " files could not be read or changed while read; they have no fingerprint\n";
        if (!f.problem.empty())
            std::cerr << "tolvik-cli: " << forTerminal(e.Name + ": " + f.problem, stderr) << "\n";
        const ArchiveReport& ar = v.archives;
        if (ar.taken)
            std::cerr << "tolvik-cli: " << forTerminal(e.Name, stderr) << ": archives listed " << ar.listed
                      << ", partly listed " << ar.partly << ", unreadable " << ar.unreadable << "\n";
        if (!ar.problem.empty())
            std::cerr << "tolvik-cli: " << forTerminal(e.Name + ": " + ar.problem, stderr) << "\n";
        failed = failed || (v.outcome != DatabaseOutcome::Completed && v.outcome != DatabaseOutcome::Stopped);
    }
    failed = !outputWritten() || failed;
    for (const auto& problem : run.problems())
        std::cerr << "tolvik-cli: " << forTerminal(problem, stderr) << "\n";
    if (stopped) {
        std::cerr << "tolvik-cli: index run stopped; the database in progress keeps its previous files\n";
        return stopStatus;
    }
    return failed ? kExitFailure : kExitOk;
}

const CliCommand<IndexCommand> reg(40, "index", "index [--allow-empty] [DB ...] | index --due",
                                   "Re-index databases (the ticked ones, named ones, or --due)");

}  // namespace
}  // namespace tolvik::cli
