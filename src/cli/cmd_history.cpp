// tolvik-cli history and changes: the recorded index runs of a database, and the entries they changed.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iostream>

#include "cli/command.h"
#include "cli/common.h"
#include "cli/database_args.h"
#include "core/json_text.h"
#include "core/local_time.h"
#include "core/terminal_text.h"
#include "history/run_history.h"
#include "search/output_buffer.h"

namespace tolvik::cli {
namespace {

// Local seconds as "YYYY-MM-DD HH:MM:SS" (the stored wall-clock time, no zone conversion), digits put by
// hand and the date of the day before kept: the changes of a large run print two times per line.
class TimeWriter {
  public:
    void put(Output& out, int64_t localSeconds) {
        const int64_t dayNumber = localDayNumber(localSeconds);
        if (dayNumber != day_ && !setDay(dayNumber)) {
            putDecimal(out, localSeconds);  // far outside any file's time: as a plain number
            return;
        }
        const int64_t sod = localSecondOfDay(localSeconds);
        char* p = out.room(19);
        std::memcpy(p, date_, 11);
        p += 11;
        two(p, sod / 3600);
        *p++ = ':';
        two(p, sod / 60 % 60);
        *p++ = ':';
        two(p, sod % 60);
        out.commit(p);
    }

  private:
    static void two(char*& p, int64_t v) {
        *p++ = static_cast<char>('0' + v / 10);
        *p++ = static_cast<char>('0' + v % 10);
    }
    bool setDay(int64_t dayNumber) {
        const int64_t z = dayNumber + 719468;
        const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
        const int64_t doe = z - era * 146097;
        const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const int64_t mp = (5 * doy + 2) / 153;
        const int64_t d = doy - (153 * mp + 2) / 5 + 1;
        const int64_t month = mp < 10 ? mp + 3 : mp - 9;
        const int64_t year = yoe + era * 400 + (month <= 2);
        if (year < 0 || year > 9999) return false;
        char* p = date_;
        two(p, year / 100);
        two(p, year % 100);
        *p++ = '-';
        two(p, month);
        *p++ = '-';
        two(p, d);
        *p++ = ' ';
        day_ = dayNumber;
        return true;
    }
    int64_t day_ = INT64_MIN;
    char date_[11] = {};
};

// The database named on the command line as a history request; false (after saying why) when unknown.
bool requestFor(const Args& args, const std::string& db, HistoryRequest& request) {
    Program p = loadProgram(args);
    const int row = findDatabase(*p.state, db);
    if (row < 0) return false;
    const DatabaseEntry& e = p.state->indexList[static_cast<size_t>(row)].entry;
    request.folder = p.state->vPathDB;
    request.realName = e.RealName;
    request.title = e.Name;
    return true;
}

// Runs `write` on stdout through one buffer (terminals get control characters shown escaped).
template <typename Fn>
int writeOut(Fn&& write) {
    errno = 0;
    Status result;
    const bool ok = writeShown(STDOUT_FILENO, [&](int fd) {
        Output out(fd);
        result = write(out);
        return out.flush();
    });
    if (!result) {
        std::cerr << "tolvik-cli: " << forTerminal(result.message, stderr) << "\n";
        return kExitFailure;
    }
    if (!ok) {
        sayOutputNotWritten(errno);
        return kExitFailure;
    }
    return kExitOk;
}

void putJson(Output& out, std::string& scratch, std::string_view key, std::string_view text) {
    scratch.clear();
    scratch += ", \"";
    scratch += key;
    scratch += "\": ";
    appendJsonString(scratch, text);
    out.put(scratch);
}

void putJsonNumber(Output& out, std::string_view key, int64_t v, bool first = false) {
    out.put(first ? "\"" : ", \"");
    out.put(key);
    out.put("\": ");
    putDecimal(out, v);
}

// History: one line (or object) per run.
class RunsSink : public HistorySink {
  public:
    RunsSink(Output& out, bool json) : out_(out), json_(json) {}
    void run(const RunSummary& r) override {
        if (json_) {
            out_.put(first_ ? "\n{" : ",\n{");
            first_ = false;
            putJsonNumber(out_, "Run", r.number, true);
            putJsonNumber(out_, "Time", r.time);
            out_.put(r.first ? ", \"Type\": \"first\"" : ", \"Type\": \"changes\"");
            putJsonNumber(out_, "Entries", r.entries);
            putJsonNumber(out_, "Added", r.added);
            putJsonNumber(out_, "Removed", r.removed);
            putJsonNumber(out_, "Modified", r.modified);
            putJsonNumber(out_, "Moved", r.moved);
            putJsonNumber(out_, "BytesGained", r.bytesGained);
            putJsonNumber(out_, "BytesLost", r.bytesLost);
            out_.put(r.listed ? ", \"Listed\": true}" : ", \"Listed\": false}");
        } else {
            putDecimal(out_, r.number);
            out_.put('\t');
            times_.put(out_, r.time);
            out_.put(r.first ? "\tfirst" : "\tchanges");
            for (int64_t v :
                 {r.entries, r.added, r.removed, r.modified, r.moved, r.bytesGained, r.bytesLost}) {
                out_.put('\t');
                putDecimal(out_, v);
            }
            out_.put(r.listed ? "\tyes\n" : "\tno\n");
        }
        out_.maybeFlush();
    }
    bool first_ = true;

