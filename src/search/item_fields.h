// The one reading of an item line's fields and numbers, with the damaged-line rule every reader of item
// files keeps (the search run, the type-ahead's loading, Find Copies): a reader that skips a line skips it
// because this says so, so they all agree on which lines are entries.
#pragma once
#include <cstdint>
#include <cstring>
#include <string_view>

#include "index/database_files.h"
#include "search/decimal_field.h"

namespace tolvik {

// The numbers of an item line as read.
struct ItemNumbers {
    uint64_t folder = 0;
    int64_t size = 0, time = 0;
    // Whether the size (time) text is the plain decimal form of the number.
    bool plainSize = false, plainTime = false;
};

// The separator that follows a number starting at `from`: looked for right after its digits first
// (numbers hold no "[", so no separator can start earlier), else as findFieldSeparator finds it.
inline size_t separatorAfterNumber(std::string_view l, size_t from) {
    constexpr size_t sepLen = kFieldSeparator.size();
    size_t i = from;
    while (i < l.size() && ((l[i] >= '0' && l[i] <= '9') || l[i] == '-')) ++i;
    if (l.size() - i >= sepLen && std::memcmp(l.data() + i, kFieldSeparator.data(), sepLen) == 0) return i;
    return findFieldSeparator(l, from);
}

// The first two separators of `l` (a line without its LF or CR), which bound the name: false when there
// are not two (a damaged line). A reader may test the name before it reads the rest.
inline bool itemNameBounds(std::string_view l, size_t& first, size_t& second) {
    first = separatorAfterNumber(l, 0);
    if (first == std::string_view::npos) return false;
    second = findFieldSeparator(l, first + kFieldSeparator.size());
    return second != std::string_view::npos;
}

// The rest of the line once itemNameBounds has found `first` and `second`: false for a damaged line
// (fields missing; a folder number that is not a whole number written without a sign; a size that is not
// one without a sign; a time that is not a whole 64-bit number). Whether the folder number has a path line
// is the caller's to ask.
inline bool readItemFieldsAfter(std::string_view l, size_t first, size_t second, ItemLine& item,
                                ItemNumbers& n) {
    constexpr size_t sepLen = kFieldSeparator.size();
    const size_t kindPos = second + sepLen;
    const size_t sizePos = kindPos + 1 + sepLen;
    if (sizePos > l.size()) return false;
    const size_t third = separatorAfterNumber(l, sizePos);
    if (third == std::string_view::npos) return false;
    item.folder = l.substr(0, first);
    item.name = l.substr(first + sepLen, second - first - sepLen);
    item.kind = l[kindPos];
    item.size = l.substr(sizePos, third - sizePos);
    item.time = l.substr(third + sepLen);
    int64_t folder = 0;
    bool plainFolder = false;
    if (item.folder.empty() || item.folder[0] == '-' ||
        !parseDecimalField(item.folder, folder, plainFolder) ||
        !parseSizeField(item.size, n.size, n.plainSize) || !parseDecimalField(item.time, n.time, n.plainTime))
        return false;
    n.folder = static_cast<uint64_t>(folder);
    return true;
}

// The whole rule for one line (its LF gone; a CR before it is dropped here).
inline bool readItemFields(std::string_view l, ItemLine& item, ItemNumbers& n) {
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    size_t first = 0, second = 0;
    return itemNameBounds(l, first, second) && readItemFieldsAfter(l, first, second, item, n);
}

}  // namespace tolvik
