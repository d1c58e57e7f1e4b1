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
#include "core/format.h"
#include "index/semaphore.h"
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

int compareRows(const ResultTable& t, size_t a, size_t b, const std::string& key) {
    if (key == "name") return compareFoldedText(t.name(a), t.name(b));
    if (key == "folder") return compareFoldedText(t.folder(a), t.folder(b));
    if (key == "extension") return compareFoldedText(t.extensionKey(a), t.extensionKey(b));
    if (key == "database") return compareFoldedText(t.database(a), t.database(b));
    int64_t x = key == "size" ? t.sizeBytes(a) : t.modifiedSeconds(a);
    int64_t y = key == "size" ? t.sizeBytes(b) : t.modifiedSeconds(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// TSV cells: backslash, TAB, CR and LF written as \\, \t, \r, \n so that every row is one line of
// nine cells whatever the names hold.
void putTsvCell(std::string& out, const std::string& s) {
    for (char c : s) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                out += c;
        }
    }
}

// JSON string; bytes that are not UTF-8 become U+FFFD.
void putJsonString(std::string& out, const std::string& s) {
    out += '"';
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    for (size_t i = 0; i < n;) {
        unsigned char c = p[i];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
            ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else {
            size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
            bool ok = len > 0 && i + len <= n && c <= 0xF4;
            for (size_t k = 1; ok && k < len; ++k) ok = (p[i + k] & 0xC0) == 0x80;
            if (ok && len == 3) {
                unsigned second = p[i + 1];
                ok = !(c == 0xE0 && second < 0xA0) && !(c == 0xED && second > 0x9F);
            }
            if (ok && len == 4) {
                unsigned second = p[i + 1];
                ok = !(c == 0xF0 && second < 0x90) && !(c == 0xF4 && second > 0x8F);
            }
            if (ok) {
                out.append(s, i, len);
                i += len;
            } else {
                out += "\xEF\xBF\xBD";
                ++i;
            }
        }
    }
    out += '"';
}

int runSearchCommand(Args& args) {
    Options opt(args.rest, {"mode", "db", "from", "to", "min", "max", "content", "sort", "format"},
                {"case", "whole", "desc"});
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
    std::string format = opt.last("format").value_or("tsv");
    if (format != "tsv" && format != "paths" && format != "json")
        return usageError("unknown --format '" + format + "' (tsv, paths or json)");

    Program program = loadProgram(args);
    TolvikState& state = *program.state;
    // With no stored selection, every database with items is searched.
    if (!program.searchTicksStored)
        for (auto& r : state.searchList) r.ticked = true;
    if (semaphoreInUse(state.semaphorePath())) {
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
        const bool desc = opt.flag("desc");
        results.sortRows([&](size_t a, size_t b) {
            int c = compareRows(results, a, b, sortKey);
            return desc ? c > 0 : c < 0;
        });
    }

    std::string out;
    auto flush = [&out] {
        std::cout.write(out.data(), static_cast<std::streamsize>(out.size()));
        out.clear();
    };
    if (format == "json") out += "[";
    for (size_t i = 0; i < results.size(); ++i) {
        const ResultEntry r = results.entry(i);
        const std::string* cells[] = {&r.Name,     &r.Folder,  &r.Extension,   &r.Size,    &r.Modified,
                                      &r.Database, &r.RawSize, &r.RawModified, &r.TypeFile};
        if (format == "paths") {
            out += r.Folder;
            out += r.Name;
            out += '\n';
        } else if (format == "tsv") {
            for (size_t k = 0; k < 9; ++k) {
                if (k) out += '\t';
                putTsvCell(out, *cells[k]);
            }
            out += '\n';
        } else {
            static const char* keys[] = {"Name",     "Folder",  "Extension",   "Size",    "Modified",
                                         "Database", "RawSize", "RawModified", "TypeFile"};
            out += i ? ",\n{" : "\n{";
            for (size_t k = 0; k < 9; ++k) {
                if (k) out += ", ";
                out += '"';
                out += keys[k];
                out += "\": ";
                putJsonString(out, *cells[k]);
            }
            out += "}";
        }
        if (out.size() > (1 << 16)) flush();
    }
    if (format == "json") out += results.empty() ? "]\n" : "\n]\n";
    flush();
    std::cout.flush();

    for (const auto& p : summary.problems) std::cerr << "tolvik-cli: " << p << "\n";
    std::cerr << "Found: " << FormatCount(summary.found) << "  Databases: " << summary.databases << "  Time: "
              << FormatDuration(static_cast<int32_t>(std::min<int64_t>(summary.elapsedMs, INT32_MAX)))
              << "  Skipped lines: " << FormatCount(summary.skippedLines)
              << (summary.outcome == SearchOutcome::Stopped ? "  (stopped)" : "") << "\n";
    if (!std::cout) return kExitFailure;
    return summary.problems.empty() ? kExitOk : kExitFailure;
}

const CliCommand reg(
    30, "search",
    "search [--mode full|classic|fuzzy|sensitive] [--db DB]... [--from YYYY-MM-DD] [--to YYYY-MM-DD]\n"
    "             [--min SIZE] [--max SIZE] [--content TEXT [--case] [--whole]]\n"
    "             [--sort name|folder|extension|size|modified|database] [--desc] [--format tsv|paths|json] "
    "QUERY",
    "Searches the catalogued databases as the Search button does and prints one line per result,\n"
    "sorted by extension (folders first, names without one last) unless --sort says otherwise;\n"
    "--desc reverses the order of the sort key. Ctrl-C stops the search and prints what it found.\n"
    "QUERY: words (all must match), \"//\" between alternatives, <word> for words the folder path\n"
    "must contain, * and ? wildcards. DB is a database title or its file name; the default is the\n"
    "search selection ticked in tolvik.ini (every database with items when none is stored).\n"
    "SIZE is a whole number with an optional unit B, KB, MB, GB or TB (powers of 1024); dates are\n"
    "days of the wall clock, both ends included. --content keeps files whose text holds the words.\n"
    "tsv: Name, Folder, Extension, Size, Modified, Database, RawSize, RawModified, TypeFile, with\n"
    "\\ TAB CR LF written as \\\\ \\t \\r \\n; paths: folder and name; json: an array of objects with\n"
    "those fields. A summary (found, databases, time, skipped lines) goes to stderr. Exit status 1\n"
    "while an index run is writing (semaphore file) or when a database could not be read.",
    runSearchCommand);

}  // namespace
}  // namespace tolvik::cli
