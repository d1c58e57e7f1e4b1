/*
 * Fills an entry's numbers from its texts; an unreadable text gives 0 and does not fail the entry.
 */
#include "core/database_entry.h"

#include "core/format.h"

namespace tolvik {
namespace {

int64_t wholeOrZero(const std::string& text) {
    int64_t n = 0;
    // A failed parse may still have stored a leading number ("12x" leaves 12), so the result
    // decides, not n.
    return parseInt64(text, n) ? n : 0;
}

}  // namespace

void readNumbers(DatabaseEntry& e) {
    e.numbers.items = wholeOrZero(e.Items);
    e.numbers.sizeBytes = wholeOrZero(e.SizeBytes);
    e.numbers.lastUpdate = wholeOrZero(e.LastUpdate);
    e.numbers.indexSeconds = DurationToSeconds(e.TimeIndex);
}

}  // namespace tolvik
