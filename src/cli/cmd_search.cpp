// tolvik-cli search: the search run over the databases of the search selection, results on stdout.
// Three steps: parse the options into a request, select the databases, write the rows.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <QDate>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>

#include "cli/command.h"
#include "cli/common.h"
#include "cli/guards.h"
#include "cli/progress.h"
#include "cli/search_output.h"
#include "cli/signal_stop.h"
#include "core/format.h"
#include "core/local_time.h"
#include "core/terminal_text.h"
#include "search/result_export.h"
#include "search/result_table.h"
#include "search/search_run.h"
#include "store/database_lookup.h"

namespace tolvik::cli {
namespace {

// Runs a search over the catalogued databases and writes the rows found to stdout, with problems
// and a summary on stderr. Options are first checked and turned into a request, then the databases
// are selected in the loaded state, and only then does the search run. Rows flow from the run
// through a progress-showing sink into a result table, which is sorted if asked and written after
// the run has ended. The state and the table are shared by reference, so they must outlive the
// sink. An interrupted search takes the same path to the output as a finished one.
const char* const kModes[] = {"full", "classic", "fuzzy", "sensitive"};

// YYYY-MM-DD -> day number of the local-seconds encoding.
bool parseDay(const std::string& s, int64_t& day) {
    // The length test keeps the input to exactly ten characters before Qt parses it. For example
    // 1970-01-02 gives day 1 and 2024-01-01 gives 19723. On failure day is left as it was.
    if (s.size() != 10) return false;
    QDate d = QDate::fromString(QString::fromStdString(s), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) return false;
    day = QDate(1970, 1, 1).daysTo(d);
    return true;
}

// What the command line asked for, checked.
struct SearchRequest {
    // Filled by parse(); the part that runSearch() receives, while the other fields steer
    // selection, sorting and output.
    SearchOptions options;
    std::vector<std::string> databases;  // --db names; empty: the stored selection
    // Given --desc without --sort, parse() puts "extension" here, so the reversal has a key to
    // work on.
    std::string sortKey;                 // empty: the run's order (by extension)
    bool descending = false;
    std::string format = "tsv";
    bool header = false;
    bool archiveColumn = false;  // tsv: a last InArchive column
};

// Passes every row on to the table and shows, on a terminal, what the run is doing once it has taken
// more than a second: the database being read, the rows found, and for --content the files read.
class ProgressSink : public ResultSink {
  public:
    // Keeps references only: both objects must be created before the sink and stay alive as long
    // as it does, as run() arranges.
    ProgressSink(const TolvikState& state, ResultTable& table) : state_(state), table_(table) {}
    void add(const FoundItem& item) override {
        table_.add(item);
        // The mask is zero when the size is a multiple of 65536 (65536, 131072 and so on). The row
        // is added first, so the count tested includes it, and the clock is not consulted for
        // every row.
        if ((table_.size() & 65535) == 0) tick();
    }
    void rowStatusChanged(size_t row) override {
        // The row is an index into searchList. One outside the list leaves the last known database
        // in place, but is still passed on to the table.
        if (row < state_.searchList.size()) database_ = row;
        table_.rowStatusChanged(row);
        tick();
    }
    // The count and path are updated before tick(), so the line shows the file now reported.
    void contentFile(const std::string& path) override {
        ++files_;
        path_ = path;
        tick();
        table_.contentFile(path);
    }
    void problem(const std::string& message) override { table_.problem(message); }
    void finished(const SearchSummary& summary) override {
        // The live line is removed before the table gets the summary, so that later messages on
        // the terminal do not run into it.
        line_.clear();
        table_.finished(summary);
    }
    // Called at each database, once per content file and every 65536 results.
    void tick() {
        // Two limits apply: the line's own 250 ms interval, and a first second in which nothing is
        // shown, so a quick search leaves the terminal alone.
        if (!line_.due(250) || nowMillis() - start_ < 1000) return;
        std::string head = "Searching";
        // Until a database has been reported the index is SIZE_MAX, the test fails and the line
        // reads just "Searching: N found".
        if (database_ < state_.searchList.size()) head += " " + state_.searchList[database_].entry.Name;
        head += ": " + FormatCount(static_cast<int64_t>(table_.size())) + " found";
        if (files_ > 0) head += ", " + FormatCount(files_) + " files read ";
        line_.show(head, files_ > 0 ? path_ : "");
    }

