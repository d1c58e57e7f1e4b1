// tolvik-cli export / import: chosen databases into one archive, and archives (of either generation)
// back into the catalogue. The log lines are printed as they come.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>

#include "archive/export_databases.h"
#include "archive/import_databases.h"
#include "cli/common.h"
#include "cli/database_args.h"
#include "cli/guards.h"
#include "core/terminal_text.h"
#include "store/state.h"

namespace tolvik::cli {
namespace {

// Only the log callback is set, so import's progress positions are not printed. endl flushes each
// line, which lets the log appear as it grows even when output goes to a pipe.
ArchiveSink printingSink() {
    ArchiveSink sink;
    // Log lines name databases and files of an archive: shown, not obeyed, on a terminal.
    sink.logLine = [](const std::string& line) { std::cout << forTerminal(line) << std::endl; };
    return sink;
}

class ExportCommand : public Command {
  public:
    void define(CLI::App& app) override {
        // Each --db takes exactly one value; otherwise a list option would swallow FILE as well.
        // "--db A --db B out.zip" gives wanted_ A and B, and target_ out.zip.
        app.add_option("--db", wanted_, "Database to pack: title or file stem (repeat for several)")
            ->type_name("DB")
            ->allow_extra_args(false)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        app.add_option("FILE", target_, "Archive to write (replaced when it exists)");
        app.footer(
            "Packs the named databases into the ZIP archive FILE, replacing it: a catalogue of just those\n"
            "databases and each one's path and item files. Prints the log as it goes. Refused while an\n"
            "index run is active.");
    }
    int run(const Args& args) override {
        if (wanted_.empty()) return usageError("export needs at least one --db DATABASE");
        if (target_.empty()) return usageError("export needs an archive FILE");
        // back() needs a non-empty string, so the test for an empty name has to come first.
        if (target_.back() == '/') return usageError("export needs a file name, not a folder");
        if (!requireProgramFolder(args)) return kExitUsage;

        Program program = loadProgram(args);
        // A reference into program, which must therefore live until the export has finished.
        TolvikState& state = *program.state;
        if (refuseWhileIndexing(state, state)) return kExitFailure;

        // The archive keeps list order, each database once.
        std::vector<bool> chosen(state.indexList.size(), false);
        for (const auto& w : wanted_) {
            int row = findDatabase(state, w);
            if (row < 0) return kExitUsage;
            // Marking rows instead of collecting them settles order and repeats: with a list of A,
            // B, C, asking for C, A and C again packs A, then C. A name that is not found ends the
            // command before anything is written.
            chosen[static_cast<size_t>(row)] = true;
        }
        // Copies of the entries; chosen has one flag for each row of indexList, so the same index
        // serves both.
        std::vector<DatabaseEntry> rows;
        for (size_t i = 0; i < chosen.size(); ++i)
            if (chosen[i]) rows.push_back(state.indexList[i].entry);

        std::cout << exportGreeting(state) << std::endl;
        Status s = exportDatabases(state, rows, target_, printingSink());
        if (!s) {
            // The log goes to standard output and the final fault to standard error, so a script
            // can keep them apart.
            std::cerr << "tolvik-cli: export failed: " << forTerminal(s.message, stderr) << "\n";
            return kExitFailure;
        }
        return kExitOk;
    }

  private:
    std::vector<std::string> wanted_;
    std::string target_;
};

class ImportCommand : public Command {
  public:
    void define(CLI::App& app) override {
        app.add_option("FILE", archive_, "Archive made by export (or by the older v5 program)");
        app.footer(
            "Adds every database of the archive FILE to the end of the catalogue, unticked ('tolvik-cli\n"
            "tick DB' ticks them), and moves its files into the databases folder; older v5 archives are\n"
            "converted on the way in. Prints the log as it goes; exit status 1 when the log reports errors\n"
            "(the databases read before the fault are kept). Refused while an index run is active or the\n"
            "window program runs on this program folder.");
    }
    int run(const Args& args) override {
        if (archive_.empty()) return usageError("import needs an archive FILE");
        // The error code overload reports a path that cannot be examined as false instead of
        // throwing. The test comes before makeProgramFolder, so a mistyped archive name ends the
        // command without reaching it.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(archive_, ec))
            return usageError("no archive file '" + archive_ + "'");
        if (!makeProgramFolder(args)) return kExitFailure;

        Program program = loadProgram(args);
        TolvikState& state = *program.state;
        if (refuseWhileIndexing(state, state)) return kExitFailure;
        // An extra guard that export does without: import changes the catalogue, export only reads
        // it.
        if (refuseCatalogueChange(state)) return kExitFailure;

        std::cout << importGreeting(state) << std::endl;
        // The catalogue is read again during the import, and TicksFrom::Files makes that reading
        // keep the ticks stored in the files rather than those loaded above. A failed status does
        // not mean that nothing was added.
        Status s = importArchive(state, archive_, printingSink(), TicksFrom::Files);
        if (!s) {
            std::cerr << "tolvik-cli: import finished with errors: " << forTerminal(s.message, stderr)
                      << "\n";
            return kExitFailure;
        }
        return kExitOk;
    }

  private:
    std::string archive_;
};

// The command class is local to this source file, so this constant is its only tie to the program;
// without it the class would be unused.
const CliCommand<ExportCommand> exportReg(60, "export", "export --db DB [--db DB ...] FILE",
                                          "Pack databases into an archive file");
const CliCommand<ImportCommand> importReg(61, "import", "import FILE",
                                          "Add the databases of an archive file");

}  // namespace
}  // namespace tolvik::cli
