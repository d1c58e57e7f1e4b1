// The two database lists in memory (the index list is the catalogue) and what the catalogue file held
// when last read or written. Changed on the window's thread only; a listener hears of every change.
#pragma once
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/database_entry.h"
#include "core/run_contract.h"

namespace tolvik {

struct CatalogueLists {
    // The two database lists: the index list is the catalogue in memory.
    std::vector<IndexRow> indexList;
    std::vector<SearchRow> searchList;

    // Told which rows of indexList / searchList changed (see core/run_contract.h); may be null. A state
    // a worker runs on (workerCopy) has none: only the window's thread changes the window's rows.
    ListListener* listListener = nullptr;

    // Catalogue and settings
    // A catalogue file the last load found damaged, with its bytes as loaded: the next save keeps them
    // beside it as "Databases.ini.damaged-YYYYMMDD-HHMMSS" before replacing the file. Empty when none.
    std::string catalogueDamagedPath;
    std::string catalogueDamagedText;
    // RealName and "has items" of every database in the order of the catalogue file as last read or
    // written: the order in which the next start rebuilds both lists and applies the stored ticks. A block
    // the last load left out (damaged) keeps its place with an empty RealName, so that the ticks stored by
    // position in the file still reach the databases they belong to.
    std::vector<std::pair<std::string, bool>> catalogueOrder;
    // The stored values of every row as the catalogue file held them when last read or written, by
    // RealName: a later read-modify-write takes from the file only the rows changed there since.
    std::unordered_map<std::string, std::string> catalogueBase;
};

}  // namespace tolvik