  private:
    Output& out_;
    bool json_;
    TimeWriter times_;
};

class ChangesSink : public HistorySink {
  public:
    ChangesSink(Output& out, const std::string& format)
        : out_(out), paths_(format == "paths"), json_(format == "json") {}
    void change(const RunSummary& r, const ChangeView& c) override {
        if (paths_) {
            out_.put(c.path);
            out_.put('\n');
        } else if (json_) {
            out_.put(first_ ? "\n{" : ",\n{");
            first_ = false;
            putJsonNumber(out_, "Run", r.number, true);
            out_.put(", \"Change\": \"");
            out_.put(changeWord(c.change));
            out_.put("\", \"Kind\": \"");
            out_.put(c.kind == '"' || c.kind == '\\' || static_cast<unsigned char>(c.kind) < 0x20 ? '?'
                                                                                                  : c.kind);
            out_.put('"');
            putJsonNumber(out_, "Size", c.size);
            putJsonNumber(out_, "Time", c.time);
            putJson(out_, scratch_, "Path", c.path);
            if (c.change == Change::Modified) {
                putJsonNumber(out_, "OldSize", c.oldSize);
                putJsonNumber(out_, "OldTime", c.oldTime);
            }
            if (c.change == Change::Moved) putJson(out_, scratch_, "OldPath", c.oldPath);
            out_.put('}');
        } else {
            putDecimal(out_, r.number);
            out_.put('\t');
            out_.put(changeWord(c.change));
            out_.put('\t');
            out_.put(c.kind);
            out_.put('\t');
            putDecimal(out_, c.size);
            out_.put('\t');
            times_.put(out_, c.time);
            out_.put('\t');
            putTsvCell(out_, c.path);
            out_.put('\t');
            if (c.change == Change::Modified) {
                putDecimal(out_, c.oldSize);
                out_.put('\t');
                times_.put(out_, c.oldTime);
            } else {
                out_.put('\t');
            }
            out_.put('\t');
            if (c.change == Change::Moved) putTsvCell(out_, c.oldPath);
            out_.put('\n');
        }
        out_.maybeFlush();
    }
    bool first_ = true;

  private:
    Output& out_;
    bool paths_, json_;
    std::string scratch_;
    TimeWriter times_;
};

class HistoryCommand : public Command {
  public:
    void define(CLI::App& app) override {
        app.add_option("DB", db_, "Database title, number or stem")->required();
        app.add_option("--format,-f", format_, "Output: tsv (default) or json")
            ->check(CLI::IsMember({"tsv", "json"}));
        app.add_flag("--header", header_, "tsv: print a first line with the column names");
        app.footer(
            "One line per recorded index run of the database, oldest first.\n"
            "tsv columns: Run (its number), Time (when its files were replaced, local time), Type (first:\n"
            "the database's first index, counted only; changes), Entries, Added, Removed, Modified (size\n"
            "or time changed), Moved (same name, size and time, other folder), Gained and Lost (bytes of\n"
            "files and links), Listed (no: the changes were too many to keep within the history's bound).\n"
            "json: an array of objects with the same values; Time in local seconds.\n"
            "Unknown database: exit status 2.");
    }
    int run(const Args& args) override {
        if (!requireProgramFolder(args)) return kExitUsage;
        HistoryRequest request;
        if (!requestFor(args, db_, request)) return kExitUsage;
        return writeOut([&](Output& out) {
            RunsSink sink(out, format_ == "json");
            if (format_ == "json") out.put('[');
            if (format_ == "tsv" && header_)
                out.put("Run\tTime\tType\tEntries\tAdded\tRemoved\tModified\tMoved\tGained\tLost\tListed\n");
            int64_t damaged = 0;
            Status st = listRuns(request, sink, {}, &damaged);
            if (format_ == "json") out.put(sink.first_ ? "]\n" : "\n]\n");
            if (st && damaged)
                std::cerr << "tolvik-cli: " << damaged << " damaged record(s) of the history were skipped\n";
            return st;
        });
    }

