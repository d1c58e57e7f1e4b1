// The databases-folder fallback: when the folder in use (vPathDB) is gone, the program goes back to the
// default folder, reloads the catalogue and the stored ticks from there, and tells the user once.
#pragma once
#include <string>

#include "store/catalogue.h"
#include "store/state.h"

namespace tolvik {

struct DatabaseFolderFallback {
    // The folder was missing and vPathDB now names the default folder (created when it was missing too).
    bool fellBack = false;
    // Show the database-path notice (databaseFolderNotice) now: something changed that the user should
    // know. False when nothing changed, so a caller that checks on every schedule tick never repeats it.
    bool showNotice = false;
    CatalogueLoadReport report;  // what the reload of the catalogue found wrong
    std::string problem;         // the default folder is missing and cannot be created
};

// True while vPathDB is an existing folder.
bool databaseFolderPresent(const ProgramPaths& state);

// When vPathDB is an existing folder, does nothing. Otherwise: vPathDB := the default databases folder,
// created (one level) when missing; the catalogue is reloaded from it (ReadDataBases) and the stored
// ticks applied (readINICheckDB). The window then puts vPathDB into the settings dialog's path field.
// Start-up, the Index button, the schedule timer and the settings dialog's close all use this one step.
DatabaseFolderFallback fallBackWhenDatabaseFolderMissing(TolvikState& state);

// The text of the database-path notice, naming the folder now in use:
// "Warning: Database Path is Wrong .. " CR LF "Changing Database Path to: " + vPathDB.
std::string databaseFolderNotice(const ProgramPaths& state);

// Title of the database-path notice (not taken from the language files).
inline constexpr const char* kDatabaseFolderNoticeTitle = "Database Path is Wrong ..";

}  // namespace tolvik
