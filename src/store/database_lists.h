// The rules of the two database lists: ticks, the All / None / Invert buttons, cell texts, the row texts
// behind the roles and the header sort (numbers as numbers). Every change is told to the list listener.
#pragma once
#include <array>
#include <string>

#include "store/column_places.h"
#include "store/state.h"

namespace tolvik {

// The index list's columns, as the window shows them: the tick, then the shown texts of a DatabaseEntry.
enum class IndexColumn : int {
    Tick,
    Status,
    Name,
    IncludeShown,
    ExcludeShown,
    ItemsShown,
    SizeShown,
    TimeIndex,
    LastUpdateShown,
    ScheduledShown,
    DiskId,
    Count
};
// The search-selection list's columns.
enum class SelectColumn : int { Tick, Status, Name, Item, Count };

inline constexpr int kIndexColumnCount = static_cast<int>(IndexColumn::Count);
inline constexpr int kSearchColumnCount = static_cast<int>(SelectColumn::Count);

// The texts of a row that no column shows, as the lists' item models return them, one role each, for
// any cell of the row. The values are item-model roles: the first is Qt::UserRole + 1 (the models check
// it). The search-selection list answers RealName, Items and StatusCode (its NameRealHide, ItemRealHide
// and TypeStatus); the index list answers every role.
inline constexpr int kFirstListRole = 0x0101;
enum class ListRole : int {
    Number = kFirstListRole,  // "#"
    Every,
    TimeEvery,
    StartDate,
    StartTime,
    RealName,
    SizeBytes,
    Include,
    Exclude,
    LastUpdate,
    Items,
    ScheduledRun,
    StatusCode,
    ScheduledCode,
    End
};

// The caption key of an index column's title; nullptr for the tick.
const char* indexColumnCaptionKey(int column);

// Cell text of a column (empty for the tick and for columns out of range).
const std::string& indexCellText(const DatabaseEntry& e, int column);
const std::string& searchCellText(const SearchDbEntry& e, int column);
// The text behind a ListRole value; nullptr for any other role and for a role the list does not answer.
const std::string* indexRoleText(const DatabaseEntry& e, int role);
const std::string* searchRoleText(const SearchDbEntry& e, int role);

// How the settings file numbers the columns whose places it stores: over the lists' earlier column sets,
// where the role texts were hidden columns. Index list: 25 columns, of which 0, 2-10 and 20 are today's
// columns in their order; settings keys for Status to Scheduled and the disk. Search-selection list: 7,
// of which 0-3 are today's; keys for Status, Name and Item.
StoredColumns storedIndexColumns();
StoredColumns storedSearchColumns();

// A tick set by the user: ticked rows get "Queued" (code "01"), unticked rows an empty status text
// (the code is kept). Out-of-range rows are ignored.
void setIndexTick(TolvikState& state, int row, bool ticked);
void setSearchTick(TolvikState& state, int row, bool ticked);

// The buttons under the search-selection list; an empty list is left alone.
enum class BulkTick { All, None, Invert };
void bulkTickSearch(TolvikState& state, BulkTick what);

// Row comparison of a header sort: text keys case-insensitively by character codes, counts, sizes and
// times by the entry's numbers; columns without a key compare equal.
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
