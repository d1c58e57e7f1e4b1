// Formatting and parsing of the numbers shown in the lists: sizes, durations and counts.
// Pure functions of their arguments and of the locale's separators.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "core/text.h"

namespace tolvik {

struct NumberSeparators {
    std::string decimal = ".";
    std::string group = ",";
    // The separators of the system locale (read once).
    static const NumberSeparators& system();
};

// Number of bytes of `text` equal to `c`.
int32_t CountChar(std::string_view text, char c);

// "01d 02h 03m 04s " style text; "0.5s" (with the locale's separator) below one second.
std::string FormatDuration(int32_t ms, const NumberSeparators& sep = NumberSeparators::system());

// Whole seconds of a FormatDuration text; never fails (0 for anything unreadable).
int32_t DurationToSeconds(std::string_view text);

// "1.5 KB" style text with strict thresholds; 0 bytes gives " Bytes".
std::string FormatSize(int64_t bytes, const NumberSeparators& sep = NumberSeparators::system());

// A count with thousands separators ("#,##0").
std::string FormatCount(int64_t n, const NumberSeparators& sep = NumberSeparators::system());

// Whole-number parsing of stored texts: false unless the trimmed text is an optional sign and digits.
bool parseInt64(std::string_view text, int64_t& out);

}  // namespace tolvik
