// Creating, changing and deleting a database in the index list, with the rules of the New, Edit and
// Delete dialogs. The caller saves the catalogue afterwards when vWriteDatabaseIni is set.
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/volumes.h"
#include "store/state.h"

namespace tolvik {

// What the database dialogs hold: the title, both folder lists as typed (one folder per line), the
// schedule switch, interval count and unit position (0 minute, 1 hour, 2 day, 3 month) and the first
// start, date and time, in local seconds.
struct DatabaseForm {
    std::string title;
    std::string includeText;
    std::string excludeText;
    bool scheduled = false;
    std::string every = "12";
    int unit = 1;
    int64_t startDate = 0;
    int64_t startTime = 0;
};

// The include (or exclude) folder button: the chosen folder is appended to that list as a new line
// unless it equals one of its lines exactly; after appending, an empty title becomes the folder
// followed by ";" (the exclude button does this too). False when nothing changed.
bool addChosenFolder(DatabaseForm& form, bool includeList, std::string_view folder);

// The New dialog's empty form: no title or folders, schedule off, every 12 hours, starting now.
DatabaseForm newDatabaseForm(int64_t nowLocal);

// The Edit dialog's form for a row; remembers the row's folder lists in vEditIncludeFolder and
// vEditExcludeFolder for applyEdit's comparison.
DatabaseForm loadEditForm(TolvikState& state, int row);

// Appends a database built from the form (ticked or not, status "Queued") and returns its row.
// Refused, changing nothing, when the title or the include text is empty, when no include line is
// left after trimming, when the title holds a line break, when a folder holds the field separator,
// or when the unit is not 0 to 3. Sets vWriteDatabaseIni.
//
// An include text of blanks only is refused rather than stored as an empty include list (a database
// that could never index anything); the other refusals keep a value out of the catalogue that would
// break its fixed lines or its folder lists, or a unit the schedule cannot read.
Status newDatabase(TolvikState& state, const DatabaseForm& form, const VolumeList& volumes, int64_t nowLocal,
                   bool ticked, int& row);

// True for the refusals the dialogs meet without a word (the dialog stays open and shows nothing): an
// empty title, an empty include text, or an include text of blanks only. The other refusals carry a
// message worth showing.
bool formRefusedSilently(const DatabaseForm& form);

// Stores the form in the row; counts, status, RealName and files stay. DiskId is recomputed when a
// folder list differs from the one loadEditForm remembered, ignoring letter case, and always with
// `volumesAfresh` (the include folders given again); `recomputed` (when given) tells whether it was, and so
// whether the caller records the volumes under the folders anew (core/volume_record.h). Same refusals as
// newDatabase. Sets vWriteDatabaseIni.
Status applyEdit(TolvikState& state, int row, const DatabaseForm& form, const VolumeList& volumes,
                 bool volumesAfresh = false, bool* recomputed = nullptr);

// Removes the row and renumbers the rows; no file is touched yet (saveDeletion does that, catalogue
// first). With the last row gone, empties the search list (catalogueRemoved); otherwise sets
// vWriteDatabaseIni.
struct DeleteOutcome {
    bool catalogueRemoved = false;   // the last row went: the catalogue file is to go instead of being saved
    std::string problem;             // what went wrong, for the caller to show
    std::vector<std::string> files;  // the database's files (".prt", ".dbt", ".dbp" that exist)
};
DeleteOutcome deleteDatabase(TolvikState& state, int row);

// Makes a deletion lasting, catalogue first: writes the catalogue (with the last row gone: keeps a
// damaged one beside it, then removes it and tree.txt), and only once that worked removes the database's
// files. On failure no file is removed and the message says why. Call it under the catalogue lock.
Status saveDeletion(TolvikState& state, const DeleteOutcome& out);

// 13 letters "a" to "y", unused by any row of the catalogue and by any file stem in the databases folder.
std::string makeRealName(const CatalogueLists& state, const ProgramPaths& paths, std::mt19937_64& random);

// The folder list of a form's text as stored (each folder followed by the field separator) and as
// shown (each followed by ";"); lines are trimmed and empty ones dropped.
std::vector<std::string> formFolderLines(std::string_view text);

}  // namespace tolvik
