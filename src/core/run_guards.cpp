#include "core/run_guards.h"

#include <sys/stat.h>

namespace tolvik {

bool indexRunActive(const TolvikState& state) {
    struct stat st;
    return ::stat(state.semaphorePath().c_str(), &st) == 0;
}

}  // namespace tolvik
