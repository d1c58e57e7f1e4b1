// tolvik-cli verify: reads every fingerprinted file of a connected database again and reports the files
// whose contents are no longer what the last index run saw.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <iostream>

#include "cli/command.h"
#include "cli/common.h"
#include "cli/database_args.h"
#include "cli/signal_stop.h"
#include "core/json_text.h"
#include "core/terminal_text.h"
#include "index/verify.h"
#include "search/output_buffer.h"

namespace tolvik::cli {
namespace {

// Receives the items from verifyDatabase() one at a time and writes each as a TSV row or a JSON
// object. The surrounding brackets and the header line are left to VerifyCommand::run(), which
// owns the Output; that must outlive this object, as only a reference is kept.
class ItemsOut : public VerifySink {
  public:
    ItemsOut(Output& out, bool json) : out_(out), json_(json) {}
    void item(const VerifyItem& v) override {
        if (json_) {
            // assign() drops the previous item's text but reuses the string's storage. The comma
            // goes before each object except the first, so no item has to know whether another
            // follows.
            scratch_.assign(first_ ? "\n{\"State\": \"" : ",\n{\"State\": \"");
            first_ = false;
            scratch_ += verifyStateWord(v.state);
            scratch_ += "\", \"Path\": ";
            appendJsonString(scratch_, v.path);
            // Same order as the TSV columns after Path; the keys must stay in step with the header
            // line in run().
            for (auto [key, value] : {std::pair<const char*, int64_t>{"Size", v.size},
                                      {"Time", v.time},
                                      {"NowSize", v.nowSize},
                                      {"NowTime", v.nowTime}}) {
                scratch_ += ", \"";
                scratch_ += key;
                scratch_ += "\": ";
                scratch_ += std::to_string(value);
            }
            scratch_ += '}';
            out_.put(scratch_);
        } else {
            out_.put(verifyStateWord(v.state));
            out_.put('\t');
            putTsvCell(out_, v.path);
            for (int64_t value : {v.size, v.time, v.nowSize, v.nowTime}) {
                out_.put('\t');
                putDecimal(out_, value);
            }
            out_.put('\n');
        }
        out_.maybeFlush();
    }
    // Public because run() reads it after the last item to choose the closing bracket. Only the
    // JSON branch changes it.
    bool first_ = true;

  private:
    Output& out_;
    bool json_;
    std::string scratch_;
};

class VerifyCommand : public Command {
  public:
    void define(CLI::App& app) override {
        app.add_option("DB", db_, "Database title, number or stem")->required();
        // IsMember refuses other words during parsing, so run() can take format_ to be one of the
        // two.
        app.add_option("--format,-f", format_, "Output: tsv (default) or json")
            ->check(CLI::IsMember({"tsv", "json"}));
        app.add_flag("--header", header_, "tsv: print a first line with the column names");
        app.add_flag("--all", all_, "Also list the files found ok");
        app.footer(
            "Reads every file of the database that has a fingerprint again (its disk must be connected) and\n"
            "lists the files that are not as the last index run saw them; the database is not changed.\n"
            "tsv columns: State (modified: size or time changed; corrupted: same size and time, other\n"
            "contents; missing; unreadable; ok with --all), Path, Size, Time (as catalogued, local\n"
            "seconds), NowSize, NowTime (as found). json: an array of objects with the same values.\n"
            "A summary goes to stderr. Exit status 0 when every file is ok, 1 when some file is modified,\n"
            "corrupted, missing or unreadable, 2 on errors (unknown database, no fingerprints).");
    }
    // Items are printed while the files are being read, and the outcome is judged afterwards in a
    // fixed order: stopped, failed, not written, then the counts. Real errors return kExitUsage
    // here, which keeps kExitFailure free to mean that some file is not ok.
    int run(const Args& args) override {
        if (!requireProgramFolder(args)) return kExitUsage;
        Program p = loadProgram(args);
        const int row = findDatabase(*p.state, db_);
        if (row < 0) return kExitUsage;
        const DatabaseEntry& e = p.state->indexList[static_cast<size_t>(row)].entry;
        VerifyRequest request{p.state->vPathDB, e.RealName, e.Name};
        // These four are declared outside the lambda because it fills them by reference, while its
        // own return value only says whether the output was written.
        VerifyCounts counts;
        Status result;
        bool stopped = false;
        int stopStatus = 0;
        errno = 0;
        const bool written = writeShown(STDOUT_FILENO, [&](int fd) {
            Output out(fd);
            ItemsOut sink(out, format_ == "json");
            if (format_ == "json") out.put('[');
            if (format_ == "tsv" && header_) out.put("State\tPath\tSize\tTime\tNowSize\tNowTime\n");
            {
                SignalStop signals;
                result = verifyDatabase(request, sink, counts, signals.token(), all_);
                // Both values are copied out before signals goes away at the end of this block.
                stopped = signals.stopped();
                stopStatus = signals.exitStatus();
            }
            // Runs after a stop or an error as well, so the JSON array is closed in those cases
            // too. With no items the output is "[]"; otherwise the bracket stands on its own line.
            if (format_ == "json") out.put(sink.first_ ? "]\n" : "\n]\n");
            return out.flush();
        });
        // Tested before result, so an interrupted run is reported as stopped and returns the
        // signal's status whatever verifyDatabase() returned.
        if (stopped) {
            std::cerr << "tolvik-cli: verify stopped\n";
            return stopStatus;
        }
        if (!result) {
            std::cerr << "tolvik-cli: " << forTerminal(result.message, stderr) << "\n";
            return kExitUsage;
        }
        if (!written) {
            sayOutputNotWritten(errno);
            return kExitUsage;
        }
        std::cerr << "tolvik-cli: " << counts.ok << " ok, " << counts.modified << " modified, "
                  << counts.corrupted << " corrupted, " << counts.missing << " missing, " << counts.unreadable
                  << " unreadable";
        // The two extra counts appear only when they are not zero, so the usual summary stays at
        // the five states.
        if (counts.without) std::cerr << "; " << counts.without << " files without a fingerprint";
        if (counts.damaged) std::cerr << "; " << counts.damaged << " records of the fingerprint file damaged";
        std::cerr << "\n";
        return counts.allOk() ? kExitOk : kExitFailure;
    }

  private:
    std::string db_, format_ = "tsv";
    bool header_ = false, all_ = false;
};

const CliCommand<VerifyCommand> reg(59, "verify", "verify DB [--format tsv|json] [--header] [--all]",
                                    "Read a database's files again and report those whose contents changed");

}  // namespace
}  // namespace tolvik::cli
