// The program's own guards, as the command line honours them: no catalogue change while the window
// program runs (it keeps its own copy and would overwrite the change), nothing while an index runs.
#pragma once
#include "core/state.h"

namespace tolvik::cli {

// True when a window program answers on the single-instance channel.
bool windowProgramRunning();

// Prints why and returns true when the catalogue must not be changed now.
bool refuseCatalogueChange();

// Prints "Please, Stop Index" (in the current language) and returns true when the semaphore file exists.
bool refuseWhileIndexing(const TolvikState& state);

}  // namespace tolvik::cli
