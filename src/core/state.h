// The program's shared state: folders, separators, run flags, counters, open output files, the two
// database lists and the captions. One object per program (and per test), passed by reference.
#pragma once
#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/database_entry.h"
#include "core/line_file.h"
#include "texts/captions.h"

namespace tolvik {

class TolvikState {
  public:
    // `programFolder` is where tolvik.ini, databases/, lang/ and tmp/ live (a trailing "/" is added).
    // With `setUpFolders`, runs the folder set-up: creates databases/ (one level), clears and removes tmp/.
    explicit TolvikState(std::string programFolder, bool setUpFolders = true);
    TolvikState(const TolvikState&) = delete;
    TolvikState& operator=(const TolvikState&) = delete;

    // Folders, each ending with "/".
    std::string vSeparatorOS = "/";
    std::string vSeparatorFields = "[///]";
    std::string vPathTolvik;
    std::string vPathLng;
    std::string vPathDB;
    std::string vPathTmp;

    // Version.
    int32_t TolvikVersion = 20234;
    std::string versionLabel = " - [ 2023.4 ]";
    std::string TolvikVersionWeb;
    std::string windowTitle() const { return "Tolvik for Mac" + versionLabel; }

    // Run flags.
    bool vHiloIndexStart = false;
    bool vHiloSearchStart = false;
    bool vScheduled = false;
    bool vEditDB = false;
    bool vCloseFiles = true;
    bool vWriteDatabaseIni = false;
    bool TikTakIndex = false;
    bool TreeExpandCollapse = false;
    bool CreateIconOK = false;
    bool xShowIcons = true;

    // State of the index run.
    std::string vNameIndexDBNow;
    int nNumberIndexNow = -1;  // row of indexList being indexed, -1 for none
    int64_t vContIndex = 0;
    std::string vNameFileIndex;
    int64_t vTimeIndexComienzo = 0;  // milliseconds since the epoch
    int64_t vTimeIndexFinal = 0;
    int32_t CONT_FOLDER = 0;
    std::string STARTDIR_TEMP;
    LineFileWriter vFInfoFiles;
    LineFileWriter vFInfoPath;
    std::vector<std::string> vPathExclDB;

    // State of the edit dialog.
    std::string vEditIncludeFolder;
    std::string vEditExcludeFolder;

    // Settings mirrored from the settings file.
    std::string vLangTolvik = "Default";
    std::string vFontName = "Sans Serif";
    std::string vFontSize = "10";

    // The two database lists: the index list is the catalogue in memory.
    std::vector<IndexRow> indexList;
    std::vector<SearchRow> searchList;

    // Caption variables.
    Captions captions;

    // Called where long loops let the user interface (or the command line) run: once per folder of a
    // walk, at least every 100 ms of a search, after each import/export log line. Handlers that run
    // inside it may change the run flags.
    std::function<void()> pump;
    void pumpEvents() {
        if (pump) pump();
    }
    // A stop that arrives between pumps (a signal handler sets the flag this points to). The walker
    // looks at it before every entry and pumps at once when it is set, so the pump can stop the run.
    const volatile std::sig_atomic_t* stopSignal = nullptr;
    bool stopSignalled() const { return stopSignal && *stopSignal != 0; }

    // Default databases folder: program folder + "databases/".
    std::string defaultPathDB() const { return vPathTolvik + "databases" + vSeparatorOS; }
    std::string semaphorePath() const { return vPathDB + "semaphore"; }

    // Catalogue and settings
    // A catalogue file the last load found damaged, with its bytes as loaded: the next save keeps them
    // beside it as "Databases.ini.damaged-YYYYMMDD-HHMMSS" before replacing the file. Empty when none.
    std::string catalogueDamagedPath;
    std::string catalogueDamagedText;
    // RealName and "has items" of every database in the order of the catalogue file as last read or
    // written: the order in which the next start rebuilds both lists and applies the stored ticks.
    std::vector<std::pair<std::string, bool>> catalogueOrder;
    // The stored values of every row as the catalogue file held them when last read or written, by
    // RealName: a later read-modify-write takes from the file only the rows changed there since.
    std::unordered_map<std::string, std::string> catalogueBase;

    // Export and import
    // True while an export or import runs: a second start from inside its event pumps does nothing.
    bool archiveJobActive = false;
};

// Folder of the running executable with links resolved, ending with "/".
std::string executableFolder();

}  // namespace tolvik
