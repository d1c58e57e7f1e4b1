// tolvik-cli where: are the files under these paths already held by a catalogued database? Each file is
// fingerprinted and looked up among the fingerprints the databases keep; nothing is written.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <iostream>

#include "cli/command.h"
#include "cli/common.h"
#include "cli/guards.h"
#include "cli/signal_stop.h"
#include "core/format.h"
#include "core/json_text.h"
#include "core/terminal_text.h"
#include "search/output_buffer.h"
#include "search/where_else.h"
#include "store/database_lookup.h"

namespace tolvik::cli {
namespace {

// Writes each file that findWhere reports as one record, in the layout named by the format. The
// format and the database list are held by reference, so both must outlive the sink, and the list
// must keep the order findWhere was given, because copies name their database by its position
// there.
class FilesOut : public WhereSink {
  public:
    FilesOut(Output& out, const std::string& format, bool missingOnly, const std::vector<CopySource>& dbs)
        : out_(out), format_(format), missingOnly_(missingOnly), dbs_(dbs) {}
    void file(const WhereFile& f) override {
        // Drops archived files for all three formats, so with --missing-only the code below sees
        // only files whose copies are empty.
        if (missingOnly_ && !f.copies.empty()) return;
        if (format_ == "paths") {
            // Without --missing-only the paths format lists the files that have a copy; with it,
            // the filter above has already left only those without one.
            if (!missingOnly_ && f.copies.empty()) return;
            out_.put(f.path);
            out_.put('\n');
        } else if (format_ == "json") {
            // The comma goes in front of each object but the first, so the last one needs no
            // special care. assign also clears the row left from the previous file.
            row_.assign(first_ ? "\n{\"path\": " : ",\n{\"path\": ");
            first_ = false;
            appendJsonString(row_, f.path);
            row_ += ", \"size\": " + std::to_string(f.size);
            row_ += f.readable ? ", \"readable\": true" : ", \"readable\": false";
            row_ += ", \"copies\": [";
            for (size_t k = 0; k < f.copies.size(); ++k) {
                row_ += k ? ", {\"database\": " : "{\"database\": ";
                // The index counts the databases of the request, not the rows of searchList: with
                // rows 0 and 2 ticked, row 2 is database 1 here.
                appendJsonString(row_, dbs_[f.copies[k].database].title);
                row_ += ", \"path\": ";
                appendJsonString(row_, f.copies[k].path);
                row_ += '}';
            }
            row_ += "]}";
            out_.put(row_);
        } else {
            // Path and size are repeated on each line, so a file with three copies gives three
            // complete lines that can be sorted or filtered on their own.
            auto line = [&](std::string_view database, std::string_view copy) {
                putTsvCell(out_, f.path);
                out_.put('\t');
                putDecimal(out_, f.size);
                out_.put('\t');
                putTsvCell(out_, database);
                out_.put('\t');
                putTsvCell(out_, copy);
                out_.put('\n');
            };
            // Empty cells keep the four columns. The loop below then runs zero times, so such a
            // file gets exactly one line.
            if (f.copies.empty()) line({}, {});
            for (const WhereCopy& c : f.copies) line(dbs_[c.database].title, c.path);
        }
        out_.maybeFlush();
    }
    // True until the first JSON object is built. Public because run reads it to decide how to
    // close the array.
    bool first_ = true;

  private:
    Output& out_;
    const std::string& format_;
    bool missingOnly_;
    const std::vector<CopySource>& dbs_;
    std::string row_;
};

class WhereCommand : public Command {
  public:
    void define(CLI::App& app) override {
        app.add_option("PATH", paths_, "Files, and folders whose files are looked up")->required();
        // Each --in takes one value, so in "--in DB PATH" the path stays a positional, while
        // TakeAll collects the values of repeated options.
        app.add_option("--in", ins_, "Look in this database (title or file stem); repeat for several")
            ->type_name("DB")
            ->allow_extra_args(false)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        app.add_flag("--missing-only", missingOnly_, "Print only the files that no database holds");
        app.add_option("--format,-f", format_, "tsv (default), json or paths")
            ->check(CLI::IsMember({"tsv", "json", "paths"}));
        app.footer(
            "Reads every regular file under the paths (folders at any depth, links not followed) and "
            "prints,\n"
            "for each, the databases and catalogued paths that hold the same contents, by the fingerprints\n"
            "the databases keep (tolvik-cli new/edit --fingerprints yes); their disks need not be "
            "connected.\n"
            "Nothing is written. By default every database with items is looked in; one without\n"
            "fingerprints takes no part and is named on stderr.\n"
            "Output:\n"
            "  tsv    Path, Size (bytes), Database, Copy (folder and name as catalogued): one line per "
            "copy,\n"
            "         one with the last two empty for a file without; \\ TAB CR LF inside a value written\n"
            "         \\\\ \\t \\r \\n\n"
            "  paths  the files that have a copy (with --missing-only: that have none), one a line\n"
            "  json   an array of objects {\"path\", \"size\", \"readable\", \"copies\": [{\"database\", "
            "\"path\"}]}\n"
            "--missing-only keeps the files without a copy: what here is not archived yet?\n"
            "A summary goes to stderr. Exit status 0 when every file has a copy, 1 when some file has none "
            "or\n"
            "could not be read, 2 for a path that is not there or an unknown database.");
    }

