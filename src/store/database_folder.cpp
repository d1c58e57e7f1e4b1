/*
 * Checks that the databases folder in use exists and, if not, switches vPathDB to the default
 * folder and reloads the lists from it. The stored ticks are applied after ReadDataBases, to the
 * reloaded rows.
 */
#include "store/database_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "core/path_helpers.h"
#include "store/settings.h"

namespace tolvik {

bool databaseFolderPresent(const ProgramPaths& state) { return isFolder(state.vPathDB); }

DatabaseFolderFallback fallBackWhenDatabaseFolderMissing(TolvikState& state) {
    DatabaseFolderFallback out;
    if (isFolder(state.vPathDB)) return out;
    // Must be taken before the next line overwrites vPathDB, or the comparison would hold every
    // time.
    const bool wasDefault = state.vPathDB == state.defaultPathDB();
    state.vPathDB = state.defaultPathDB();
    bool created = false;
    if (!isFolder(state.vPathDB)) {
        if (::mkdir(state.vPathDB.c_str(), 0777) != 0) {  // one level, as at start-up
            out.problem = "cannot create the databases folder " + state.vPathDB + ": " + std::strerror(errno);
            out.fellBack = !wasDefault;
            out.showNotice = !wasDefault;
            // The path has changed even though mkdir failed, so the lists of the old folder are
            // reloaded; an unchanged default path skips this and stays quiet.
            if (!wasDefault) {
                out.report = ReadDataBases(state);
                readINICheckDB(state);
            }
            return out;
        }
        created = true;
    }
    out.fellBack = true;
    out.showNotice = !wasDefault || created;
    out.report = ReadDataBases(state);
    readINICheckDB(state);
    return out;
}

std::string databaseFolderNotice(const ProgramPaths& state) {
    return "Warning: Database Path is Wrong .. \r\nChanging Database Path to: " + state.vPathDB;
}

}  // namespace tolvik
