// Whether an index run holds the databases folder: the semaphore file it creates at its start and
// removes at its end. Searches, imports, exports and catalogue changes wait while it exists.
#pragma once
#include "core/state.h"

namespace tolvik {

// True when the semaphore file exists in the state's databases folder.
bool indexRunActive(const TolvikState& state);

}  // namespace tolvik
