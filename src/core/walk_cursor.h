// Where the index run is: the database and folder being written, its counters and open files, and the
// progress a walk publishes. Written by the index run and its walk, read by the search (which skips the
// database being written) and by the index timer's panels.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/line_file.h"
#include "core/run_progress.h"

namespace tolvik {

struct WalkCursor {
    // State of the index run, set per database by the run and its walk, read by the index timer's panels.
    std::string vNameIndexDBNow;     // RealName whose files are being written; the search and the tree
                                     // preview skip it. Empty when none
    int nNumberIndexNow = -1;        // row of indexList being indexed (its status is refreshed), -1 for none
    int64_t vContIndex = 0;          // item lines written for the current database
    std::string vNameFileIndex;      // full path of the last entry written, shown in the item panel
    int64_t vTimeIndexComienzo = 0;  // start of the current database's walk, milliseconds since the epoch
    int64_t vTimeIndexFinal = 0;     // latest time taken from the clock during the run, same unit
    int32_t CONT_FOLDER = 0;         // number of the folder whose entries the walker writes now
    std::string STARTDIR_TEMP;       // path, with trailing "/", of the folder numbered CONT_FOLDER
    LineFileWriter vFInfoFiles;      // the item file (".dbt") being written
    LineFileWriter vFInfoPath;       // the path file (".prt") being written
    std::vector<std::string> vPathExclDB;  // excluded folders of the current database, each with "/"

    // Where a walk publishes its progress for another thread to read (the index timer); may be null.
    IndexProgress* walkProgress = nullptr;
};

}  // namespace tolvik
