// The rows of the index list (one DatabaseEntry per database) and the search-selection list: texts as the
// catalogue stores them, with the counts, sizes and times a sort compares kept beside them as numbers.

#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tolvik {

// Fields in the order of the index list's columns (field k is shown in column k + 1).
// The numbers behind Items, SizeBytes, LastUpdate and TimeIndex. A text that is no whole number counts 0;
// TimeIndex counts its whole seconds ("-", "0.5s" and unreadable texts: 0).
struct EntryNumbers {
    int64_t items = 0;
    int64_t sizeBytes = 0;
    int64_t lastUpdate = 0;  // local seconds
    int32_t indexSeconds = 0;
    bool operator==(const EntryNumbers&) const = default;
};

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
    EntryNumbers numbers;         // set by readNumbers() whenever a text behind it is set
};

// Parses the four texts behind `e.numbers`; every place that sets one of them calls it.
void readNumbers(DatabaseEntry& e);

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
    int64_t itemCount = 0;     // ItemRealHide as a number, 0 when it is none
};

struct SearchRow {
    bool ticked = false;
    SearchDbEntry entry;
};

}  // namespace tolvik
