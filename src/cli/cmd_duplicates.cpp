// tolvik-cli duplicates and missing: copies of files across the catalogued databases, judged by name and
// size or by the fingerprints of their contents, and the files of one database that another does not hold.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>

#include "cli/command.h"
#include "cli/common.h"
#include "cli/guards.h"
#include "core/format.h"
#include "core/terminal_text.h"
#include "search/duplicates.h"
#include "search/output_buffer.h"
#include "store/database_lookup.h"

namespace tolvik::cli {
namespace {

const char* const kSameRule =
    "Two file entries are copies when their names are equal byte for byte (with --ignore-case: equal\n"
    "after Unicode case folding) and their sizes are equal; with --same-time their modified times too.\n"
    "Folders and links are never copies.\n"
    "With --by content, two files whose databases keep fingerprints of their contents (tolvik-cli new/edit\n"
    "--fingerprints yes) are copies when their contents are equal, whatever their names; a file without a\n"
    "fingerprint (its database keeps none) is a copy of another by name and size as above.\n";

// --by: "name" (the default) or "content".
void addByOption(CLI::App& app, std::string& by) {
    app.add_option("--by", by, "How copies are judged: name (and size, the default) or content")
        ->check(CLI::IsMember({"name", "content"}));
}

CopySource sourceOf(const CatalogueLists& state, size_t row) {
    const auto& e = state.searchList[row].entry;
    return {e.Name, e.NameRealHide, row};
}

// The problems met while reading, then the summary; the exit status of a command that wrote `written`.
int finish(const CopyReadSummary& read, bool written, int writeError, const std::string& summary) {
    for (const auto& p : read.problems) std::cerr << "tolvik-cli: " << forTerminal(p, stderr) << "\n";
    if (!read.withoutFingerprints.empty()) {
        std::cerr << "tolvik-cli: compared by name and size (no fingerprints):";
        for (size_t i = 0; i < read.withoutFingerprints.size(); ++i)
            std::cerr << (i ? ", " : " ") << forTerminal(read.withoutFingerprints[i], stderr);
        std::cerr << "\n";
    }
    std::cerr << summary << "  Skipped lines: " << FormatCount(read.skippedLines) << "\n";
    if (!written) {
        sayOutputNotWritten(writeError);
        return kExitFailure;
    }
    return read.problems.empty() ? kExitOk : kExitFailure;
}

// Runs `write` on stdout through one buffer (terminals get control characters shown escaped).
template <typename Fn>
bool writeOut(Fn&& write, int& error) {
    errno = 0;
    const bool ok = writeShown(STDOUT_FILENO, [&](int fd) {
        Output out(fd);
        write(out);
        return out.flush();
    });
    error = errno;
    return ok;
}

void putJsonNumber(std::string& out, int64_t v) { out += std::to_string(v); }

class DuplicatesCommand : public Command {
  public:
    void define(CLI::App& app) override {
        app.add_option("--db", dbs_, "Look in this database (title or file stem); repeat for several")
            ->type_name("DB")
            ->allow_extra_args(false)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        app.add_option("--min-size", minSize_,
                       "Only files of at least this size: N[B|KB|MB|GB|TB] (default 1)")
            ->type_name("SIZE");
        app.add_flag("--same-time", sameTime_, "Copies must have the same modified time too");
        app.add_flag("--ignore-case", ignoreCase_, "Compare names after Unicode case folding");
        addByOption(app, by_);
        app.add_option("--format,-f", format_, "tsv (default) or json")
            ->check(CLI::IsMember({"tsv", "json"}));
        app.add_flag("--header", header_, "tsv: print a first line with the column names");
        app.footer(
            std::string("Lists the files that occur more than once in the databases (by default every\n"
                        "database with items).\n") +
            kSameRule +
            "Empty files are left out unless --min-size 0 is given.\n"
            "Groups come most wasted bytes (size x (copies - 1)) first, then by name and size; the copies\n"
            "of a group by database title, folder and place in the database.\n"
            "Output:\n"
            "  tsv   Group (from 1), Size (bytes), Name, Folder, Database, Modified (local seconds), and "
            "with\n"
            "        --by content Rule (content or name-size: what made them copies); \\ TAB CR LF inside a\n"
            "        value written \\\\ \\t \\r \\n\n"
            "  json  an array of groups {\"size\", \"name\", \"copies\": [{\"folder\", \"database\", "
            "\"modified\"}]}\n"
            "        (with --by content each group also has \"rule\")\n"
            "A summary (groups, copies, wasted bytes, skipped lines) goes to stderr. Exit status 2 for an\n"
            "unknown database or a size that does not read, 1 while an index run is writing or when a\n"
            "database could not be read.");
    }

