// tolvik-cli list: the catalogue's databases, one tab-separated line (or JSON object) each.
#include <CLI/CLI.hpp>
#include <iostream>

#include "cli/common.h"
#include "core/connected.h"
#include "core/format.h"

namespace tolvik::cli {
namespace {

// Turns the catalogue into text for stdout, as tab-separated lines or as a JSON array. The command
// loads the program state, builds the whole output in one string and writes it in one go; the
// write check and the damage check come after that and decide only the exit status. These names
// make the optional tsv header and stand in the same order as the cells the tsv loop appends, so a
// column added to one must be added to the other.
const char* const kColumns[] = {"Number",     "Title",     "Items", "Size",  "Duration",
                                "LastUpdate", "Scheduled", "Stem",  "Status"};

class ListCommand : public Command {
  public:
    // The format check runs while the command line is parsed, so run() can treat whatever is not
    // json as tsv.
    void define(CLI::App& app) override {
        app.add_option("--format,-f", format_, "Output: tsv (default) or json")
            ->check(CLI::IsMember({"tsv", "json"}));
        app.add_flag("--header", header_, "tsv: print a first line with the column names");
        app.footer(
            "tsv columns: Number, Title, Items, Size (bytes), Duration (of the last index run, as shown),\n"
            "LastUpdate (end of the last index run, or when the database was made, as shown), Scheduled\n"
            "(Yes/No in the chosen language), Stem (file stem), Status (Queued when ticked, else empty).\n"
            "json: an array of objects with Number, Title, Items, Size, DurationSeconds, LastUpdate (local\n"
            "seconds), Scheduled (true/false), Ticked (true/false), Stem, Status, Connected (true/false:\n"
            "every include folder is there, on the disk it was recorded on);\n"
            "numbers as numbers. A damaged catalogue: its faults on stderr, the databases that could be\n"
            "read on stdout, exit status 1.");
    }
    int run(const Args& args) override {
        if (!requireProgramFolder(args)) return kExitUsage;
        Program p = loadProgram(args);
        std::string out;
        if (format_ == "json") {
            out += "[";
            bool first = true;
            // Every database's disk from one read of the mount table.
            const std::vector<Connection> connections =
                connectionOfDatabases(p.state->indexList, p.state->vPathDB);
            // Counted by index because connections runs parallel to indexList: connections[r]
            // belongs to row r, so the list must not change between that call and this loop.
            for (size_t r = 0; r < p.state->indexList.size(); ++r) {
                const IndexRow& row = p.state->indexList[r];
                const DatabaseEntry& e = row.entry;
                // The separator goes before each object, so no comma trails the last one.
                out += first ? "\n{" : ",\n{";
                first = false;
                out += "\"Number\": ";
                appendJsonNumber(out, e.Number);
                out += ", \"Title\": ";
                appendJsonString(out, e.Name);
                out += ", \"Items\": ";
                appendJsonNumber(out, e.Items);
                out += ", \"Size\": ";
                appendJsonNumber(out, e.SizeBytes);
                out += ", \"DurationSeconds\": " + std::to_string(DurationToSeconds(e.TimeIndex));
                out += ", \"LastUpdate\": ";
                // An empty time is passed on as 0, which keeps the field a number for readers of
                // the JSON.
                appendJsonNumber(out, e.LastUpdate.empty() ? "0" : e.LastUpdate);
                // Taken from the code, not from ScheduledShown, whose Yes/No depends on the chosen
                // language.
                out += std::string(", \"Scheduled\": ") + (e.ScheduledCode == "1" ? "true" : "false");
                out += std::string(", \"Ticked\": ") + (row.ticked ? "true" : "false");
                out += ", \"Stem\": ";
                appendJsonString(out, e.RealName);
                out += ", \"Status\": ";
                appendJsonString(out, e.Status);
                out += std::string(", \"Connected\": ") + (connections[r].connected ? "true" : "false");
                out += "}";
            }
            // With no rows the result is "[]" on one line; otherwise the closing bracket gets a
            // line of its own after the last object.
            out += first ? "]\n" : "\n]\n";
        } else {
            if (header_) {
                // The inner += yields out itself, so the tab (nothing for k = 0) and then the name
                // are appended to the same string.
                for (size_t k = 0; k < std::size(kColumns); ++k) (out += k ? "\t" : "") += kColumns[k];
                out += '\n';
            }
            for (const IndexRow& row : p.state->indexList) {
                const DatabaseEntry& e = row.entry;
                // The cells are visited by address, so the test below recognises the first column
                // by identity. Comparing texts instead would drop the tab before any cell that
                // happens to equal the number.
                for (const std::string* cell :
                     {&e.Number, &e.Name, &e.Items, &e.SizeBytes, &e.TimeIndex, &e.LastUpdateShown,
                      &e.ScheduledShown, &e.RealName, &e.Status}) {
                    if (cell != &e.Number) out += '\t';
                    out += plainCell(*cell);
                }
                out += '\n';
            }
        }
        std::cout << out;
        if (!outputWritten()) return kExitFailure;
        // Checked after the output, so the rows that could be read are printed even when the exit
        // status reports damage.
        return p.report.damaged() ? kExitFailure : kExitOk;
    }

  private:
    std::string format_ = "tsv";
    bool header_ = false;
};

const CliCommand<ListCommand> reg(20, "list", "list [--format tsv|json] [--header]",
                                  "List the catalogued databases");

}  // namespace
}  // namespace tolvik::cli
