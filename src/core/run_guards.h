// Whether an index run holds the databases folder: the semaphore file it creates at its start, holds
// with a lock for its whole run and removes at its end. Searches, imports, exports and catalogue changes
// wait while a live run holds it; one left by a run that died blocks nothing.
#pragma once
#include "core/program_paths.h"

namespace tolvik {

// True while a live index run holds the semaphore file of the state's databases folder. A semaphore
// file that no running process holds is stale: it is removed here, and the answer is false.
bool indexRunActive(const ProgramPaths& state);

}  // namespace tolvik