  private:
    const TolvikState& state_;
    ResultTable& table_;
    ProgressLine line_;
    // Set when the sink is constructed, which run() does after loading and selecting; that earlier
    // time does not count towards the first second.
    int64_t start_ = nowMillis();
    // SIZE_MAX stands for no database yet, since 0 would name the first row of the list.
    size_t database_ = SIZE_MAX;
    int64_t files_ = 0;
    std::string path_;
};

class SearchCommand : public Command {
  public:
    void define(CLI::App& app) override {
        // Kept for given(), which asks the parser whether an option was present. define() must
        // therefore have run before run().
        app_ = &app;
        app.add_option("QUERY", query_, "Words to find (after \"--\" when one starts with \"-\")");
        app.add_option("--mode,-m", mode_, "full (default), classic, fuzzy or sensitive")
            ->check(CLI::IsMember({"full", "classic", "fuzzy", "sensitive"}));
        // Each --db takes a single value, so the words after it still reach QUERY: "--db Photos
        // cat" searches Photos for cat. TakeAll then gathers the values of repeated options into
        // the list.
        app.add_option("--db", dbs_, "Search this database (title or file stem); repeat for several")
            ->type_name("DB")
            ->allow_extra_args(false)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        app.add_option("--from", from_, "Modified on or after this day")->type_name("YYYY-MM-DD");
        app.add_option("--to", to_, "Modified on or before this day")->type_name("YYYY-MM-DD");
        app.add_option("--min", min_, "At least this size: N[B|KB|MB|GB|TB]")->type_name("SIZE");
        app.add_option("--max", max_, "At most this size: N[B|KB|MB|GB|TB]")->type_name("SIZE");
        app.add_option("--content", content_, "Keep files whose text holds these words (reads the files)")
            ->type_name("TEXT");
        app.add_flag("--case", case_, "--content: match the letter case");
        app.add_flag("--whole", whole_, "--content: whole words only");
        // The accepted keys must match those in the table of sortResults(); a key missing there
        // would pass this check and sort nothing.
        app.add_option("--sort", sort_, "Order by name, folder, extension, size, modified or database")
            ->check(CLI::IsMember({"name", "folder", "extension", "size", "modified", "database"}));
        app.add_flag("--desc", desc_, "Reverse the order of the sort key");
        app.add_option("--format,-f", format_, "tsv (default), paths or json")
            ->check(CLI::IsMember({"tsv", "paths", "json"}));
        app.add_flag("--header", header_, "tsv: print a first line with the column names");
        app.add_flag("--archives", archives_, "tsv: a last column InArchive (1 for a member of an archive)");
        app.add_flag("--no-archives", noArchives_, "Leave out the members of archives");
        app.footer(
            "Searches the catalogued databases, never the disk (except to read files for --content).\n"
            "QUERY: words that must all match the name; \"//\" between alternatives; <word> for text the\n"
            "folder path must contain; * any run of characters, ? one byte. Modes:\n"
            "  full       each word may occur anywhere in the name, any case:  full 'so'  finds libc.so.6\n"
            "  classic    each word must match the whole name, any case (as find -iname): classic '*.so'\n"
            "  fuzzy      the words must be similar to the whole name: fuzzy 'raport.pdf'\n"
            "  sensitive  as classic, but the letter case must match: sensitive 'README*'\n"
            "Examples:  tolvik-cli search '*.jpg <Canon> // *.png'\n"
            "           tolvik-cli search -m classic --min 1GB --sort size --desc '*'\n"
            "           tolvik-cli search --content 'invoice 2023' --whole '*.txt'\n"
            "           tolvik-cli search -- -draft\n"
            "DB: by default the search selection ticked in tolvik.ini (every database with items when\n"
            "none is stored). Dates are days of the wall clock, both ends included.\n"
            "Output, one row per result, sorted by extension unless --sort is given:\n"
            "  tsv    Name, Folder, Extension, Size, Modified, Database, RawSize (bytes), RawModified\n"
            "         (local seconds), TypeFile (a file, A link, f folder, F link to a folder); \\ TAB CR "
            "LF\n"
            "         inside a value written \\\\ \\t \\r \\n\n"
            "  paths  folder and name\n"
            "  json   an array of objects with the tsv fields, RawSize and RawModified as numbers\n"
            "Members of the archives a database lists are found as rows whose folder is the archive's\n"
            "path and the member's folder (.../photos.zip/DCIM/), \"InArchive\": true in json, and with\n"
            "--archives a last tsv column InArchive (1 or 0); --no-archives leaves them out.\n"
            "A summary (found, databases, time, skipped lines) goes to stderr; Ctrl-C stops the search and\n"
            "prints what it found. Exit status 1 while an index run is writing (semaphore file) or when a\n"
            "database could not be read.");
    }

