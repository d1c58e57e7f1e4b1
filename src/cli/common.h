// The start every tolvik-cli command shares with the window program: program folder, built-in English
// captions, settings file, catalogue, stored ticks. Problems found on the way are printed on stderr.
#pragma once
#include <memory>

#include "cli/command.h"
#include "core/state.h"
#include "store/catalogue.h"
#include "store/settings.h"

namespace tolvik::cli {

struct Program {
    std::unique_ptr<TolvikState> state;
    Settings settings;
    CatalogueLoadReport report;  // what the catalogue load found wrong (already printed)
};

// Program folder = args.home, or the executable's folder. `setUpFolders` runs the window program's folder
// set-up (creates databases/, clears tmp/); commands that only read leave the folders as they are.
Program loadProgram(const Args& args, bool setUpFolders = false);

}  // namespace tolvik::cli
