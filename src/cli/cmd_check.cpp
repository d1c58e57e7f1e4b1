// tolvik-cli check: what runs that died left in the databases folder, and with --fix, its removal.
#include <CLI/CLI.hpp>
#include <iostream>

#include "cli/command.h"
#include "cli/common.h"
#include "core/terminal_text.h"
#include "index/folder_check.h"

namespace tolvik::cli {
namespace {

class CheckCommand : public Command {
  public:
    void define(CLI::App& app) override {
        app.add_flag("--fix", fix_,
                     "Remove what was found; unowned files are moved to the databases folder's lost+found");
        app.footer(
            "Lists what interrupted or failed runs left behind, one line each (kind, TAB, path): files in\n"
            "the databases folder that no database owns, temporary files of writes that never finished, a\n"
            "semaphore file no running index holds, and scratch folders of exports and imports that died.\n"
            "With --fix, removes them, except unowned files, which are moved into databases/lost+found/\n"
            "(never deleted; a file any catalogue or kept damaged copy of it names is never unowned).\n"
            "Folders inside the databases folder are only reported. Exit status 0 when nothing is (left)\n"
            "there, 1 otherwise.");
    }
    int run(const Args& args) override {
        if (!requireProgramFolder(args)) return kExitUsage;
        Program p = loadProgram(args);
        // One call both looks and, when fix_ is set, cleans up; the loop below only reports what
        // was done.
        FolderCheck check = checkDatabasesFolder(*p.state, fix_);
        size_t left = 0;
        for (const StrayFile& f : check.found) {
            std::cout << strayKindName(f.kind) << '\t' << forTerminal(f.path);
            // The line grows by the outcome: kind, TAB, path, then "moved" with the new path, or
            // "removed" or "kept". Without --fix it stops after the path.
            if (fix_ && !f.movedTo.empty())
                std::cout << "\tmoved\t" << forTerminal(f.movedTo);
            else if (fix_)
                std::cout << '\t' << (f.removed ? "removed" : "kept");
            std::cout << '\n';
            // Counts by the removed flag alone, so a moved file leaves the count only if the check
            // set that flag for it too.
            if (!f.removed) ++left;
        }
        // Flushed before the notes go to standard error, so that on a shared terminal the list
        // comes first.
        std::cout.flush();
        if (check.indexRunActive)
            std::cerr << "tolvik-cli: an index run is active; the temporary files of database files were not "
                         "judged\n";
        for (const auto& problem : check.problems)
            std::cerr << "tolvik-cli: " << forTerminal(problem, stderr) << "\n";
        if (!fix_ && left > 0)
            std::cerr << "tolvik-cli: " << left
                      << " stray files found; tolvik-cli check --fix removes them\n";
        // A problem gives the failure status even when no stray file is left. An active index run
        // only prints its note and does not change the status by itself.
        return left > 0 || !check.problems.empty() ? kExitFailure : kExitOk;
    }

  private:
    bool fix_ = false;
};

const CliCommand<CheckCommand> reg(70, "check", "check [--fix]",
                                   "List (and with --fix remove) what interrupted runs left behind");

}  // namespace
}  // namespace tolvik::cli
