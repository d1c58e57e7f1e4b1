// The names of the files the databases folder holds beside the databases, and the one test that a name
// read from a file (a RealName, a language name, an archive's catalogue) may become a path component.
#pragma once
#include <string_view>

namespace tolvik {

// The catalogue, the lock taken around its writes, the index run's semaphore and the tree preview's file.
inline constexpr const char* kCatalogueFileName = "Databases.ini";
inline constexpr const char* kCatalogueLockName = "Databases.lock";
inline constexpr const char* kSemaphoreFileName = "semaphore";
inline constexpr std::string_view kTreeFileName = "tree.txt";

// Not empty, not "." or "..", no "/" and no NUL byte.
inline bool isPlainFileStem(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

}  // namespace tolvik
