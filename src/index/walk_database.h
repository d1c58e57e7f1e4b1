// Writes one database's item and path files: the header, then for each include folder its path line
// and its walk. Both files appear under their names only when the walk ends (finished or stopped).
#pragma once
#include <string>
#include <vector>

#include "core/result.h"
#include "core/state.h"

namespace tolvik {

// Include folders are used byte for byte, with a trailing "/" added when missing. Uses the state's
// vPathExclDB, vHiloIndexStart, pump and counters; sets vCloseFiles false while the files are open and
// vNameIndexDBNow to `realName`. On a write error the old files stay as they were. A walk that was
// stopped part-way replaces the files with what it wrote, unless `stoppedKeepsOldFiles`: then the
// temporaries are dropped and `kept` is set, so the database keeps its previous files.
Status writeDatabaseFiles(TolvikState& state, const std::string& folder, const std::string& realName,
                          const std::vector<std::string>& includeFolders, bool stoppedKeepsOldFiles = false,
                          bool* kept = nullptr);

// Removes temporary files of `realName`'s item and path files ("NAME.dbt.XXXXXX", "NAME.prt.XXXXXX")
// that a run which died left in `folder`. Call only while holding the index semaphore. Returns how
// many were removed.
int removeStaleTemporaries(const std::string& folder, const std::string& realName);

// True for the name of such a temporary: a database file name followed by "." and six characters.
bool isDatabaseTemporaryName(const std::string& fileName);

// Splits a stored folder list ("a[///]b[///]") into its folders.
std::vector<std::string> splitFolderList(const std::string& list, const std::string& separator);

}  // namespace tolvik
