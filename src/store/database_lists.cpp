#include "store/database_lists.h"

#include <algorithm>

#include "core/format.h"
#include "texts/caption_keys.h"

namespace tolvik {
namespace {

const std::string kEmpty;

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

int compareInteger(const std::string& a, const std::string& b) {
    int64_t x = 0, y = 0;
    if (!parseInt64(a, x)) x = 0;
    if (!parseInt64(b, y)) y = 0;
    return x < y ? -1 : (x > y ? 1 : 0);
}

int compareSeconds(const std::string& a, const std::string& b) {
    const int32_t x = DurationToSeconds(a), y = DurationToSeconds(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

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
        return ascending ? cmp(a.entry, b.entry) < 0 : cmp(b.entry, a.entry) < 0;
    });
}

}  // namespace

const std::string& indexCellText(const DatabaseEntry& e, int column) {
    const std::string* fields[] = {&e.Number,          &e.Status,         &e.Name,       &e.IncludeShown,
                                   &e.ExcludeShown,    &e.ItemsShown,     &e.SizeShown,  &e.TimeIndex,
                                   &e.LastUpdateShown, &e.ScheduledShown, &e.Every,      &e.TimeEvery,
                                   &e.StartDate,       &e.StartTime,      &e.RealName,   &e.SizeBytes,
                                   &e.Include,         &e.Exclude,        &e.LastUpdate, &e.DiskId,
                                   &e.Items,           &e.ScheduledRun,   &e.StatusCode, &e.ScheduledCode};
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
        case SelectColumn::NameRealHide:
            return e.NameRealHide;
        case SelectColumn::ItemRealHide:
            return e.ItemRealHide;
        case SelectColumn::TypeStatus:
            return e.TypeStatus;
        default:
            return kEmpty;
    }
}

void setIndexTick(TolvikState& state, int row, bool ticked) {
    if (row < 0 || row >= static_cast<int>(state.indexList.size())) return;
    IndexRow& r = state.indexList[static_cast<size_t>(row)];
    r.ticked = ticked;
    setQueued(state, r.entry.Status, r.entry.StatusCode, ticked);
    notifyRowChanged(state.listListener, ListId::Index, row);
}

void setSearchTick(TolvikState& state, int row, bool ticked) {
    if (row < 0 || row >= static_cast<int>(state.searchList.size())) return;
    SearchRow& r = state.searchList[static_cast<size_t>(row)];
    r.ticked = ticked;
    setQueued(state, r.entry.Status, r.entry.TypeStatus, ticked);
    notifyRowChanged(state.listListener, ListId::Search, row);
}

void bulkTickSearch(TolvikState& state, BulkTick what) {
    if (state.searchList.empty()) return;
    for (SearchRow& r : state.searchList) {
        bool tick = what == BulkTick::All || (what == BulkTick::Invert && !r.ticked);
        r.ticked = tick;
        setQueued(state, r.entry.Status, r.entry.TypeStatus, tick);
    }
    notifyRowsChanged(state.listListener, ListId::Search, 0, static_cast<int>(state.searchList.size()) - 1);
}

bool indexColumnShown(int column) {
    return column == static_cast<int>(IndexColumn::Tick) ||
           std::find(kShownIndexColumns.begin(), kShownIndexColumns.end(),
                     static_cast<IndexColumn>(column)) != kShownIndexColumns.end();
}

bool selectColumnShown(int column) { return column >= 0 && column <= static_cast<int>(SelectColumn::Item); }

const char* indexColumnCaptionKey(int column) {
    static constexpr const char* keys[] = {"vCap1100", "vCap1110", "vCap1120", "vCap1130", "vCap1140",
                                           "vCap1150", "vCap1160", "vCap1170", "vCap1180", "vCap1190"};
    for (size_t i = 0; i < kShownIndexColumns.size(); ++i)
        if (static_cast<int>(kShownIndexColumns[i]) == column) return keys[i];
    return nullptr;
}

bool indexColumnSorts(int column) {
    return column != static_cast<int>(IndexColumn::Tick) && indexColumnShown(column);
}
bool searchColumnSorts(int column) {
    return column != static_cast<int>(SelectColumn::Tick) && selectColumnShown(column);
}

int compareIndexRows(const DatabaseEntry& a, const DatabaseEntry& b, int column) {
    switch (static_cast<IndexColumn>(column)) {
        case IndexColumn::ItemsShown:
            return compareInteger(a.Items, b.Items);
        case IndexColumn::SizeShown:
            return compareInteger(a.SizeBytes, b.SizeBytes);
        case IndexColumn::TimeIndex:
            return compareSeconds(a.TimeIndex, b.TimeIndex);
        case IndexColumn::LastUpdateShown:
            return compareInteger(a.LastUpdate, b.LastUpdate);
        default:
            if (!indexColumnSorts(column)) return 0;
            return compareText(indexCellText(a, column), indexCellText(b, column));
    }
}

int compareSearchRows(const SearchDbEntry& a, const SearchDbEntry& b, int column) {
    switch (static_cast<SelectColumn>(column)) {
        case SelectColumn::Status:
            return compareText(a.Status, b.Status);
        case SelectColumn::Name:
            return compareText(a.Name, b.Name);
        case SelectColumn::Item:
            return compareInteger(a.ItemRealHide, b.ItemRealHide);
        default:
            return 0;
    }
}

bool sortIndexList(TolvikState& state, int column, bool ascending) {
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
