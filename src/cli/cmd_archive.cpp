// tolvik-cli export / import: chosen databases into one archive, and archives (of either generation)
// back into the catalogue. The log lines are printed as they come.
#include <filesystem>
#include <iostream>

#include "archive/export_databases.h"
#include "archive/import_databases.h"
#include "cli/command.h"
#include "cli/common.h"
#include "cli/guards.h"
#include "cli/options.h"
#include "core/state.h"

namespace tolvik::cli {
namespace {

ArchiveSink printingSink() {
    ArchiveSink sink;
    sink.logLine = [](const std::string& line) { std::cout << line << std::endl; };
    return sink;
}

int runExport(Args& args) {
    Options opt(args.rest, {"db"}, {});
    if (!opt.ok()) return usageError(opt.error());
    auto wanted = opt.all("db");
    if (wanted.empty()) return usageError("export needs at least one --db DATABASE");
    if (opt.positionals().size() != 1) return usageError("export needs exactly one archive FILE");
    const std::string target = opt.positionals()[0];
    if (target.empty() || target.back() == '/') return usageError("export needs a file name, not a folder");

    Program program = loadProgram(args);
    TolvikState& state = *program.state;
    if (refuseWhileIndexing(state)) return kExitFailure;

    // Each --db names a database by its file stem or by its title; the archive keeps list order.
    std::vector<bool> chosen(state.indexList.size(), false);
    for (const auto& w : wanted) {
        int found = -1, titleMatches = 0;
        for (size_t i = 0; i < state.indexList.size(); ++i) {
            if (state.indexList[i].entry.RealName == w) {
                found = static_cast<int>(i);
                titleMatches = 1;
                break;
            }
        }
        if (found < 0) {
            for (size_t i = 0; i < state.indexList.size(); ++i) {
                if (state.indexList[i].entry.Name == w) {
                    if (found < 0) found = static_cast<int>(i);
                    ++titleMatches;
                }
            }
        }
        if (found < 0) return usageError("no database named '" + w + "'");
        if (titleMatches > 1)
            return usageError("several databases are titled '" + w + "'; name one by its file name");
        chosen[static_cast<size_t>(found)] = true;
    }
    std::vector<DatabaseEntry> rows;
    for (size_t i = 0; i < chosen.size(); ++i)
        if (chosen[i]) rows.push_back(state.indexList[i].entry);

    std::cout << exportGreeting(state) << std::endl;
    Status s = exportDatabases(state, rows, target, printingSink());
    if (!s) {
        std::cerr << "tolvik-cli: export failed: " << s.message << "\n";
        return kExitFailure;
    }
    return kExitOk;
}

int runImport(Args& args) {
    Options opt(args.rest, {}, {});
    if (!opt.ok()) return usageError(opt.error());
    if (opt.positionals().size() != 1) return usageError("import needs exactly one archive FILE");
    const std::string archive = opt.positionals()[0];
    std::error_code ec;
    if (!std::filesystem::is_regular_file(archive, ec))
        return usageError("no archive file '" + archive + "'");
    if (!makeProgramFolder(args)) return kExitFailure;

    Program program = loadProgram(args);
    TolvikState& state = *program.state;
    if (refuseWhileIndexing(state)) return kExitFailure;
    if (refuseCatalogueChange()) return kExitFailure;

    std::cout << importGreeting(state) << std::endl;
    Status s = importArchive(state, archive, printingSink());
    if (!s) {
        std::cerr << "tolvik-cli: import finished with errors: " << s.message << "\n";
        return kExitFailure;
    }
    return kExitOk;
}

const CliCommand exportReg(
    60, "export", "export --db DATABASE [--db DATABASE ...] FILE",
    "Packs the named databases (each named by its title or its file name) into the ZIP archive FILE,\n"
    "replacing it: a catalogue of just those databases and each one's path and item files. Prints\n"
    "the log as it goes. Refused while an index run is active.",
    runExport);

const CliCommand importReg(
    61, "import", "import FILE",
    "Adds every database of the archive FILE (made by export, or by the older v5 program, whose files\n"
    "are converted) to the end of the catalogue, unticked, and moves its files into the databases\n"
    "folder. Prints the log as it goes; exit status 1 when the log reports errors (the databases read\n"
    "before the fault are kept). Refused while an index run is active or the window program runs.",
    runImport);

}  // namespace
}  // namespace tolvik::cli
