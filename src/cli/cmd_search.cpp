// tolvik-cli search: the search run over the databases of the search selection, results on stdout.
#include <sys/stat.h>
#include <unistd.h>

#include <QDate>
#include <algorithm>
#include <csignal>
#include <iostream>

#include "cli/command.h"
#include "cli/common.h"
#include "cli/options.h"
#include "cli/search_output.h"
#include "core/format.h"
#include "search/result_table.h"
#include "search/search_run.h"

namespace tolvik::cli {
namespace {

volatile std::sig_atomic_t interrupted = 0;
void onInterrupt(int) { interrupted = 1; }

bool parseMode(const std::string& s, SearchMode& mode) {
    static const std::pair<const char*, SearchMode> names[] = {{"full", SearchMode::Full},
                                                               {"classic", SearchMode::Classic},
                                                               {"fuzzy", SearchMode::Fuzzy},
                                                               {"sensitive", SearchMode::Sensitive}};
    for (const auto& [n, m] : names)
        if (s == n) {
            mode = m;
            return true;
        }
    return false;
}

// YYYY-MM-DD -> day number of the local-seconds encoding.
bool parseDay(const std::string& s, int64_t& day) {
    if (s.size() != 10) return false;
    QDate d = QDate::fromString(QString::fromStdString(s), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) return false;
    day = QDate(1970, 1, 1).daysTo(d);
    return true;
}

// A whole number with an optional unit B, KB, MB, GB or TB (powers of 1024), any case, blanks allowed
// between them.
bool parseSize(const std::string& s, int64_t& bytes) {
    std::string_view t = trimView(s);
    size_t digits = 0;
    while (digits < t.size() && t[digits] >= '0' && t[digits] <= '9') ++digits;
    if (digits == 0) return false;
    std::string unit(trimView(t.substr(digits)));
    for (auto& c : unit) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    static const char* units[] = {"B", "KB", "MB", "GB", "TB"};
    int index = unit.empty() ? 0 : -1;
    for (int i = 0; i < 5; ++i)
        if (unit == units[i]) index = i;
    if (index < 0) return false;
    return sizeFromBox(t.substr(0, digits), index, bytes);
}

int runSearchCommand(Args& args) {
    Options opt(args.rest, {"mode", "db", "from", "to", "min", "max", "content", "sort", "format"},
                {"case", "whole", "desc", "header"});
    if (!opt.ok()) return usageError(opt.error());

    SearchOptions so;
    for (const auto& p : opt.positionals()) so.query += (so.query.empty() ? "" : " ") + p;
    if (trimView(so.query).empty()) return usageError("search needs a QUERY");
    if (auto m = opt.last("mode"); m && !parseMode(*m, so.mode))
        return usageError("unknown --mode '" + *m + "' (full, classic, fuzzy or sensitive)");
    auto from = opt.last("from"), to = opt.last("to");
    if (from || to) {
        so.dateFilter = true;
        so.fromDay = INT64_MIN / 2;
        so.toDay = INT64_MAX / 2;
        if (from && !parseDay(*from, so.fromDay))
            return usageError("--from '" + *from + "' is not a date YYYY-MM-DD");
        if (to && !parseDay(*to, so.toDay)) return usageError("--to '" + *to + "' is not a date YYYY-MM-DD");
    }
    auto min = opt.last("min"), max = opt.last("max");
    if (min || max) {
        so.sizeFilter = true;
        so.minSize = 0;
        so.maxSize = INT64_MAX;
        if (min && !parseSize(*min, so.minSize))
            return usageError("--min '" + *min +
                              "' is not a size (whole number, optional B, KB, MB, GB or TB)");
        if (max && !parseSize(*max, so.maxSize))
            return usageError("--max '" + *max +
                              "' is not a size (whole number, optional B, KB, MB, GB or TB)");
    }
    if (auto c = opt.last("content")) {
        so.contentFilter = true;
        so.content = *c;
        so.caseSensitive = opt.flag("case");
        so.wholeWords = opt.flag("whole");
    } else if (opt.flag("case") || opt.flag("whole")) {
        return usageError("--case and --whole go with --content");
    }
    std::string sortKey = opt.last("sort").value_or(opt.flag("desc") ? "extension" : "");
    static const char* sortKeys[] = {"", "name", "folder", "extension", "size", "modified", "database"};
    if (std::find(std::begin(sortKeys), std::end(sortKeys), sortKey) == std::end(sortKeys))
        return usageError("unknown --sort '" + sortKey + "'");
    std::string formatName = opt.last("format").value_or("tsv");
    OutputFormat format;
    if (!parseOutputFormat(formatName, format))
        return usageError("unknown --format '" + formatName + "' (tsv, paths or json)");

    Program program = loadProgram(args);
    TolvikState& state = *program.state;
    // With no stored selection, every database with items is searched.
    if (!program.searchTicksStored)
        for (auto& r : state.searchList) r.ticked = true;
    struct stat st;
    if (::stat(state.semaphorePath().c_str(), &st) == 0) {
        std::cerr << "tolvik-cli: " << state.captions.get("vCap4180") << "\n";
        return kExitFailure;
    }
    auto dbs = opt.all("db");
    if (!dbs.empty()) {
        for (auto& r : state.searchList) r.ticked = false;
        for (const auto& name : dbs) {
            bool hit = false;
            for (auto& r : state.searchList)
                if (r.entry.Name == name || r.entry.NameRealHide == name) r.ticked = hit = true;
            if (!hit) return usageError("no database with items named '" + name + "'");
        }
    }
    if (std::none_of(state.searchList.begin(), state.searchList.end(),
                     [](const SearchRow& r) { return r.ticked; })) {
        std::cerr << "tolvik-cli: no database to search\n";
        return kExitFailure;
    }

    // Ctrl-C stops the run like the Stop button: what was found is still printed.
    std::signal(SIGINT, onInterrupt);
    state.pump = [&state] {
        if (interrupted) state.vHiloSearchStart = false;
    };
    ResultTable results(state.captions);
    SearchSummary summary = runSearch(state, so, results);
    std::signal(SIGINT, SIG_DFL);
    if (summary.outcome == SearchOutcome::Refused) {
        std::cerr << "tolvik-cli: " << summary.message << "\n";
        return kExitFailure;
    }

    if (!sortKey.empty()) {
        static const std::pair<const char*, Column> columns[] = {
            {"name", Column::Name}, {"folder", Column::Folder},     {"extension", Column::Extension},
            {"size", Column::Size}, {"modified", Column::Modified}, {"database", Column::Database}};
        for (const auto& [key, column] : columns)
            if (sortKey == key) results.sort(column, opt.flag("desc"));
    }
    const bool written = writeResults(results, format, opt.flag("header"), STDOUT_FILENO);

    for (const auto& p : summary.problems) std::cerr << "tolvik-cli: " << p << "\n";
    std::cerr << "Found: " << FormatCount(summary.found) << "  Databases: " << summary.databases << "  Time: "
              << FormatDuration(static_cast<int32_t>(std::min<int64_t>(summary.elapsedMs, INT32_MAX)))
              << "  Skipped lines: " << FormatCount(summary.skippedLines)
              << (summary.outcome == SearchOutcome::Stopped ? "  (stopped)" : "") << "\n";
    if (!written) return kExitFailure;
    return summary.problems.empty() ? kExitOk : kExitFailure;
}

const CliCommand reg(
    30, "search",
    "search [--mode full|classic|fuzzy|sensitive] [--db DB]... [--from YYYY-MM-DD] [--to YYYY-MM-DD]\n"
    "             [--min SIZE] [--max SIZE] [--content TEXT [--case] [--whole]]\n"
    "             [--sort name|folder|extension|size|modified|database] [--desc] [--format tsv|paths|json]\n"
    "             [--header] QUERY",
    "Searches the catalogued databases as the Search button does and prints one line per result,\n"
    "sorted by extension (folders first, names without one last) unless --sort says otherwise;\n"
    "--desc reverses the order of the sort key. Ctrl-C stops the search and prints what it found.\n"
    "QUERY: words (all must match), \"//\" between alternatives, <word> for words the folder path\n"
    "must contain, * and ? wildcards. DB is a database title or its file name; the default is the\n"
    "search selection ticked in tolvik.ini (every database with items when none is stored).\n"
    "SIZE is a whole number with an optional unit B, KB, MB, GB or TB (powers of 1024); dates are\n"
    "days of the wall clock, both ends included. --content keeps files whose text holds the words.\n"
    "tsv: Name, Folder, Extension, Size, Modified, Database, RawSize, RawModified, TypeFile, with\n"
    "\\ TAB CR LF written as \\\\ \\t \\r \\n, after a line of those names with --header; paths: folder\n"
    "and name; json: an array of objects with those fields, RawSize and RawModified as numbers. A summary "
    "(found, databases, time, skipped lines) goes to stderr. Exit status 1\n"
    "while an index run is writing (semaphore file) or when a database could not be read.",
    runSearchCommand);

}  // namespace
}  // namespace tolvik::cli
