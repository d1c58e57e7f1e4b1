/*
 * Guards the opening of the dialogs and settles the catalogue once they close. Opening only reads
 * the run flags and the index list, then raises vEditDB; closing saves if a dialog asked for it
 * through vWriteDatabaseIni and lowers both flags. A failed save replaces the lists in memory with
 * those on disk, so the edit is dropped.
 */
#include "store/database_dialog_steps.h"

#include <map>

#include "core/run_guards.h"
#include "store/catalogue.h"
#include "store/catalogue_update.h"

namespace tolvik {

DialogOpening dialogOpening(const TolvikState& state, DatabaseDialog dialog, bool rowSelected) {
    if (indexRunActive(state) || state.vHiloIndexStart) return DialogOpening::StopIndexNotice;
    if (state.vHiloSearchStart) return DialogOpening::StopSearchNotice;
    switch (dialog) {
        case DatabaseDialog::Edit:
        case DatabaseDialog::Delete:
            if (!rowSelected) return DialogOpening::Nothing;
            break;
        case DatabaseDialog::Export:
            if (state.indexList.empty()) return DialogOpening::Nothing;
            break;
        case DatabaseDialog::New:
        case DatabaseDialog::Import:
        case DatabaseDialog::Settings:
            break;
    }
    return DialogOpening::Show;
}

DialogOpening openDatabaseDialog(TolvikState& state, DatabaseDialog dialog, bool rowSelected) {
    DialogOpening o = dialogOpening(state, dialog, rowSelected);
    // Raised only when the dialog will be shown: a refused opening has no closing step to lower
    // the flag, and the schedule timer would stay off.
    if (o == DialogOpening::Show && dialog != DatabaseDialog::Settings) state.vEditDB = true;
    return o;
}

namespace {

// The lists as the catalogue on disk has them, each row keeping the tick it had here.
void reloadKeepingTicks(TolvikState& state) {
    // The ticks are copied out first because ReadDataBases rebuilds both lists. A database without
    // a remembered tick keeps the one the load gave it.
    std::map<std::string, bool> indexTicks, searchTicks;
    for (const IndexRow& r : state.indexList) indexTicks[r.entry.RealName] = r.ticked;
    for (const SearchRow& r : state.searchList) searchTicks[r.entry.NameRealHide] = r.ticked;
    ReadDataBases(state);
    state.editIndexRows([&](std::vector<IndexRow>& rows) {
        for (IndexRow& r : rows)
            if (auto t = indexTicks.find(r.entry.RealName); t != indexTicks.end()) r.ticked = t->second;
    });
    state.editSearchRows([&](std::vector<SearchRow>& rows) {
        for (SearchRow& r : rows)
            if (auto t = searchTicks.find(r.entry.NameRealHide); t != searchTicks.end()) r.ticked = t->second;
    });
}

}  // namespace

Status saveDialogChange(TolvikState& state, const std::function<Status()>& save) {
    FileLock lock;
    Status st = lockCatalogue(state, lock);
    // Without the lock neither the clean-up nor the save runs, since another writer's temporary
    // could be removed; the lists are reloaded all the same.
    if (st) {
        removeStaleCatalogueTemporaries(state.vPathDB);
        st = save();
    }
    if (st) return st;
    reloadKeepingTicks(state);
    return Status::error(st.message +
                         ". Nothing was changed: the list shows the catalogue as it is on disk.");
}

Status closeDatabaseDialog(TolvikState& state) {
    Status st;
    if (state.vWriteDatabaseIni) st = saveDialogChange(state, [&state] { return WriteDataBases(state); });
    // Cleared only after the save has seen it. After a failure the edit is already gone from the
    // lists, so a second write would have nothing to add.
    state.vWriteDatabaseIni = false;
    state.vEditDB = false;
    return st;
}

}  // namespace tolvik
