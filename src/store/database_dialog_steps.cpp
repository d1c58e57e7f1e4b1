#include "store/database_dialog_steps.h"

#include <sys/stat.h>

#include "store/catalogue.h"
#include "store/catalogue_update.h"

namespace tolvik {

DialogOpening dialogOpening(const TolvikState& state, DatabaseDialog dialog, bool rowSelected) {
    struct stat st;
    if (::lstat(state.semaphorePath().c_str(), &st) == 0) return DialogOpening::StopIndexNotice;
    if (state.vHiloIndexStart) return DialogOpening::StopIndexNotice;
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
    if (o == DialogOpening::Show && dialog != DatabaseDialog::Settings) state.vEditDB = true;
    return o;
}

Status closeDatabaseDialog(TolvikState& state) {
    Status st;
    if (state.vWriteDatabaseIni) {
        // Under the catalogue lock, as every writer of the catalogue.
        FileLock lock;
        st = lockCatalogue(state, lock);
        if (st) {
            removeStaleCatalogueTemporaries(state.vPathDB);
            st = WriteDataBases(state);
        }
    }
    state.vWriteDatabaseIni = false;
    state.vEditDB = false;
    return st;
}

}  // namespace tolvik
