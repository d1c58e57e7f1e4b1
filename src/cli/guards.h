// The program's own guards, as the command line honours them: no catalogue change in a program folder
// that a running window program owns (it keeps its own copy and would overwrite the change), nothing
// while an index run holds the databases folder.
#pragma once
#include "core/program_paths.h"
#include "texts/captions.h"

namespace tolvik::cli {

// Prints why and returns true when a window program that owns the state's program folder runs.
bool refuseCatalogueChange(const ProgramPaths& state);

// Prints "Please, Stop Index" (in the current language) and returns true when an index run is active.
bool refuseWhileIndexing(const ProgramPaths& state, const Captions& captions);

}  // namespace tolvik::cli
