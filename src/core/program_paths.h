// The program's folders, separators and version: where tolvik.ini, the databases, the language files and
// the scratch folder live. Set once at start (the databases folder may be changed by the user).
#pragma once
#include <cstdint>
#include <string>

#include "core/file_names.h"
#include "core/text.h"
#include "core/version.h"

namespace tolvik {

class ProgramPaths {
  public:
    // `programFolder` is where tolvik.ini, databases/, lang/ and tmp/ live (a trailing "/" is added).
    // With `setUpFolders`, runs the folder set-up: creates databases/ (one level), clears and removes tmp/.
    explicit ProgramPaths(std::string programFolder, bool setUpFolders = true);

    // Folders, each ending with "/".
    std::string vSeparatorOS = "/";  // path separator; fixed
    std::string vSeparatorFields =
        std::string(kFieldSeparator);  // joins the fields of database-file lines and the folders of a
                                       // stored folder list; fixed, five bytes (readers rely on it)
    std::string vPathTolvik;           // program folder; set by the constructor
    std::string vPathLng;              // vPathTolvik + "lang/": language files
    std::string
        vPathDB;  // databases folder: the default vPathTolvik + "databases/", or the one the settings
                  // file or dialog named; reset to the default when it is gone (store/database_folder.h)
    std::string vPathTmp;  // vPathTolvik + "tmp/": scratch folder of export and import, emptied at start

    // Version, from the build's project version (core/version.h).
    int32_t TolvikVersion = kTolvikVersion;    // compared with TolvikVersionWeb by the version check
    std::string versionLabel = kVersionLabel;  // " - [ YYYY.R ]", follows the program name in the title
    std::string TolvikVersionWeb;  // the published number, empty until the version check fetched it
    std::string windowTitle() const { return "Tolvik for Mac" + versionLabel; }

    // Default databases folder: program folder + "databases/".
    std::string defaultPathDB() const { return vPathTolvik + "databases" + vSeparatorOS; }
    std::string semaphorePath() const { return vPathDB + kSemaphoreFileName; }
};

// Folder of the running executable with links resolved, ending with "/".
std::string executableFolder();

}  // namespace tolvik
