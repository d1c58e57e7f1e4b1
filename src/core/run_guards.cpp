/*
 * Builds the semaphore path on each call, so a changed databases folder counts.
 */
#include "core/run_guards.h"

#include "core/semaphore.h"

namespace tolvik {

bool indexRunActive(const ProgramPaths& state) { return semaphoreInUse(state.semaphorePath()); }

}  // namespace tolvik
