#include "core/run_guards.h"

#include "core/semaphore.h"

namespace tolvik {

bool indexRunActive(const TolvikState& state) { return semaphoreInUse(state.semaphorePath()); }

}  // namespace tolvik
