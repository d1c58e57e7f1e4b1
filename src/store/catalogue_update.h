// Every change of the catalogue as one read-modify-write under an exclusive lock on the databases
// folder: the file is read again, only this change is applied, and the result is written atomically,
// so what other processes changed meanwhile is never lost.
#pragma once
#include <functional>
#include <string>

#include "core/file_lock.h"
#include "core/file_names.h"
#include "core/result.h"
#include "store/catalogue.h"
#include "store/state.h"

namespace tolvik {

// The lock file beside the catalogue; every writer of the catalogue holds its flock while it writes.

// Takes the catalogue lock of state.vPathDB (creating that folder, one level, when missing); waits for
// another holder to finish.
Status lockCatalogue(const ProgramPaths& state, FileLock& lock);

// Removes "Databases.ini.XXXXXX" temporaries (regular files only) from `folder`; their number. Only
// safe with the catalogue lock held.
int removeStaleCatalogueTemporaries(const std::string& folder);

// Whose ticks a refresh keeps. Process: this process's (the window program, whose list on screen is the
// master copy). Files: those of the catalogue and settings file as they are then (the command line, whose
// commands each change only the ticks they name), so that ticks set meanwhile are never undone.
enum class TicksFrom { Process, Files };

// To be called with the lock held: brings the state's index list up to date with the file. Rows keep
// the state's order, ticks (see TicksFrom), status texts, due marks and numbers. A row the file holds
// unchanged since this process last read or wrote it stays exactly as this process has it; one changed there
// takes its stored values from the file. Rows the file gained (another process's new or imported databases)
// are appended; rows it lost (deleted meanwhile: they were in the file when this process last read or wrote
// it) are dropped, while rows never saved, or missing from a damaged file, stay. What the load found wrong is
// returned, as ReadDataBases reports it.
CatalogueLoadReport refreshFromCatalogue(TolvikState& state, TicksFrom ticks = TicksFrom::Process);

// Takes the catalogue's memory from `from`, a worker's copy (TolvikState::workerCopy) that read and
// wrote the catalogue: both lists, the file order and stored values, the damaged-file copy. Runs on the
// window's thread with the rebuild notices, so the lists equal the catalogue as the worker left it.
void adoptCatalogue(CatalogueLists& to, CatalogueLists& from);

// What a change does besides editing the rows: `save` false when it has removed the catalogue file
// itself (the last database deleted) and nothing is to be written.
struct CatalogueChange {
    bool save = true;
};

// Locks, removes the temporaries a killed writer left (removeStaleCatalogueTemporaries), refreshes, applies
// `change` to the state (its rows are found by RealName, never by a row number remembered from before),
// writes the catalogue with WriteDataBases, runs `afterSave` (other files that must stay in step with the
// catalogue, such as the settings file's tick strings) and unlocks. An error from `change` writes nothing.
Status updateCatalogue(TolvikState& state,
                       const std::function<Status(TolvikState&, CatalogueChange&)>& change,
                       const std::function<Status(TolvikState&)>& afterSave = {},
                       TicksFrom ticks = TicksFrom::Process);

// Row of the database whose file stem is `realName`, or -1.
int findRowByRealName(const CatalogueLists& state, const std::string& realName);

}  // namespace tolvik
