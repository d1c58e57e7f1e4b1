// The rules of the two database lists shown by the window: what a tick sets, the All / None / Invert
// buttons, the cell text of each column and the header sort. Every change is told to the list listener.
#pragma once
#include <array>
#include <string>

#include "store/state.h"

namespace tolvik {

// The index list's columns: column 0 holds only the tick, column k + 1 shows DatabaseEntry field k.
enum class IndexColumn : int {
    Tick,
    Number,
    Status,
    Name,
    IncludeShown,
    ExcludeShown,
    ItemsShown,
    SizeShown,
    TimeIndex,
    LastUpdateShown,
    ScheduledShown,
    Every,
    TimeEvery,
    StartDate,
    StartTime,
    RealName,
    SizeBytes,
    Include,
    Exclude,
    LastUpdate,
    DiskId,
    Items,
    ScheduledRun,
    StatusCode,
    ScheduledCode,
    Count
};
// The search-selection list's columns.
enum class SelectColumn : int { Tick, Status, Name, Item, NameRealHide, ItemRealHide, TypeStatus, Count };

inline constexpr int kIndexColumnCount = static_cast<int>(IndexColumn::Count);
inline constexpr int kSearchColumnCount = static_cast<int>(SelectColumn::Count);
inline constexpr int kIndexDiskIdColumn = static_cast<int>(IndexColumn::DiskId);

// The index list's columns the window shows (Status to Scheduled, and the disk), in the order the
// settings file stores their widths and places; every other column holds data for the list's rules.
inline constexpr std::array<IndexColumn, 10> kShownIndexColumns = {
    IndexColumn::Status,         IndexColumn::Name,
    IndexColumn::IncludeShown,   IndexColumn::ExcludeShown,
    IndexColumn::ItemsShown,     IndexColumn::SizeShown,
    IndexColumn::TimeIndex,      IndexColumn::LastUpdateShown,
    IndexColumn::ScheduledShown, IndexColumn::DiskId};
bool indexColumnShown(int column);
// The search-selection list shows Status, Name and Item; the others hold data.
bool selectColumnShown(int column);
// The caption key of a shown index column's title; nullptr for the tick, "#" and the data columns.
const char* indexColumnCaptionKey(int column);

// Cell text of a column (empty for column 0 and for columns out of range).
const std::string& indexCellText(const DatabaseEntry& e, int column);
const std::string& searchCellText(const SearchDbEntry& e, int column);

// A tick set by the user: ticked rows get "Queued" (code "01"), unticked rows an empty status text
// (the code is kept). Out-of-range rows are ignored.
void setIndexTick(TolvikState& state, int row, bool ticked);
void setSearchTick(TolvikState& state, int row, bool ticked);

// The buttons under the search-selection list; an empty list is left alone.
enum class BulkTick { All, None, Invert };
void bulkTickSearch(TolvikState& state, BulkTick what);

// Row comparison of a header sort: text keys case-insensitively by character codes, integer keys as
// 64-bit numbers, "Time of Last Index" as whole seconds; columns without a key compare equal.
int compareIndexRows(const DatabaseEntry& a, const DatabaseEntry& b, int column);
int compareSearchRows(const SearchDbEntry& a, const SearchDbEntry& b, int column);
bool indexColumnSorts(int column);
bool searchColumnSorts(int column);

// Stable sort of the list itself by a column. Refused (false, order unchanged) while its run is active:
// an index run for the index list, a search for the search-selection list. No notice is sent: the
// caller (the list model) brackets the reorder itself, keeping the selection by database.
bool sortIndexList(TolvikState& state, int column, bool ascending);
bool sortSearchList(TolvikState& state, int column, bool ascending);

}  // namespace tolvik
