// The small path rules the program shares: a folder text ends with one "/", and a path names a folder
// when it (or the link it is) leads to a directory.
#pragma once
#include <sys/stat.h>

#include <string>

namespace tolvik {

// `folder` with a "/" at its end (an empty text becomes "/").
inline std::string withSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// True when `path` leads to a directory (links followed).
inline bool isFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace tolvik