    // Usage errors are reported before the program folder is checked or anything is loaded. Each
    // step that fails returns its own exit status at once.
    int run(const Args& args) override {
        SearchRequest request;
        if (int rc = parse(request); rc != kExitOk) return rc;
        if (!requireProgramFolder(args)) return kExitUsage;
        Program program = loadProgram(args);
        if (int rc = select(program, request); rc != kExitOk) return rc;
        TolvikState& state = *program.state;

        // Ctrl-C stops the run like the Stop button: what was found is still printed.
        ResultTable results(state.captions);
        ProgressSink sink(state, results);
        SearchSummary summary;
        {
            // The block ends the watcher as soon as the search returns, so it covers neither
            // sorting nor writing. The summary is declared outside the block because it is needed
            // afterwards.
            SignalStop signals;  // Ctrl-C and SIGTERM reach the run through its stop token
            summary = runSearch(state, request.options, sink, signals.token());
        }
        // A refused run has only its message to show; no rows and no summary line are printed.
        if (summary.outcome == SearchOutcome::Refused) {
            std::cerr << "tolvik-cli: " << forTerminal(summary.message, stderr) << "\n";
            return kExitFailure;
        }
        sortResults(results, request);
        // Successful calls do not reset errno, so it is cleared first to keep an older error out
        // of the report. It is saved right after the write because the stderr output that follows
        // may change it.
        errno = 0;
        const bool written = write(results, request);
        const int writeError = errno;

        for (const auto& p : summary.problems) std::cerr << "tolvik-cli: " << forTerminal(p, stderr) << "\n";
        // The elapsed time is 64-bit and the formatter is given 32 bits, so it is capped at
        // INT32_MAX milliseconds, about 24.8 days, before the cast.
        std::cerr << "Found: " << FormatCount(summary.found) << "  Databases: " << summary.databases
                  << "  Time: "
                  << FormatDuration(static_cast<int32_t>(std::min<int64_t>(summary.elapsedMs, INT32_MAX)))
                  << "  Skipped lines: " << FormatCount(summary.skippedLines)
                  << (summary.outcome == SearchOutcome::Stopped ? "  (stopped)" : "") << "\n";
        // Reported after the problems and the summary, so those are seen even when the rows could
        // not be written.
        if (!written) {
            sayOutputNotWritten(writeError);
            return kExitFailure;
        }
        // Being stopped is not a failure in itself: such a search exits with kExitOk as long as it
        // recorded no problems.
        return summary.problems.empty() ? kExitOk : kExitFailure;
    }

  private:
    // Options to a request; usage errors printed.
    int parse(SearchRequest& r) const {
        SearchOptions& so = r.options;
        // The words are joined with single spaces, so "search foo bar" and "search 'foo bar'" ask
        // for the same thing.
        for (const auto& p : query_) so.query += (so.query.empty() ? "" : " ") + p;
        // Trimming serves this test only, which catches a query of nothing but blanks; the query
        // itself is passed on untrimmed.
        if (trimView(so.query).empty()) return usageError("search needs a QUERY");
        // The position in kModes is cast to SearchMode, so both must keep the same order: "fuzzy"
        // is at index 2 and becomes the enumerator with value 2.
        for (size_t i = 0; i < std::size(kModes); ++i)
            if (mode_ == kModes[i]) so.mode = static_cast<SearchMode>(i);
        if (given("--from") || given("--to")) {
            so.dateFilter = true;
            // Both ends start wide open and a given date narrows its own side: with only --from
            // 2024-01-01, fromDay becomes 19723 and toDay stays at its far limit. Halving the
            // extremes leaves room to add or subtract days without overflow.
            so.fromDay = INT64_MIN / 2;
            so.toDay = INT64_MAX / 2;
            if (given("--from") && !parseDay(from_, so.fromDay))
                return usageError("--from '" + from_ + "' is not a date YYYY-MM-DD");
            if (given("--to") && !parseDay(to_, so.toDay))
                return usageError("--to '" + to_ + "' is not a date YYYY-MM-DD");
        }
        if (given("--min") || given("--max")) {
            so.sizeFilter = true;
            // As with the dates, the side that is not given keeps a bound that excludes no valid
            // size.
            so.minSize = 0;
            so.maxSize = INT64_MAX;
            const char* what = "' is not a size (whole number, optional B, KB, MB, GB or TB)";
            if (given("--min") && !parseSizeOption(min_, so.minSize))
                return usageError("--min '" + min_ + what);
            if (given("--max") && !parseSizeOption(max_, so.maxSize))
                return usageError("--max '" + max_ + what);
        }
        if (given("--content")) {
            so.contentFilter = true;
            so.content = content_;
            so.caseSensitive = case_;
            so.wholeWords = whole_;
        } else if (case_ || whole_) {
            // Without --content these flags would have no effect, so they are refused instead of
            // being silently ignored.
            return usageError("--case and --whole go with --content");
        }
        r.databases = dbs_;
        r.descending = desc_;
        // The condition groups as (no sort key and --desc). So --desc alone reverses the default
        // extension order, --sort size --desc keeps "size", and with neither option the key stays
        // empty.
        r.sortKey = sort_.empty() && desc_ ? "extension" : sort_;
        r.format = format_;
        r.header = header_;
        if (header_ && format_ != "tsv") return usageError("--header goes with --format tsv");
        if (archives_ && noArchives_) return usageError("--archives and --no-archives exclude each other");
        // The extra column exists only in the tsv form; write() relies on this check when it picks
        // the archive export without looking at the format.
        if (archives_ && format_ != "tsv") return usageError("--archives goes with --format tsv");
        r.archiveColumn = archives_;
        so.archives = !noArchives_;
        return kExitOk;
    }

