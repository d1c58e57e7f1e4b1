// tolvik-cli walk: writes one database's item and path files for the given folders.
#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <iostream>

#include "cli/command.h"
#include "core/file_names.h"
#include "core/state.h"
#include "index/walk_database.h"

namespace tolvik::cli {
namespace {

class WalkCommand : public Command {
  public:
    void define(CLI::App& app) override {
        app.add_option("--out", out_, "Folder to write STEM.dbt and STEM.prt into")->type_name("DIR");
        app.add_option("--name", name_, "File stem of the two files (a plain file name)")->type_name("STEM");
        app.add_option("--include", includes_, "Folder to walk (repeat for several)")
            ->type_name("FOLDER")
            ->allow_extra_args(false)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        app.add_option("--exclude", excludes_, "Folder to leave out (repeat for several)")
            ->type_name("FOLDER")
            ->allow_extra_args(false)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        app.footer(
            "Writes DIR/STEM.dbt and DIR/STEM.prt as an index run writes one database's files and prints\n"
            "the number of items written; the catalogue is not touched. Folders are used byte for byte\n"
            "(a trailing \"/\" is added when missing). A missing include folder: message on stderr, exit\n"
            "status 2, no file touched.");
        app_ = &app;
    }

    int run(const Args&) override {
        if (out_.empty()) return usageError("walk needs --out DIR");
        if (!app_->count("--name") || !isPlainFileStem(name_))
            return usageError("walk needs --name STEM (a plain file name)");
        if (includes_.empty()) return usageError("walk needs at least one --include FOLDER");
        for (const auto& inc : includes_) {
            struct stat st;
            if (::stat(inc.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
                std::cerr << "tolvik-cli: include folder not found: " << inc << "\n";
                return kExitUsage;
            }
        }
        std::string dir = out_;
        if (dir.back() != '/') dir += '/';

        // The walk works on a scratch state: it needs no program folder of its own.
        TolvikState state(dir, false);
        Status st = walkDatabase(state, {dir, name_, includes_, excludes_});
        if (!st) {
            std::cerr << "tolvik-cli: " << st.message << "\n";
            return kExitFailure;
        }
        std::cout << state.vContIndex << "\n";
        return kExitOk;
    }

  private:
    std::string out_, name_;
    std::vector<std::string> includes_, excludes_;
    CLI::App* app_ = nullptr;
};

const CliCommand<WalkCommand> reg(
    10, "walk", "walk --out DIR --name STEM --include FOLDER [--include FOLDER ...] [--exclude FOLDER ...]",
    "Write one database's files for some folders (no catalogue)");

}  // namespace
}  // namespace tolvik::cli
