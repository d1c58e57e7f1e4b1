/*
 * Splits the choice of folders from its surroundings. programFoldersFor decides from its
 * arguments, the disk and, as a last resort, the password database, and creates nothing.
 * locateProgramFolders feeds it the real executable and environment, then makes the data folder.
 * The portable flag carries the decision between them.
 */
#include "core/program_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "core/path_helpers.h"
#include "core/program_paths.h"

namespace tolvik {

namespace {

bool writableFolder(const std::string& folder) {
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
    // Creating a file in a folder takes search permission as well as write permission.
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

ProgramFolders programFoldersFor(const std::string& exeFolder, const char* xdgDataHome, const char* home) {
    ProgramFolders out;
    const std::string exe = withSlash(exeFolder);
    if (writableFolder(exe)) {
        out.folder = exe;
        out.langFolder = exe + "lang/";
        return out;
    }
    out.portable = false;
    std::string data;
    if (xdgDataHome && xdgDataHome[0] == '/') {
        data = xdgDataHome;
    } else {
        std::string h = home && home[0] ? home : "";
        if (h.empty())
            if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) h = pw->pw_dir;
        if (h.empty()) {  // nowhere of the user's own: stay beside the executable
            // Marked portable so that locateProgramFolders does not try to create it.
            out.portable = true;
            out.folder = exe;
            out.langFolder = exe + "lang/";
            return out;
        }
        data = withSlash(h) + ".local/share";
    }
    out.folder = withSlash(data) + "tolvik/";
    // Worked out as text, without asking the disk: /usr/bin/ gives /usr/share/tolvik/lang/.
    out.langFolder =
        withSlash(std::filesystem::path(exe + "../share/tolvik/lang").lexically_normal().string());
    return out;
}

ProgramFolders locateProgramFolders() {
    ProgramFolders out =
        programFoldersFor(executableFolder(), std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (!out.portable) {
        std::error_code ec;
        std::filesystem::create_directories(out.folder, ec);
    }
    return out;
}

}  // namespace tolvik
