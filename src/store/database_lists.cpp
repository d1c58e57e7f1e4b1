/*
 * Turns rows of the two database lists into cell and role texts, sets their ticks and sorts them.
 * Texts are found by position: a column or role number indexes an array of fields, or picks a
 * case, and numbers out of range get an empty text or nullptr. Tick changes go through the edit
 * functions of the state, and setQueued keeps the status text in step with the tick. Sorting
 * chains a column comparison into one shared stable sort, and is refused while a run uses the
 * list.
 */
#include "store/database_lists.h"

#include <algorithm>
#include <iterator>

#include "texts/caption_keys.h"

namespace tolvik {
namespace {

// The cell functions return references, so the empty text must be an object that outlives the
// call.
const std::string kEmpty;

// Folds only the letters A to Z, so the order does not depend on the locale. Bytes are compared as
// unsigned, which puts those above 127 after all ASCII characters. When one text is the start of
// the other, the shorter comes first: "Data" sorts before "data2", while "Data" and "data" are
// equal.
int compareText(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

template <class Number>
int compareNumbers(Number x, Number y) {
    return x < y ? -1 : (x > y ? 1 : 0);
}

// The text comes from the captions and may vary with the language, while the code is a fixed
// constant. Unticking clears just the text and leaves the code as it was.
void setQueued(const TolvikState& state, std::string& text, std::string& code, bool ticked) {
    if (ticked) {
        text = state.captions.get(caption::kQueued);
        code = status::kQueued;
    } else {
        text.clear();
    }
}

template <class Row, class Compare>
void stableSortRows(std::vector<Row>& rows, bool ascending, Compare cmp) {
    std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
        // Descending order swaps the arguments instead of negating the result. Equal rows then
        // still compare as not less in both directions, which std::stable_sort requires, and they
        // keep their present order either way.
        return ascending ? cmp(a.entry, b.entry) < 0 : cmp(b.entry, a.entry) < 0;
    });
}

}  // namespace

const std::string& indexCellText(const DatabaseEntry& e, int column) {
    // The order must follow IndexColumn from Status on, as column 1 reads fields[0] and DiskId,
    // column 10, reads fields[9]. The assertion below catches a wrong count but not two swapped
    // fields.
    const std::string* fields[] = {&e.Status,         &e.Name,      &e.IncludeShown, &e.ExcludeShown,
                                   &e.ItemsShown,     &e.SizeShown, &e.TimeIndex,    &e.LastUpdateShown,
                                   &e.ScheduledShown, &e.DiskId};
    static_assert(std::size(fields) == kIndexColumnCount - 1);
    if (column < 1 || column >= kIndexColumnCount) return kEmpty;
    return *fields[column - 1];
}

const std::string& searchCellText(const SearchDbEntry& e, int column) {
    switch (static_cast<SelectColumn>(column)) {
        case SelectColumn::Status:
            return e.Status;
        case SelectColumn::Name:
            return e.Name;
        case SelectColumn::Item:
            return e.Item;
        default:
            return kEmpty;
    }
}

const std::string* indexRoleText(const DatabaseEntry& e, int role) {
    // Same order as ListRole, starting at kFirstListRole: RealName is 0x0106, so it reads
    // fields[5]. A new role needs its field at the same place here.
    const std::string* fields[] = {&e.Number,     &e.Every,        &e.TimeEvery, &e.StartDate,
                                   &e.StartTime,  &e.RealName,     &e.SizeBytes, &e.Include,
                                   &e.Exclude,    &e.LastUpdate,   &e.Items,     &e.ScheduledRun,
                                   &e.StatusCode, &e.ScheduledCode};
    static_assert(std::size(fields) == static_cast<int>(ListRole::End) - kFirstListRole);
    if (role < kFirstListRole || role >= static_cast<int>(ListRole::End)) return nullptr;
    return fields[role - kFirstListRole];
}

const std::string* searchRoleText(const SearchDbEntry& e, int role) {
    switch (static_cast<ListRole>(role)) {
        case ListRole::RealName:
            return &e.NameRealHide;
        case ListRole::Items:
            return &e.ItemRealHide;
        case ListRole::StatusCode:
            return &e.TypeStatus;
        default:
            return nullptr;
    }
}

StoredColumns storedIndexColumns() {
    // Every stored column starts as -1, meaning no column of today, and the loop then fills in the
    // keyed ones. The k-th keyed column becomes view column k + 1, because 0 is the tick: stored
    // column 2 maps to Status (1) and stored column 20, at k = 9, to DiskId (10).
    StoredColumns set{25, std::vector<int>(25, -1), {2, 3, 4, 5, 6, 7, 8, 9, 10, 20}};
    set.viewOf[0] = static_cast<int>(IndexColumn::Tick);
    for (size_t k = 0; k < set.keyed.size(); ++k)
        set.viewOf[static_cast<size_t>(set.keyed[k])] = static_cast<int>(k) + 1;
    return set;
}

