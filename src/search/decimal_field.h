// The numbers of an item line (folder number, size, time) read as every search reads them: an
// optional "-", decimal digits, nothing else, within 64 bits; and whether the text is the plain form.
// A size holds no sign: every reader of item lines takes the size field through parseSizeField.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tolvik {

// A whole 64-bit number in decimal, as std::from_chars reads it (an optional "-", digits, nothing else,
// within range), in one pass that also tells whether the text is the number's plain form (no leading
// zero, not "-0"): what the result table would otherwise find out again.
inline bool parseDecimalField(std::string_view s, int64_t& out, bool& plain) {
    const bool negative = !s.empty() && s[0] == '-';
    size_t i = negative ? 1 : 0;
    if (i == s.size()) return false;
    const size_t firstDigit = i;
    while (i < s.size() && s[i] == '0') ++i;  // leading zeros read as nothing
    const size_t significant = s.size() - i;
    if (significant > 19) return false;
    uint64_t v = 0;
    for (; i < s.size(); ++i) {
        const unsigned d = static_cast<unsigned char>(s[i]) - '0';
        if (d > 9) return false;
        v = v * 10 + d;
    }
    const uint64_t limit = negative ? uint64_t(1) << 63 : (uint64_t(1) << 63) - 1;
    if (v > limit) return false;
    out = negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
    const size_t digits = s.size() - firstDigit;
    plain = v == 0 ? (!negative && digits == 1) : significant == digits;
    return true;
}

// The size field of an item line: a whole number without a sign. A negative size (or "-0") makes the
// line a damaged one, skipped and counted like the others.
inline bool parseSizeField(std::string_view s, int64_t& out, bool& plain) {
    return !s.empty() && s[0] != '-' && parseDecimalField(s, out, plain);
}

}  // namespace tolvik
