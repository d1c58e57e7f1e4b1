// tolvik-cli walk: writes one database's item and path files for the given folders.
#include <sys/stat.h>

#include <iostream>

#include "cli/command.h"
#include "cli/options.h"
#include "core/file_names.h"
#include "core/state.h"
#include "index/walk_database.h"

namespace tolvik::cli {
namespace {

int runWalk(Args& args) {
    Options opt(args.rest, {"out", "name", "include", "exclude"}, {});
    if (!opt.ok()) return usageError(opt.error());
    if (!opt.positionals().empty())
        return usageError("walk takes no argument '" + opt.positionals()[0] + "'");
    auto out = opt.last("out");
    auto name = opt.last("name");
    auto includes = opt.all("include");
    if (!out || out->empty()) return usageError("walk needs --out DIR");
    if (!name || !isPlainFileStem(*name)) return usageError("walk needs --name STEM (a plain file name)");
    if (includes.empty()) return usageError("walk needs at least one --include FOLDER");
    for (const auto& inc : includes) {
        struct stat st;
        if (::stat(inc.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            std::cerr << "tolvik-cli: include folder not found: " << inc << "\n";
            return kExitUsage;
        }
    }
    std::string dir = *out;
    if (dir.back() != '/') dir += '/';

    // The walk works on a scratch state: it needs no program folder of its own.
    TolvikState state(dir, false);
    state.vHiloIndexStart = true;
    Status st = walkDatabase(state, {dir, *name, includes, opt.all("exclude")});
    if (!st) {
        std::cerr << "tolvik-cli: " << st.message << "\n";
        return kExitFailure;
    }
    std::cout << state.vContIndex << "\n";
    return kExitOk;
}

const CliCommand reg(
    10, "walk", "walk --out DIR --name STEM --include FOLDER [--include FOLDER ...] [--exclude FOLDER ...]",
    "Writes DIR/STEM.dbt and DIR/STEM.prt as an index run writes one database's files and\n"
    "prints the number of items written. Folders are used byte for byte (a trailing \"/\" is\n"
    "added when missing). A missing include folder: message on stderr, exit status 2.",
    runWalk);

}  // namespace
}  // namespace tolvik::cli
