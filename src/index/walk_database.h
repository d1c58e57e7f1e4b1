// Writes one database's item and path files: the header, then for each include folder its path line
// and its walk. Both files appear under their names only when the walk ends (finished or stopped).
#pragma once
#include <string>
#include <vector>

#include "core/result.h"
#include "history/run_history.h"
#include "index/walker.h"

namespace tolvik {

// What one walk of a database needs: where its two files go, their stem, and the folders to walk and to
// leave out (byte for byte; a trailing "/" is added to each when missing).
struct WalkRequest {
    std::string folder;  // ends with "/"
    std::string realName;
    std::vector<std::string> includeFolders;
    std::vector<std::string> excludeFolders;
    // A walk stopped part-way drops what it wrote, so the database keeps its previous files (the
    // command line's interrupted run); otherwise the walked part replaces them.
    bool stoppedKeepsOldFiles = false;
    // How the walk reads folders and learns of a stop (threads, stop check; see index/walker.h).
    WalkOptions walk;
    // Whether a walk that replaces the files records what changed in the database's history.
    HistoryOptions history;
    // Whether the walk keeps fingerprints of the listed files' contents (the side file).
    bool fingerprints = false;
};

// What taking fingerprints did during one walk (all zero when the database keeps none).
struct FingerprintReport {
    bool taken = false;   // a side file was written
    int64_t files = 0;    // regular files listed
    int64_t read = 0;     // files read
    int64_t reused = 0;   // kept from the previous run
    int64_t failed = 0;   // could not be read or changed while read
    std::string problem;  // why the side file could not be written (the pair is in place all the same)
};

// Writes the request's two files: the walk sets its own counters (vContIndex, CONT_FOLDER, STARTDIR_TEMP)
// and exclusion list (vPathExclDB) from the request, and clears the exclusion list when
// it ends. The caller may set the flags' stopCheck to stop the walk (from any thread, through a
// std::stop_token). Counters stay readable afterwards: vContIndex is the number of items written. `kept`
// (when given) is set when a stopped walk kept the previous files (request.stoppedKeepsOldFiles).
// A disk that went away during the walk (WalkEnd::DiskLeft) always keeps the previous files: the result
// is an error saying which folder, and `diskLeft` (when given) is set.
// With request.fingerprints, a finished walk reads the listed files (only those new or changed since the
// previous run when its side file is whole) and writes the side file after the pair is in place; a walk
// stopped meanwhile is a stopped walk. `fingerprints` (when given) gets what was done.
Status walkDatabase(WalkCursor& state, RunFlags& flags, const WalkRequest& request, bool* kept = nullptr,
                    bool* diskLeft = nullptr, FingerprintReport* fingerprints = nullptr);

// The walk's counters back to their start: vContIndex, CONT_FOLDER, STARTDIR_TEMP and vPathExclDB.
// walkDatabase calls it first; the index run also before it checks the include folders, so its panels never
// show the previous database's counts.
void resetWalkCounters(WalkCursor& state);

// Include folders are used byte for byte, with a trailing "/" added when missing. Uses the cursor's
// vPathExclDB, walkProgress and counters and the flags' stopCheck; sets vCloseFiles false while the files are
// open and vNameIndexDBNow to `realName`. On a write error the old files stay as they were. A walk that was
// stopped part-way replaces the files with what it wrote, unless `stoppedKeepsOldFiles`: then the
// temporaries are dropped and `kept` is set, so the database keeps its previous files. A disk that left
// during the walk drops the temporaries too, sets `diskLeft` and returns an error. With `history`
// recording, a walk that finished compares the old pair with the new one before the new replaces it and
// appends the record once both are in place; a stopped walk, a lost disk or a failed write records
// nothing, and a history that cannot be written never fails the walk.
Status writeDatabaseFiles(WalkCursor& state, RunFlags& flags, const std::string& folder,
                          const std::string& realName, const std::vector<std::string>& includeFolders,
                          bool stoppedKeepsOldFiles = false, bool* kept = nullptr,
                          const WalkOptions& options = {}, bool* diskLeft = nullptr,
                          const HistoryOptions& history = {}, FingerprintReport* fingerprints = nullptr);

// Removes temporary files of `realName`'s item and path files ("NAME.dbt.XXXXXX", "NAME.prt.XXXXXX")
// that a run which died left in `folder`. Call only while holding the index semaphore. Returns how
// many were removed.
int removeStaleTemporaries(const std::string& folder, const std::string& realName);

// True for the name of such a temporary: a database file name followed by "." and six characters.
bool isDatabaseTemporaryName(const std::string& fileName);

// Splits a stored folder list ("a[///]b[///]") into its folders.
std::vector<std::string> splitFolderList(const std::string& list, const std::string& separator);

}  // namespace tolvik
