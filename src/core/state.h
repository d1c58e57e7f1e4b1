// The program's shared state: folders, separators, run flags, counters, open output files, the two
// database lists and the captions. One object per program (and per test), passed by reference.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/database_entry.h"
#include "core/file_names.h"
#include "core/line_file.h"
#include "core/run_contract.h"
#include "core/run_progress.h"
#include "core/text.h"
#include "core/version.h"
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

    // Run flags, set and read on the window's thread only (core/run_contract.h); workers stop through
    // stopCheck. An index run is active: set by a press of Index that starts one (IndexRun::press),
    // cleared at the run's end; search, dialogs, settings and tree preview refuse while set.
    bool vHiloIndexStart = false;
    // A search is active: set while the search run works (runSearch, or the window's run controller
    // while its worker runs); Index, the schedule timer and the dialogs refuse while set.
    bool vHiloSearchStart = false;
    // The current index run was started by the schedule: it visits the rows whose due mark (ScheduledRun)
    // is "True" and writes the "Scheduled" status texts. Set by IndexRun::scheduledTick, cleared by the
    // schedule's marking and at the run's end.
    bool vScheduled = false;
    // A database dialog (new, edit, delete, export, import) is open: the schedule timer does nothing.
    // Set and cleared by openDatabaseDialog / closeDatabaseDialog (store/database_dialog_steps.h).
    bool vEditDB = false;
    // No database file is open for writing. Cleared by the walk while it writes a database's files (and
    // by the index run while a walk of its works on a worker), set again when they are closed.
    bool vCloseFiles = true;
    // The catalogue changed in a dialog and must be written. Cleared by the new, edit and delete steps at
    // OK and set when they changed the list; read (and cleared) by closeDatabaseDialog.
    bool vWriteDatabaseIni = false;
    // Which half of its alternating work the index timer does next (IndexRun::TimerIndexTimer flips it):
    // light the indicator, or refresh the running row's status.
    bool TikTakIndex = false;
    // Tree preview: whether the folder tree is shown expanded; set and read by the window's preview.
    bool TreeExpandCollapse = false;
    // The results list draws the files' own icons (settings dialog, settings file key 1030).
    bool CreateIconOK = false;
    // The results list shows icons at all (settings dialog, settings file key 1060).
    bool xShowIcons = true;

    // State of the index run, set per database by the run and its walk, read by the index timer's panels.
    std::string vNameIndexDBNow;     // RealName whose files are being written; the search and the tree
                                     // preview skip it. Empty when none
    int nNumberIndexNow = -1;        // row of indexList being indexed (its status is refreshed), -1 for none
    int64_t vContIndex = 0;          // item lines written for the current database
    std::string vNameFileIndex;      // full path of the last entry written, shown in the item panel
    int64_t vTimeIndexComienzo = 0;  // start of the current database's walk, milliseconds since the epoch
    int64_t vTimeIndexFinal = 0;     // latest time taken from the clock during the run, same unit
    int32_t CONT_FOLDER = 0;         // number of the folder whose entries the walker writes now
    std::string STARTDIR_TEMP;       // path, with trailing "/", of the folder numbered CONT_FOLDER
    LineFileWriter vFInfoFiles;      // the item file (".dbt") being written
    LineFileWriter vFInfoPath;       // the path file (".prt") being written
    std::vector<std::string> vPathExclDB;  // excluded folders of the current database, each with "/"

    // State of the edit dialog: the row's Include and Exclude as they were when the dialog opened
    // (loadEditForm sets them); applyEdit recomputes DiskId only when a list differs from them.
    std::string vEditIncludeFolder;
    std::string vEditExcludeFolder;

    // Settings mirrored from the settings file (readINI sets them, WriteIni stores them).
    std::string vLangTolvik = "Default";  // language file name in vPathLng, or "Default" (built-in English)
    // Font family; the window sets its own font's family first (setStartFont in core/language.h). "Sans
    // Serif" stands in for the command line.
    std::string vFontName = "Sans Serif";
    std::string vFontSize = "10";  // font size as the settings dialog's list holds it

    // The two database lists: the index list is the catalogue in memory.
    std::vector<IndexRow> indexList;
    std::vector<SearchRow> searchList;

    // Caption variables.
    Captions captions;

    // Told which rows of indexList / searchList changed (see core/run_contract.h); may be null. A state
    // a worker runs on (workerCopy) has none: only the window's thread changes the window's rows.
    ListListener* listListener = nullptr;
    // The stop of the run this state drives: the walker looks at it before every entry, the search run
    // every few thousand lines and once per content file, export and import between their steps. A
    // worker sets it to its std::stop_token; the command line puts Ctrl-C and SIGTERM behind it; a test
    // may count the looks. Empty: the run never stops early. Must be callable from the run's thread.
    std::function<bool()> stopCheck;
    bool stopRequested() const { return stopCheck && stopCheck(); }
    // Where a walk publishes its progress for another thread to read (the index timer); may be null.
    IndexProgress* walkProgress = nullptr;

    // A copy for a run on a worker thread: folders, captions, settings mirrors, both lists and the
    // catalogue's memory, with no listener, no stop and no open files. The worker alone touches it.
    std::unique_ptr<TolvikState> workerCopy() const;

    // Default databases folder: program folder + "databases/".
    std::string defaultPathDB() const { return vPathTolvik + "databases" + vSeparatorOS; }
    std::string semaphorePath() const { return vPathDB + kSemaphoreFileName; }

    // Catalogue and settings
    // A catalogue file the last load found damaged, with its bytes as loaded: the next save keeps them
    // beside it as "Databases.ini.damaged-YYYYMMDD-HHMMSS" before replacing the file. Empty when none.
    std::string catalogueDamagedPath;
    std::string catalogueDamagedText;
    // RealName and "has items" of every database in the order of the catalogue file as last read or
    // written: the order in which the next start rebuilds both lists and applies the stored ticks. A block
    // the last load left out (damaged) keeps its place with an empty RealName, so that the ticks stored by
    // position in the file still reach the databases they belong to.
    std::vector<std::pair<std::string, bool>> catalogueOrder;
    // The stored values of every row as the catalogue file held them when last read or written, by
    // RealName: a later read-modify-write takes from the file only the rows changed there since.
    std::unordered_map<std::string, std::string> catalogueBase;

    // Export and import
    // True while an export or import runs: a second start from inside its receiver does nothing.
    bool archiveJobActive = false;
};

// Folder of the running executable with links resolved, ending with "/".
std::string executableFolder();

}  // namespace tolvik
