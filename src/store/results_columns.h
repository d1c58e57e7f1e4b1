// The columns of the results list (and of the preview's item list, which shows the same columns), one
// line each in the view's initial order: titles, widths, settings keys and what each column does.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace tolvik {

// What a column does, as bits of FileColumnInfo::flags.
enum FileColumnFlag : uint32_t {
    kColumnHidden = 1u << 0,         // never shown (the stored value behind a shown column)
    kColumnRightAligned = 1u << 1,   // results list: cell and title stand on the right
    kColumnToolTip = 1u << 2,        // results list: the cell is its own tool tip
    kColumnSortable = 1u << 3,       // results list: a click on the title sorts by it
    kColumnOpensFile = 1u << 4,      // results list: a double click opens the row's file
    kColumnOpensFolder = 1u << 5,    // results list: a double click shows the row's folder
    kColumnIcon = 1u << 6,           // the file-type icon is drawn here
    kPreviewRightAligned = 1u << 7,  // item list: as kColumnRightAligned
    kPreviewToolTip = 1u << 8,       // item list: as kColumnToolTip
};

struct FileColumnInfo {
    const char* titleKey;         // caption key of the results list's title; nullptr: `fixedTitle`
    const char* fixedTitle;       // title of a column without a caption
    const char* previewTitleKey;  // caption key of the item list's title; nullptr: `previewFixedTitle`
    const char* previewFixedTitle;
    int32_t defaultWidth;  // results list, before the settings file's width applies; 0 for hidden columns
    int widthKey;          // settings key of the stored width (the place's key is 100 more); 0: not stored
    int titleImage;        // image of the column image list shown in the results list's title; -1: none
    uint32_t flags;
};

// clang-format off
inline constexpr FileColumnInfo kFileColumns[] = {
    {nullptr,    " #",              nullptr,    "",                 75,  0,   11, kColumnRightAligned | kColumnIcon},
    {"vCap0500", "",                "vCap1400", "",                 150, 100, 3,  kColumnToolTip | kColumnSortable | kColumnOpensFile | kPreviewToolTip},
    {"vCap0510", "",                "vCap1410", "",                 150, 110, 2,  kColumnToolTip | kColumnSortable | kColumnOpensFolder},
    {"vCap0520", "",                "vCap1420", "",                 100, 120, 5,  kColumnSortable | kColumnOpensFolder},
    {"vCap0530", "",                "vCap1430", "",                 100, 130, 4,  kColumnRightAligned | kColumnSortable | kColumnOpensFolder | kPreviewRightAligned},
    {"vCap0540", "",                "vCap1440", "",                 150, 140, 1,  kColumnSortable | kColumnOpensFolder},
    {"vCap0550", "",                "vCap1450", "",                 150, 150, 0,  kColumnSortable | kColumnOpensFolder},
    {nullptr,    "Size (Hide)",     nullptr,    "Size (Hide)",      0,   0,   -1, kColumnHidden},
    {nullptr,    "Extension (Hide)", nullptr,   "Extension (Hide)", 0,   0,   -1, kColumnHidden},
    {nullptr,    "TypeFile (Hide)", nullptr,    "TypeFile (Hide)",  0,   0,   -1, kColumnHidden},
    {nullptr,    "Modified(hide)",  nullptr,    "ModifiedHide",     0,   0,   -1, kColumnHidden},
};
// clang-format on

inline constexpr int kFileColumnCount = static_cast<int>(std::size(kFileColumns));

// The columns whose width and place the settings file stores, in the order of their keys.
inline constexpr size_t kStoredResultsColumns = [] {
    size_t n = 0;
    for (const FileColumnInfo& c : kFileColumns) n += c.widthKey != 0;
    return n;
}();

// The view column of each stored column, in key order.
inline constexpr std::array<int, kStoredResultsColumns> kStoredResultsColumnOf = [] {
    std::array<int, kStoredResultsColumns> of{};
    size_t k = 0;
    for (int c = 0; c < kFileColumnCount; ++c)
        if (kFileColumns[c].widthKey != 0) of[k++] = c;
    return of;
}();

// The first width key; stored column k has width key kFirstResultsWidthKey + 10k and place key 100 more.
inline constexpr int kFirstResultsWidthKey = 100;

inline constexpr int resultsWidthKey(size_t k) { return kFirstResultsWidthKey + 10 * static_cast<int>(k); }

inline constexpr bool storedKeysInOrder() {
    for (size_t k = 0; k < kStoredResultsColumns; ++k)
        if (kFileColumns[kStoredResultsColumnOf[k]].widthKey != resultsWidthKey(k)) return false;
    return true;
}
static_assert(storedKeysInOrder(), "the width keys run 100, 110, ... in column order");
static_assert(kStoredResultsColumns <= 10, "width keys stop below the place keys at 200");

inline constexpr bool hasColumnFlag(int column, uint32_t flag) {
    return column >= 0 && column < kFileColumnCount && (kFileColumns[column].flags & flag) != 0;
}

}  // namespace tolvik