    // The databases to read: --db names, else the stored selection (or every one with items).
    static int select(Program& program, const SearchRequest& r) {
        TolvikState& state = *program.state;
        // Comes first, so that no selection is made while an index run is under way.
        if (refuseWhileIndexing(state, state)) return kExitFailure;
        // Sets up the default selection before any --db names are applied to it.
        applyDefaultSearchSelection(state, program.searchTicksStored);
        if (!r.databases.empty()) {
            // A name that cannot be selected counts as a usage error, whereas having nothing to
            // search below is an ordinary failure.
            if (Status s = selectSearchDatabases(state, r.databases); !s) return usageError(s.message);
        }
        if (!anySearchDatabaseTicked(state)) {
            std::cerr << "tolvik-cli: no database to search in " << state.vPathDB
                      << " (index one first, or tick one in the window program's search list)\n";
            return kExitFailure;
        }
        return kExitOk;
    }

    static void sortResults(ResultTable& results, const SearchRequest& r) {
        static const std::pair<const char*, Column> columns[] = {
            {"name", Column::Name}, {"folder", Column::Folder},     {"extension", Column::Extension},
            {"size", Column::Size}, {"modified", Column::Modified}, {"database", Column::Database}};
        // An empty key matches no entry, which leaves the rows in the order the run gave them. The
        // keys are distinct, so at most one sort takes place.
        for (const auto& [key, column] : columns)
            if (r.sortKey == key) results.sort(column, r.descending);
    }

    static bool write(const ResultTable& results, const SearchRequest& r) {
        // The tsv with the InArchive column has its own export format and is not among the values
        // --format accepts, so it is handled before the format name is parsed.
        if (r.archiveColumn)
            return writeShown(STDOUT_FILENO, [&](int fd) {
                return writeResultRows(results, ExportFormat::TsvArchives, r.header, fd);
            });
        OutputFormat format = OutputFormat::Tsv;
        parseOutputFormat(r.format, format);
        // The rows go straight to the file descriptor, not through std::cout, which is why run()
        // looks at errno after a failed write.
        return writeShown(STDOUT_FILENO, [&](int fd) { return writeResults(results, format, r.header, fd); });
    }

    // Tells an option that was typed from one left at its default, which the value alone cannot
    // always show.
    bool given(const char* option) const { return app_->count(option) > 0; }

    CLI::App* app_ = nullptr;
    std::vector<std::string> query_, dbs_;
    // The parser leaves these untouched when an option is absent, so the initial values here are
    // the defaults the help text names.
    std::string mode_ = "full", from_, to_, min_, max_, content_, sort_, format_ = "tsv";
    bool case_ = false, whole_ = false, desc_ = false, header_ = false, archives_ = false,
         noArchives_ = false;
};

const CliCommand<SearchCommand> reg(
    50, "search",
    "search [--mode M] [--db DB]... [--from DAY] [--to DAY] [--min SIZE] [--max SIZE]\n[--content TEXT "
    "[--case] [--whole]] [--sort KEY [--desc]] [--format tsv|paths|json]\n[--header] "
    "[--archives|--no-archives] [--] QUERY",
    "Search the databases by name, date, size and content");

}  // namespace
}  // namespace tolvik::cli