    int run(const Args& args) override {
        int64_t minSize = 1;
        if (!parseSizeOption(minSize_, minSize))
            return usageError("--min-size '" + minSize_ +
                              "' is not a size (whole number, optional B, KB, MB, GB or TB)");
        if (header_ && format_ != "tsv") return usageError("--header goes with --format tsv");
        if (!requireProgramFolder(args)) return kExitUsage;
        Program program = loadProgram(args);
        TolvikState& state = *program.state;
        if (refuseWhileIndexing(state, state)) return kExitFailure;
        applyDefaultSearchSelection(state, false);  // every database with items
        if (!dbs_.empty()) {
            if (Status s = selectSearchDatabases(state, dbs_); !s) return usageError(s.message);
        }
        std::vector<CopySource> sources;
        for (size_t i = 0; i < state.searchList.size(); ++i)
            if (state.searchList[i].ticked) sources.push_back(sourceOf(state, i));
        if (sources.empty()) {
            std::cerr << "tolvik-cli: no database with items in " << state.vPathDB << "\n";
            return kExitFailure;
        }

        const DuplicateReport report =
            findDuplicates(state.vPathDB, sources, {ignoreCase_, sameTime_, by_ == "content"}, minSize);
        int error = 0;
        const bool written = writeOut(
            [&](Output& out) {
                if (format_ == "json")
                    writeJson(out, report, sources);
                else
                    writeTsv(out, report, sources);
            },
            error);
        return finish(report.read, written, error,
                      "Groups: " + FormatCount(static_cast<int64_t>(report.groups())) +
                          "  Copies: " + FormatCount(report.totalCopies) +
                          "  Wasted bytes: " + FormatCount(report.totalWasted));
    }

  private:
    void writeTsv(Output& out, const DuplicateReport& report, const std::vector<CopySource>& sources) const {
        const bool content = by_ == "content";
        if (header_)
            out.put(content ? "Group\tSize\tName\tFolder\tDatabase\tModified\tRule\n"
                            : "Group\tSize\tName\tFolder\tDatabase\tModified\n");
        std::vector<std::string> titles;
        for (const auto& s : sources) titles.push_back(tsvEscaped(s.title));
        for (size_t g = 0; g < report.groups() && out.ok(); ++g) {
            for (size_t k = 0; k < report.copies(g); ++k) {
                const CopyEntry e = report.copy(g, k);
                putDecimal(out, static_cast<int64_t>(g + 1));
                out.put('\t');
                putDecimal(out, e.size);
                out.put('\t');
                putTsvCell(out, e.name);
                out.put('\t');
                putTsvCell(out, e.folder);
                out.put('\t');
                out.put(titles[e.source]);
                out.put('\t');
                putDecimal(out, e.time);
                if (content) {
                    out.put('\t');
                    out.put(copyMatchWord(report.match(g)));
                }
                out.put('\n');
            }
            out.maybeFlush();
        }
    }

    void writeJson(Output& out, const DuplicateReport& report, const std::vector<CopySource>& sources) const {
        std::string row;
        out.put('[');
        for (size_t g = 0; g < report.groups() && out.ok(); ++g) {
            row.assign(g ? ",\n{\"size\": " : "\n{\"size\": ");
            putJsonNumber(row, report.size(g));
            row += ", \"name\": ";
            appendJsonString(row, report.name(g));
            if (by_ == "content") {
                row += ", \"rule\": \"";
                row += copyMatchWord(report.match(g));
                row += '"';
            }
            row += ", \"copies\": [";
            for (size_t k = 0; k < report.copies(g); ++k) {
                const CopyEntry e = report.copy(g, k);
                row += k ? ", {\"folder\": " : "{\"folder\": ";
                appendJsonString(row, e.folder);
                row += ", \"database\": ";
                appendJsonString(row, sources[e.source].title);
                row += ", \"modified\": ";
                putJsonNumber(row, e.time);
                row += '}';
            }
            row += "]}";
            out.put(row);
            out.maybeFlush();
        }
        out.put(report.groups() ? "\n]\n" : "]\n");
    }

    std::vector<std::string> dbs_;
    std::string minSize_ = "1", format_ = "tsv", by_ = "name";
    bool sameTime_ = false, ignoreCase_ = false, header_ = false;
};

class MissingCommand : public Command {
  public:
    void define(CLI::App& app) override {
        app.add_option("--db", db_, "The database to check (title or file stem)")
            ->type_name("DB")
            ->required();
        app.add_option("--in", ins_, "A database that should hold its files; repeat for several")
            ->type_name("DB")
            ->required()
            ->allow_extra_args(false)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        app.add_flag("--same-time", sameTime_, "A copy must have the same modified time too");
        app.add_flag("--ignore-case", ignoreCase_, "Compare names after Unicode case folding");
        addByOption(app, by_);
        app.add_option("--format,-f", format_, "tsv (default), json or paths")
            ->check(CLI::IsMember({"tsv", "json", "paths"}));
        app.add_flag("--header", header_, "tsv: print a first line with the column names");
        app.footer(
            std::string("Lists the files of the --db database that have no copy in any --in database, in\n"
                        "the order of its item file: is my backup complete?\n") +
            kSameRule + "Empty files count like any other here.\n" +
            "Output:\n"
            "  tsv    Name, Folder, Size (bytes), Modified (local seconds), and with --by content Rule\n"
            "         (content: the file has a fingerprint, looked for by contents; name-size: it has "
            "none);\n"
            "         \\ TAB CR LF inside a value written \\\\ \\t \\r \\n\n"
            "  paths  folder and name\n"
            "  json   an array of objects {\"name\", \"folder\", \"size\", \"modified\"} (and \"rule\")\n"
            "The count goes to stderr. Exit status 0 whether or not files are missing; 2 for an unknown\n"
            "database or an --in that names the --db database; 1 while an index run is writing or when a\n"
            "database could not be read.");
    }

