/*
 * Turns two run checks of the core into refusals: each function returns false silently when
 * nothing stands in the way, otherwise prints the reason on stderr and returns true, leaving it to
 * the caller to stop.
 */
#include "cli/guards.h"

#include <iostream>

#include "core/run_guards.h"
#include "core/single_instance.h"

namespace tolvik::cli {

bool refuseCatalogueChange(const ProgramPaths& state) {
    if (!windowOwnsFolder(state.vPathTolvik)) return false;
    std::cerr
        << "tolvik-cli: the Tolvik window program is running on " << state.vPathTolvik
        << "; close it first (it keeps its own copy of the catalogue and would overwrite this change).\n";
    return true;
}

bool refuseWhileIndexing(const ProgramPaths& state, const Captions& captions) {
    if (!indexRunActive(state)) return false;  // a semaphore left by a run that died blocks nothing
    std::cerr << "tolvik-cli: " << captions.get("vCap4180") << "\n";
    return true;
}

}  // namespace tolvik::cli
