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
    CatalogueLoadReport report;      // what the catalogue load found wrong (already printed)
    bool searchTicksStored = false;  // the settings file holds ticks for the search selection
};

// Program folder = args.home, or the executable's folder. A databases folder named by the settings that
// no longer exists falls back to the default one with a notice, as the window program does at start.
// `setUpFolders` runs the window program's folder set-up (creates databases/, clears tmp/); commands that
// only read leave the folders as they are.
Program loadProgram(const Args& args, bool setUpFolders = false);

// Commands that create the first database of a program folder (new, import) make a --home folder that
// does not exist yet. False, with a message on stderr, when it cannot be made.
bool makeProgramFolder(const Args& args);

}  // namespace tolvik::cli