    int run(const Args& args) override {
        if (header_ && format_ != "tsv") return usageError("--header goes with --format tsv");
        if (!requireProgramFolder(args)) return kExitUsage;
        Program program = loadProgram(args);
        TolvikState& state = *program.state;
        if (refuseWhileIndexing(state, state)) return kExitFailure;

        const std::vector<size_t> from = findDatabaseRows(state.searchList, db_);
        if (from.empty()) return usageError("no database with items titled or named '" + db_ + "'");
        if (from.size() > 1) {
            std::string stems;
            for (size_t i : from) stems += " " + state.searchList[i].entry.NameRealHide;
            return usageError("more than one database is titled '" + db_ +
                              "'; name it by its file stem:" + stems);
        }
        std::vector<size_t> rows;
        for (const auto& name : ins_) {
            const std::vector<size_t> found = findDatabaseRows(state.searchList, name);
            if (found.empty()) return usageError("no database with items titled or named '" + name + "'");
            for (size_t i : found) {
                if (i == from[0]) return usageError("--in '" + name + "' names the --db database");
                if (std::find(rows.begin(), rows.end(), i) == rows.end()) rows.push_back(i);
            }
        }
        std::vector<CopySource> in;
        for (size_t i : rows) in.push_back(sourceOf(state, i));

        const MissingReport report = findMissing(state.vPathDB, sourceOf(state, from[0]), in,
                                                 {ignoreCase_, sameTime_, by_ == "content"});
        int error = 0;
        const bool written = writeOut([&](Output& out) { write(out, report); }, error);
        return finish(report.read, written, error,
                      "Missing: " + FormatCount(static_cast<int64_t>(report.size())) + " of " +
                          FormatCount(report.files) + " files");
    }

  private:
    void write(Output& out, const MissingReport& report) const {
        std::string row;
        const bool content = by_ == "content";
        if (format_ == "json") out.put('[');
        if (format_ == "tsv" && header_)
            out.put(content ? "Name\tFolder\tSize\tModified\tRule\n" : "Name\tFolder\tSize\tModified\n");
        for (size_t i = 0; i < report.size() && out.ok(); ++i) {
            const CopyEntry e = report.entry(i);
            if (format_ == "paths") {
                out.put(e.folder);
                out.put(e.name);
                out.put('\n');
            } else if (format_ == "json") {
                row.assign(i ? ",\n{\"name\": " : "\n{\"name\": ");
                appendJsonString(row, e.name);
                row += ", \"folder\": ";
                appendJsonString(row, e.folder);
                row += ", \"size\": ";
                putJsonNumber(row, e.size);
                row += ", \"modified\": ";
                putJsonNumber(row, e.time);
                if (content) {
                    row += ", \"rule\": \"";
                    row += copyMatchWord(report.match(i));
                    row += '"';
                }
                row += '}';
                out.put(row);
            } else {
                putTsvCell(out, e.name);
                out.put('\t');
                putTsvCell(out, e.folder);
                out.put('\t');
                putDecimal(out, e.size);
                out.put('\t');
                putDecimal(out, e.time);
                if (content) {
                    out.put('\t');
                    out.put(copyMatchWord(report.match(i)));
                }
                out.put('\n');
            }
            out.maybeFlush();
        }
        if (format_ == "json") out.put(report.size() ? "\n]\n" : "]\n");
    }

    std::string db_, format_ = "tsv", by_ = "name";
    std::vector<std::string> ins_;
    bool sameTime_ = false, ignoreCase_ = false, header_ = false;
};

const CliCommand<DuplicatesCommand> regDuplicates(
    55, "duplicates",
    "duplicates [--db DB]... [--min-size SIZE] [--same-time] [--ignore-case]\n[--by name|content] [--format "
    "tsv|json] [--header]",
    "List files kept more than once across the databases (same name and size, or same contents)");
const CliCommand<MissingCommand> regMissing(
    56, "missing",
    "missing --db DB --in DB [--in DB]... [--same-time] [--ignore-case]\n[--by name|content] [--format "
    "tsv|json|paths] [--header]",
    "List the files of a database that have no copy in other databases");

}  // namespace
}  // namespace tolvik::cli
