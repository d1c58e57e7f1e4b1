// The rules of the two database lists shown by the window: what a tick sets, the All / None / Invert
// buttons, the cell text of each column and the header sort. Every change is told to the list listener.
#pragma once
#include <string>

#include "core/state.h"

namespace tolvik {

// Columns: index list column k + 1 shows DatabaseEntry field k (column 0 holds only the tick); the
// search-selection list shows Status, Name, Item, NameRealHide, ItemRealHide, TypeStatus in columns 1-6.
inline constexpr int kIndexColumnCount = 25;
inline constexpr int kSearchColumnCount = 7;
inline constexpr int kIndexDiskIdColumn = 20;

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
