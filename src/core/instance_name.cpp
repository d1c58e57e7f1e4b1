/*
 * Builds a per-user channel name from the runtime folder, which counts only if it is an absolute
 * path to a directory owned by the real user, and otherwise from the user id.
 */
#include "core/instance_name.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace tolvik {

std::string singleInstanceName() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st;
    if (runtime && runtime[0] == '/' && ::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == ::getuid()) {
        std::string dir = runtime;
        if (dir.back() != '/') dir += '/';
        return dir + "tolvik-instance";
    }
    return "tolvik-" + std::to_string(static_cast<unsigned long>(::getuid()));
}

}  // namespace tolvik
