// The records of the two database lists: one DatabaseEntry per catalogued database (index list),
// one SearchDbEntry per database with items (search-selection list). Every field is text.
#pragma once
#include <string>
#include <vector>

namespace tolvik {

// Fields in the order of the index list's columns (field k is shown in column k + 1).
struct DatabaseEntry {
    std::string Number;           // "#"
    std::string Status;           // status text in the current language, follows StatusCode
    std::string Name;             // title, trimmed
    std::string IncludeShown;     // Include with every field separator replaced by ";"
    std::string ExcludeShown;     // Exclude, same
    std::string ItemsShown;       // Items with thousands separators
    std::string SizeShown;        // FormatSize of SizeBytes
    std::string TimeIndex;        // duration text of the last run, "0s", or "-" when never indexed
    std::string LastUpdateShown;  // LastUpdate as short date + long time
    std::string ScheduledShown;   // "Yes"/"No" caption
    std::string Every;            // schedule interval count
    std::string TimeEvery;        // "0" minutes, "1" hours, "2" days, "3" months
    std::string StartDate;        // next start, date part (local seconds)
    std::string StartTime;        // next start, time part (local seconds)
    std::string RealName;         // file stem of the database's files
    std::string SizeBytes;        // size of the database's own files
    std::string Include;          // each folder followed by the field separator
    std::string Exclude;          // same form, may be empty
    std::string LastUpdate;       // end of the last index run (local seconds)
    std::string DiskId;           // volume identity of the include folders
    std::string Items;            // items found by the last index run
    std::string ScheduledRun;     // due mark "True"/"False"
    std::string StatusCode;       // "01".."10" or empty
    std::string ScheduledCode;    // "1" scheduled, "0" not
};

struct IndexRow {
    bool ticked = false;
    DatabaseEntry entry;
};

struct SearchDbEntry {
    std::string Status;
    std::string Name;
    std::string Item;          // item count as shown
    std::string NameRealHide;  // RealName of the database
    std::string ItemRealHide;  // item count in plain decimal
    std::string TypeStatus;    // status code behind Status
};

struct SearchRow {
    bool ticked = false;
    SearchDbEntry entry;
};

}  // namespace tolvik
