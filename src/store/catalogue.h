// The catalogue of databases: Databases.ini in the databases folder, loaded into the state's index
// list (the master copy) and search-selection list, and written back whole after every change.
#pragma once
#include <string>
#include <vector>

#include "core/result.h"
#include "core/state.h"

namespace tolvik {

inline constexpr const char* kCatalogueFileName = "Databases.ini";

// What a load found wrong with the file; the blocks that read are loaded all the same.
struct CatalogueLoadReport {
    std::vector<std::string> problems;  // one readable line per faulty block or header fault
    bool damaged() const { return !problems.empty(); }
};

// Saves the index list to vPathDB + "Databases.ini" (creating vPathDB, one level, when missing) and
// rebuilds the search-selection list keeping its ticks by database. A damaged file found by the last
// load is first kept beside it as "Databases.ini.damaged-YYYYMMDD-HHMMSS".
Status WriteDataBases(TolvikState& state);

// Keeps a catalogue file that the last load found damaged beside it as
// "Databases.ini.damaged-YYYYMMDD-HHMMSS" (its bytes as loaded) and forgets the damage; nothing to do when
// the load found none. WriteDataBases calls it first; so must anything that deletes the catalogue file.
Status keepDamagedCatalogue(TolvikState& state);

// Rebuilds both lists from the file. A missing file gives empty lists and no problem.
CatalogueLoadReport ReadDataBases(TolvikState& state);

// The values of a row that the catalogue stores (trimmed, as a load gives them back), as one text:
// equal texts mean the file holds the same row.
std::string catalogueStoredValues(const DatabaseEntry& e);

// The text WriteDataBases would write for the index list.
std::string catalogueText(const TolvikState& state);

// Appends the 16-line block of one database (its Active line from `active`; ScheduledDB "True" exactly
// when the Scheduled text equals `yesCaption`). The export writes its own catalogue from these.
void appendCatalogueBlock(std::string& out, const DatabaseEntry& e, bool active,
                          const std::string& yesCaption);

}  // namespace tolvik
