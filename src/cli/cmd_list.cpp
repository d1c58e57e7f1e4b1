// tolvik-cli list: the catalogue's databases, one tab-separated line each.
#include <iostream>

#include "cli/common.h"
#include "cli/options.h"
#include "core/terminal_text.h"

namespace tolvik::cli {
namespace {

// Tabs and line breaks inside a value would break the columns: they come out as blanks. On a
// terminal, other control characters come out escaped.
std::string field(const std::string& v) {
    std::string out = forTerminal(v);
    for (char& c : out)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return out;
}

int runList(Args& args) {
    Options opt(args.rest, {}, {});
    if (!opt.ok()) return usageError(opt.error());
    if (!opt.positionals().empty())
        return usageError("list takes no argument '" + opt.positionals()[0] + "'");
    Program p = loadProgram(args);
    for (const IndexRow& row : p.state->indexList) {
        const DatabaseEntry& e = row.entry;
        std::cout << field(e.Number) << '\t' << field(e.Name) << '\t' << field(e.Items) << '\t'
                  << field(e.SizeBytes) << '\t' << field(e.TimeIndex) << '\t' << field(e.LastUpdateShown)
                  << '\t' << field(e.ScheduledShown) << '\t' << field(e.RealName) << '\t' << field(e.Status)
                  << '\n';
    }
    std::cout.flush();
    return p.report.damaged() ? kExitFailure : kExitOk;
}

const CliCommand reg(
    20, "list", "list",
    "Prints one line per catalogued database, fields separated by TAB: number, title, items,\n"
    "size in bytes, time of last index, last update, scheduled, file stem, status (texts in\n"
    "the language of tolvik.ini). A damaged catalogue: its faults on stderr, the databases\n"
    "that could be read on stdout, exit status 1.",
    runList);

}  // namespace
}  // namespace tolvik::cli
