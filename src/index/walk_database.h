// Writes one database's item and path files: the header, then for each include folder its path line
// and its walk. Both files appear under their names only when the walk ends (finished or stopped).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/run_flags.h"
#include "history/run_history.h"
#include "index/walker.h"
#include "members/archive_lister.h"

namespace tolvik {

// What replaces a database that had entries by an empty one: Replace does it; NotConnected keeps the
// previous files and reports the first include folder not connected (a run nobody asked for by hand);
// Ask keeps them unless WalkRequest::confirmEmpty says yes.
enum class EmptyWalk { Replace, NotConnected, Ask };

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
    // How the walk reads folders and its stop token (threads, stop; see index/walker.h).
    WalkOptions walk;
    // A database's index: the walk starts only when every include folder lies on the volume the database
    // recorded for it (`diskId` and its volume record in `folder`, core/connected.h), its files replace the
    // previous ones only when every folder is still on the device and mount it was on at the start, and the
    // volumes under the folders are recorded once they have. Off for a plain walk (`tolvik-cli walk`).
    bool checkVolumes = false;
    std::string diskId;
    // What a walk that finds nothing does to a database whose item file has entries.
    EmptyWalk emptyWalk = EmptyWalk::Replace;
    // Asked (on the walk's thread) with EmptyWalk::Ask; true lets the empty files replace the previous ones.
    std::function<bool()> confirmEmpty;
    // Whether a walk that replaces the files records what changed in the database's history.
    HistoryOptions history;
    // Whether the walk keeps fingerprints of the listed files' contents (the side file).
    bool fingerprints = false;
    // Whether the walk lists the members of the archives it met (the side file), and within what bounds.
    bool archives = false;
    ListBounds archiveBounds;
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

// What listing the members of archives did during one walk (all zero when the database lists none).
struct ArchiveReport {
    bool taken = false;      // a side file was written
    int64_t listed = 0;      // archives whose every member was listed
    int64_t partly = 0;      // archives listed in part (a bound, damage or truncation)
    int64_t unreadable = 0;  // archives of which no member could be listed
    int64_t reused = 0;      // of those, unchanged since the previous run: not read again
    int64_t members = 0;
    std::string problem;  // why the side file could not be written (the pair is in place all the same)
};

// How one database's walk ended, beyond its status.
struct WalkReport {
    bool kept = false;          // a stopped walk kept the previous files (stoppedKeepsOldFiles)
    bool diskLeft = false;      // the folder's volume went away or is not the recorded one: files kept
    bool emptyRefused = false;  // it found nothing, and emptying the database was not confirmed: files kept
    std::string notConnected;   // the include folder not on its volume (then diskLeft is set too)
    FingerprintReport fingerprints;  // with request.fingerprints: what taking them did
    ArchiveReport archives;          // with request.archives: what listing archives did
};

// With request.archives, a finished walk lists the members of every file whose name is an archive's and whose
// contents are one (an archive unchanged since the previous side file is not read again) and writes the side
// file after the pair is in place; a stop meanwhile is a stopped walk, which keeps the previous side file.
// Writes the request's two files: the walk sets its own counters (vContIndex, CONT_FOLDER, STARTDIR_TEMP)
// and exclusion list (vPathExclDB) from the request, and clears the exclusion list when
// it ends. The request's walk options carry the std::stop_token that stops the walk (from any thread).
// Counters stay readable afterwards: vContIndex is the number of items written. `kept` (when given) is set
// when a stopped walk kept the previous files (request.stoppedKeepsOldFiles). A disk that went away during
// the walk (WalkEnd::DiskLeft) always keeps the previous files: the result is an error saying which folder,
// and `diskLeft` (when given) is set. With request.fingerprints, a finished walk reads the listed files (only
// those new or changed since the previous run when its side file is whole) and writes the side file after the
// pair is in place; a walk stopped meanwhile is a stopped walk. `fingerprints` (when given) gets what was
// done.
Status walkDatabase(WalkCursor& state, RunFlags& flags, const WalkRequest& request, bool* kept = nullptr,
                    bool* diskLeft = nullptr, FingerprintReport* fingerprints = nullptr);
// The same with the request's volume checks and empty-walk rule: a folder not on its recorded volume at the
// start, or not on the same device and mount at the end, ends it as a disk that left, with the message
// "not connected: FOLDER".
Status walkDatabase(WalkCursor& state, RunFlags& flags, const WalkRequest& request, WalkReport& report);

// What writeDatabaseFiles asks once the walk has ended, before its files replace the previous ones.
struct ReplaceGuard {
    // The end check: the include folder that no longer lies where it lay at the start (empty: none).
    std::function<std::string()> folderMoved;
    EmptyWalk emptyWalk = EmptyWalk::Replace;
    std::function<bool()> confirmEmpty;
    std::string firstFolder;    // the folder reported when an empty walk counts as not connected
    bool emptyRefused = false;  // set when an empty walk was refused as not confirmed
    std::string notConnected;   // set to the folder when the walk's files were dropped as not connected
};

// The walk's counters back to their start: vContIndex, CONT_FOLDER, STARTDIR_TEMP and vPathExclDB.
// walkDatabase calls it first; the index run also before it checks the include folders, so its panels never
// show the previous database's counts.
void resetWalkCounters(WalkCursor& state);

// Include folders are used byte for byte, with a trailing "/" added when missing. Uses the cursor's
// vPathExclDB, walkProgress and counters and the options' stop token; sets vCloseFiles false while the files
// are open and vNameIndexDBNow to `realName`. On a write error the old files stay as they were. A walk that
// was stopped part-way replaces the files with what it wrote, unless `stoppedKeepsOldFiles`: then the
// temporaries are dropped and `kept` is set, so the database keeps its previous files. A disk that left
// during the walk drops the temporaries too, sets `diskLeft` and returns an error. With `history`
// recording, a walk that finished compares the old pair with the new one before the new replaces it and
// appends the record once both are in place; a stopped walk, a lost disk or a failed write records
// nothing, and a history that cannot be written never fails the walk.
Status writeDatabaseFiles(WalkCursor& state, RunFlags& flags, const std::string& folder,
                          const std::string& realName, const std::vector<std::string>& includeFolders,
                          bool stoppedKeepsOldFiles = false, bool* kept = nullptr,
                          const WalkOptions& options = {}, bool* diskLeft = nullptr,
                          ReplaceGuard* guard = nullptr, const HistoryOptions& history = {},
                          FingerprintReport* fingerprints = nullptr,
                          const ListBounds* archiveBounds = nullptr, ArchiveReport* archives = nullptr);

// Whether an item file holds at least one entry line after its header (false when it cannot be read).
bool itemFileHasEntries(const std::string& path);

// Removes temporary files of `realName`'s item and path files ("NAME.dbt.XXXXXX", "NAME.prt.XXXXXX")
// that a run which died left in `folder`. Call only while holding the index semaphore. Returns how
// many were removed.
int removeStaleTemporaries(const std::string& folder, const std::string& realName);

// True for the name of such a temporary: a database file name followed by "." and six characters.
bool isDatabaseTemporaryName(const std::string& fileName);

// Splits a stored folder list ("a[///]b[///]") into its folders.
std::vector<std::string> splitFolderList(const std::string& list, const std::string& separator);

}  // namespace tolvik
