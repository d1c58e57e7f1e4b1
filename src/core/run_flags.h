// What runs now and what may start: the flags of the index run, the search, the database dialogs and
// export/import. Each program (and each worker copy) has its own.
#pragma once

namespace tolvik {

struct RunFlags {
    // Run flags, set and read on the window's thread only (core/run_contract.h); a run stops through the
    // std::stop_token it is given. An index run is active: set by a press of Index that starts one
    // (IndexRun::press), cleared at the run's end; search, dialogs, settings and tree preview refuse while
    // set.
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
    // True while an export or import runs: a second start from inside its receiver does nothing.
    bool archiveJobActive = false;
};

}  // namespace tolvik
