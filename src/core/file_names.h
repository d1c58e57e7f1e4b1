// The one test that a name read from a file (a database's RealName, a language name, an archive's
// catalogue) may become a path component: it can only ever mean a file directly in its folder.
#pragma once
#include <string_view>

namespace tolvik {

// Not empty, not "." or "..", no "/" and no NUL byte.
inline bool isPlainFileStem(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

}  // namespace tolvik
