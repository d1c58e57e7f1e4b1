// Where the program keeps its files: beside the executable when that folder is writable (a portable
// install), else the user's data folder, with the shipped language files read from the install.
#pragma once
#include <string>

namespace tolvik {

struct ProgramFolders {
    std::string folder;      // tolvik.ini, databases/, tmp/ ("/" ended)
    std::string langFolder;  // language files ("/" ended)
    bool portable = true;    // folder is the executable's folder
};

// The rule, from its inputs: `exeFolder` when it is a writable folder; otherwise `xdgDataHome`/tolvik
// (`home`/.local/share/tolvik when `xdgDataHome` is unset, empty or relative) with the language files of
// `exeFolder`/../share/tolvik/lang. A folder with no write permission bit at all counts as not writable
// even for root, who could write it anyway.
ProgramFolders programFoldersFor(const std::string& exeFolder, const char* xdgDataHome, const char* home);

// The rule for the running executable and environment. A user data folder it chooses is created.
ProgramFolders locateProgramFolders();

}  // namespace tolvik
