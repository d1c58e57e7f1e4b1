// The opening and closing steps every database dialog (new, edit, delete, export, import) and the
// settings dialog share: which notice refuses the opening, and the flags switched around the dialog.
#pragma once
#include <functional>

#include "core/result.h"
#include "store/state.h"

namespace tolvik {

enum class DatabaseDialog { New, Edit, Delete, Export, Import, Settings };

// What a press of a dialog's button does, in the order the checks are made.
enum class DialogOpening {
    Show,              // show the dialog (openDatabaseDialog has set vEditDB, except for Settings)
    StopIndexNotice,   // the semaphore file exists or an index run is active: "Please, Stop Index"
    StopSearchNotice,  // a search is active: "Please, Stop Search"
    Nothing,           // Edit or Delete with no selected row, Export with an empty index list: no word
};

// The checks, in order: the semaphore file; an index run; a search; then Edit and Delete need a
// selected row (`rowSelected`) and Export a non-empty index list. Changes nothing.
DialogOpening dialogOpening(const TolvikState& state, DatabaseDialog dialog, bool rowSelected);

// The checks of dialogOpening; on Show sets vEditDB for the database dialogs (the schedule timer is off
// while scheduleTimerRuns() is false), so a scheduled run never starts under a dialog. The settings
// dialog sets nothing: its caller writes the settings file (WriteIni) before showing it.
// Call closeDatabaseDialog after every dialog shown this way.
DialogOpening openDatabaseDialog(TolvikState& state, DatabaseDialog dialog, bool rowSelected);

// After the dialog closed: writes the catalogue when vWriteDatabaseIni is set (the new, edit and delete
// dialogs set it when they changed the list), clears vWriteDatabaseIni and vEditDB. The flags are
// cleared even when the write fails; the failure is returned for the caller to show, and the lists are
// then what the disk holds (saveDialogChange).
Status closeDatabaseDialog(TolvikState& state);

// Runs `save` (a write of the catalogue) under the catalogue lock. When it fails, the lists go back to
// the catalogue as it is on disk (ticks kept by database), so they never show a change that was not
// saved, and the message says so.
Status saveDialogChange(TolvikState& state, const std::function<Status()>& save);

// The schedule timer runs while no index run is active and no database dialog is open.
inline bool scheduleTimerRuns(const RunFlags& state) { return !state.vHiloIndexStart && !state.vEditDB; }

}  // namespace tolvik