StoredColumns storedSearchColumns() { return {7, {0, 1, 2, 3, -1, -1, -1}, {1, 2, 3}}; }

void setIndexTick(TolvikState& state, int row, bool ticked) {
    if (row < 0 || row >= static_cast<int>(state.indexList.size())) return;
    // Tick and status change inside one edit call, so they belong to a single row change.
    state.editIndexRow(static_cast<size_t>(row), [&](IndexRow& r) {
        r.ticked = ticked;
        setQueued(state, r.entry.Status, r.entry.StatusCode, ticked);
    });
}

void setSearchTick(TolvikState& state, int row, bool ticked) {
    if (row < 0 || row >= static_cast<int>(state.searchList.size())) return;
    state.editSearchRow(static_cast<size_t>(row), [&](SearchRow& r) {
        r.ticked = ticked;
        setQueued(state, r.entry.Status, r.entry.TypeStatus, ticked);
    });
}

void bulkTickSearch(TolvikState& state, BulkTick what) {
    if (state.searchList.empty()) return;
    // All rows are changed within one edit call rather than one call per row.
    state.editSearchRows([&](std::vector<SearchRow>& rows) {
        for (SearchRow& r : rows) {
            // None matches neither condition and so gives false. Invert reads the old tick, which
            // is why r.ticked is assigned only afterwards.
            bool tick = what == BulkTick::All || (what == BulkTick::Invert && !r.ticked);
            r.ticked = tick;
            setQueued(state, r.entry.Status, r.entry.TypeStatus, tick);
        }
    });
}

const char* indexColumnCaptionKey(int column) {
    static constexpr const char* keys[] = {"vCap1100", "vCap1110", "vCap1120", "vCap1130", "vCap1140",
                                           "vCap1150", "vCap1160", "vCap1170", "vCap1180", "vCap1190"};
    static_assert(std::size(keys) == kIndexColumnCount - 1);
    return column >= 1 && column < kIndexColumnCount ? keys[column - 1] : nullptr;
}

bool indexColumnSorts(int column) { return column > 0 && column < kIndexColumnCount; }
bool searchColumnSorts(int column) { return column > 0 && column < kSearchColumnCount; }

// Counts, sizes and times use the parsed numbers because their shown texts would sort wrongly: as
// text "10" comes before "9". The tick column and columns out of range give 0 for every pair, so a
// stable sort leaves the rows where they are.
int compareIndexRows(const DatabaseEntry& a, const DatabaseEntry& b, int column) {
    switch (static_cast<IndexColumn>(column)) {
        case IndexColumn::ItemsShown:
            return compareNumbers(a.numbers.items, b.numbers.items);
        case IndexColumn::SizeShown:
            return compareNumbers(a.numbers.sizeBytes, b.numbers.sizeBytes);
        case IndexColumn::TimeIndex:
            return compareNumbers(a.numbers.indexSeconds, b.numbers.indexSeconds);
        case IndexColumn::LastUpdateShown:
            return compareNumbers(a.numbers.lastUpdate, b.numbers.lastUpdate);
        default:
            if (!indexColumnSorts(column)) return 0;
            return compareText(indexCellText(a, column), indexCellText(b, column));
    }
}

// Item is compared by itemCount, not by its shown text; the tick column has no key and gives 0.
int compareSearchRows(const SearchDbEntry& a, const SearchDbEntry& b, int column) {
    switch (static_cast<SelectColumn>(column)) {
        case SelectColumn::Status:
            return compareText(a.Status, b.Status);
        case SelectColumn::Name:
            return compareText(a.Name, b.Name);
        case SelectColumn::Item:
            return compareNumbers(a.itemCount, b.itemCount);
        default:
            return 0;
    }
}

bool sortIndexList(TolvikState& state, int column, bool ascending) {
    // False means refused, not unsorted: a column without a key still returns true, with the order
    // unchanged.
    if (state.vHiloIndexStart) return false;
    stableSortRows(state.indexList, ascending, [column](const DatabaseEntry& a, const DatabaseEntry& b) {
        return compareIndexRows(a, b, column);
    });
    return true;
}

bool sortSearchList(TolvikState& state, int column, bool ascending) {
    if (state.vHiloSearchStart) return false;
    stableSortRows(state.searchList, ascending, [column](const SearchDbEntry& a, const SearchDbEntry& b) {
        return compareSearchRows(a, b, column);
    });
    return true;
}

}  // namespace tolvik