    // Ticks the databases, copies them into a request and lets findWhere feed the sink. Afterwards
    // a stop is handled first, then a refused request, then a failed write, and only then do the
    // counts decide the exit status.
    int run(const Args& args) override {
        if (!requireProgramFolder(args)) return kExitUsage;
        Program program = loadProgram(args);
        TolvikState& state = *program.state;
        if (refuseWhileIndexing(state, state)) return kExitFailure;
        applyDefaultSearchSelection(state, false);  // every database with items
        if (!ins_.empty()) {
            if (Status s = selectSearchDatabases(state, ins_); !s) return usageError(s.message);
        }
        WhereRequest request;
        request.dbFolder = state.vPathDB;
        request.paths = paths_;
        // Only ticked rows enter the request. Each entry carries its searchList row i, since its
        // position in the request differs as soon as a row is skipped.
        for (size_t i = 0; i < state.searchList.size(); ++i) {
            if (!state.searchList[i].ticked) continue;
            const auto& e = state.searchList[i].entry;
            request.databases.push_back({e.Name, e.NameRealHide, i});
        }
        WhereSummary summary;
        Status result;
        bool stopped = false;
        int stopStatus = 0;
        // Cleared so that an error left by earlier calls is not given as the reason when a write
        // fails without setting errno.
        errno = 0;
        // On a terminal fd is a scratch file, so nothing appears there until the whole lookup has
        // ended; to a pipe or file the output goes straight to stdout.
        const bool written = writeShown(STDOUT_FILENO, [&](int fd) {
            Output out(fd);
            FilesOut sink(out, format_, missingOnly_, request.databases);
            if (format_ == "json") out.put('[');
            {
                // The signal object lives only during the lookup. Its two answers are copied out
                // before it is destroyed, because they are needed after the lambda has returned.
                SignalStop signals;
                result = findWhere(request, sink, summary, signals.token());
                stopped = signals.stopped();
                stopStatus = signals.exitStatus();
            }
            // Closes the array even after a stop or a refused request, so the text stays complete
            // JSON: no objects give "[]", otherwise the bracket stands on its own line.
            if (format_ == "json") out.put(sink.first_ ? "]\n" : "\n]\n");
            return out.flush();
        });
        // Saved at once, because the writes to stderr below can change errno.
        const int writeError = errno;
        if (stopped) {
            std::cerr << "tolvik-cli: where stopped\n";
            return stopStatus;
        }
        if (!result) return usageError(result.message);
        for (const auto& p : summary.problems) std::cerr << "tolvik-cli: " << forTerminal(p, stderr) << "\n";
        if (!summary.withoutFingerprints.empty()) {
            std::cerr << "tolvik-cli: no fingerprints to look in:";
            for (size_t i = 0; i < summary.withoutFingerprints.size(); ++i)
                std::cerr << (i ? ", " : " ") << forTerminal(summary.withoutFingerprints[i], stderr);
            std::cerr << "\n";
        }
        std::cerr << "Files: " << FormatCount(summary.files)
                  << "  With a copy: " << FormatCount(summary.withCopy)
                  << "  Without: " << FormatCount(summary.withoutCopy)
                  << "  Unreadable: " << FormatCount(summary.unreadable)
                  << "  Fingerprints looked in: " << FormatCount(summary.catalogued) << "\n";
        // Tested after the summary, so the counts are still shown when stdout could not take all
        // the output.
        if (!written) {
            sayOutputNotWritten(writeError);
            return kExitFailure;
        }
        // The counts come from the lookup, not from what was printed, so --missing-only does not
        // change the status. With 9 of 10 files held and one unreadable, the result is 1.
        return summary.withoutCopy == 0 && summary.unreadable == 0 ? kExitOk : kExitFailure;
    }

  private:
    // Filled by the parser before run. format_ keeps its default when the option is absent.
    std::vector<std::string> paths_, ins_;
    std::string format_ = "tsv";
    bool missingOnly_ = false;
};

const CliCommand<WhereCommand> reg(60, "where",
                                   "where PATH... [--in DB]... [--missing-only] [--format tsv|json|paths]",
                                   "Look up files by their contents among the databases' fingerprints");

}  // namespace
}  // namespace tolvik::cli
