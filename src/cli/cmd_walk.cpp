// tolvik-cli walk: writes one database's item and path files for the given folders.
#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <iostream>

#include "cli/command.h"
#include "core/file_names.h"
#include "index/walk_database.h"
#include "store/state.h"

namespace tolvik::cli {
namespace {

// Checks the folders and the file stem, then runs walkDatabase() on a state of its own and prints
// the number of items.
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
        // The range is applied to a given value only, so threads_ keeps its 0 when the option is
        // absent, and that selects one thread per processor.
        app.add_option("--threads", threads_, "Threads that read folders (default: one per processor)")
            ->type_name("N")
            ->check(CLI::Range(1u, kMaxWalkThreads));
        app.add_flag("--serial", serial_,
                     "Walk with the one-thread walker of earlier versions (for comparisons)");
        app.footer(
            "Writes DIR/STEM.dbt and DIR/STEM.prt as an index run writes one database's files and prints\n"
            "the number of items written; the catalogue is not touched. Folders are used byte for byte\n"
            "(a trailing \"/\" is added when missing). A missing include folder: message on stderr, exit\n"
            "status 2, no file touched. A disk that goes away during the walk (a read fails with EIO,\n"
            "ENODEV, ENXIO or ENOTCONN, or the folder is unmounted): message on stderr, exit status 1, the\n"
            "previous files kept.");
        // Kept so that run() can ask whether --name was given; define() must therefore be called
        // before run().
        app_ = &app;
    }

    int run(const Args&) override {
        if (out_.empty()) return usageError("walk needs --out DIR");
        if (!app_->count("--name") || !isPlainFileStem(name_))
            return usageError("walk needs --name STEM (a plain file name)");
        if (includes_.empty()) return usageError("walk needs at least one --include FOLDER");
        // Every include folder is checked before the walk starts, so one missing folder refuses
        // the whole command with nothing written. stat() follows symbolic links, so a link to a
        // folder passes, while a plain file does not. Exclude folders are not checked here.
        for (const auto& inc : includes_) {
            struct stat st;
            if (::stat(inc.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
                std::cerr << "tolvik-cli: include folder not found: " << inc << "\n";
                return kExitUsage;
            }
        }
        std::string dir = out_;
        // out_ was found non-empty above, so back() is valid. "/tmp/x" becomes "/tmp/x/", and a
        // path that already ends in a slash stays as it is.
        if (dir.back() != '/') dir += '/';

        // The walk works on a scratch state: it needs no program folder of its own.
        TolvikState state(dir, false);
        WalkRequest request;
        request.folder = dir;
        request.realName = name_;
        request.includeFolders = includes_;
        request.excludeFolders = excludes_;
        request.walk.threads = threads_;
        request.walk.serial = serial_;
        // The state goes in along with the request because it also brings the result back: the
        // item count is read from it afterwards.
        Status st = walkDatabase(state, state, request);
        if (!st) {
            std::cerr << "tolvik-cli: " << st.message << "\n";
            return kExitFailure;
        }
        // Only the bare number goes to stdout and messages go to stderr, so a script can read the
        // count directly.
        std::cout << state.vContIndex << "\n";
        return kExitOk;
    }

  private:
    std::string out_, name_;
    std::vector<std::string> includes_, excludes_;
    // 0 means that no number was chosen; the option itself can't set it, as its range starts at 1.
    unsigned threads_ = 0;
    bool serial_ = false;
    CLI::App* app_ = nullptr;
};

const CliCommand<WalkCommand> reg(
    10, "walk",
    "walk --out DIR --name STEM --include FOLDER [--include FOLDER ...] [--exclude FOLDER ...] [--threads N] "
    "[--serial]",
    "Write one database's files for some folders (no catalogue)");

}  // namespace
}  // namespace tolvik::cli