  private:
    std::string db_, format_ = "tsv";
    bool header_ = false;
};

class ChangesCommand : public Command {
  public:
    void define(CLI::App& app) override {
        app.add_option("DB", db_, "Database title, number or stem")->required();
        auto* run = app.add_option("--run", run_,
                                   "The run's number (tolvik-cli history lists them); default: the last run");
        app.add_option("--since", since_,
                       "Every run from this moment on: YYYY-MM-DD [HH:MM[:SS]], local time")
            ->excludes(run);
        app.add_option("--kind", kinds_, "Only these changes: added,removed,modified,moved (comma-separated)")
            ->delimiter(',');
        app.add_option("--format,-f", format_, "Output: tsv (default), json or paths (one path a line)")
            ->check(CLI::IsMember({"tsv", "json", "paths"}));
        app.add_flag("--header", header_, "tsv: print a first line with the column names");
        app.footer(
            "The entries an index run added, removed, modified or moved.\n"
            "tsv columns: Run, Change (added, removed, modified, moved), Kind (a file, A link, f folder,\n"
            "F link to a folder), Size, Time (modified, local time), Path (for a removed entry its path\n"
            "before), OldSize and OldTime (modified: before), OldPath (moved: where it was). TAB, CR, LF\n"
            "and \\ in paths are written \\t, \\r, \\n, \\\\.\n"
            "json: an array of objects with the same values; times in local seconds.\n"
            "paths: the paths alone, one a line.\n"
            "Unknown database, a date that does not parse, a run that does not exist, an unknown kind:\n"
            "exit status 2.");
    }
    int run(const Args& args) override {
        if (!requireProgramFolder(args)) return kExitUsage;
        HistoryRequest request;
        for (const std::string& k : kinds_) {
            Change c;
            if (!changeFromWord(k, c))
                return usageError("--kind takes added, removed, modified or moved, not \"" + k + "\"");
            request.kinds |= changeBit(c);
        }
        if (!since_.empty()) {
            const std::optional<int64_t> since = parseStart(since_);
            if (!since) return usageError("--since takes YYYY-MM-DD [HH:MM[:SS]], not \"" + since_ + "\"");
            request.since = *since;
        }
        if (run_ < 0) return usageError("--run takes a run number (tolvik-cli history lists them)");
        request.run = run_;
        if (!requestFor(args, db_, request)) return kExitUsage;
        bool noSuchRun = false;
        const int status = writeOut([&](Output& out) {
            ChangesSink sink(out, format_);
            // A run that does not exist is bad input: the run is looked for before anything is printed.
            if (format_ == "json") out.put('[');
            if (format_ == "tsv" && header_)
                out.put("Run\tChange\tKind\tSize\tTime\tPath\tOldSize\tOldTime\tOldPath\n");
            Status st = listChanges(request, sink, {}, &noSuchRun);
            if (noSuchRun) out.clear();
            if (format_ == "json" && !noSuchRun) out.put(sink.first_ ? "]\n" : "\n]\n");
            return st;
        });
        return noSuchRun ? kExitUsage : status;
    }

  private:
    std::string db_, format_ = "tsv", since_;
    int64_t run_ = 0;
    std::vector<std::string> kinds_;
    bool header_ = false;
};

const CliCommand<HistoryCommand> regHistory(57, "history", "history DB [--format tsv|json] [--header]",
                                            "List the recorded index runs of a database with their counts");
const CliCommand<ChangesCommand> regChanges(
    58, "changes",
    "changes DB [--run N | --since DATE] [--kind added,removed,modified,moved]\n[--format tsv|json|paths] "
    "[--header]",
    "List the entries an index run added, removed, modified or moved");

}  // namespace
}  // namespace tolvik::cli
