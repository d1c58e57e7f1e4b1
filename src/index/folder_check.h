// What runs that died or went wrong leave in the databases folder: files no catalogue row owns,
// temporaries of interrupted writes, a semaphore nobody holds, job folders of dead exports and imports.
#pragma once
#include <string>
#include <vector>

#include "core/result.h"
#include "store/state.h"

namespace tolvik {

enum class StrayKind {
    Unowned,         // a file in the databases folder that belongs to no database of the catalogue
    StaleTemporary,  // a temporary file of a write that never finished ("NAME.dbt.XXXXXX" …)
    StaleSemaphore,  // the semaphore file of an index run that is no longer running
    DeadJobFolder,   // the scratch folder of an export or import that died
};

struct StrayFile {
    std::string path;
    StrayKind kind;
    bool removed = false;  // gone from where it was (an unowned file: moved to `movedTo`)
    std::string movedTo;   // where --fix put an unowned file (inside the lost+found folder)
};

// The folder inside the databases folder where a fix puts files no catalogue names, instead of deleting them.
inline constexpr const char* kLostFoundName = "lost+found";

struct FolderCheck {
    std::vector<StrayFile> found;
    bool indexRunActive = false;        // temporaries were not judged: a live run may be writing them
    std::vector<std::string> problems;  // what could not be looked at or removed
};

// Looks through the databases folder and the scratch folder under the catalogue lock (so no import or
// catalogue save is half-way) against the catalogue as it is on disk and its kept damaged copies (a file
// any of them names is never stray); with `fix`, moves unowned files into the lost+found folder and
// removes the rest of what it found (files and links only; a folder is reported, never removed).
FolderCheck checkDatabasesFolder(TolvikState& state, bool fix);

// A short readable name of a kind, for listings ("unowned", "stale temporary" …).
const char* strayKindName(StrayKind kind);

}  // namespace tolvik
