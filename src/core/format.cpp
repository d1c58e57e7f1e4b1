/*
 * Writes durations, sizes and counts as display texts and reads whole numbers and duration texts
 * back. The formatters take their separators from the caller; the system locale's set is read once
 * and kept for the life of the process. DurationToSeconds depends on the two-digit fields that
 * FormatDuration writes, so the two must change together.
 */
#include "core/format.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace tolvik {

const NumberSeparators& NumberSeparators::system() {
    static const NumberSeparators sep = [] {
        NumberSeparators s;
        QLocale loc = QLocale::system();
        s.decimal = loc.decimalPoint().toStdString();
        s.group = loc.groupSeparator().toStdString();
        if (s.decimal.empty()) s.decimal = ".";
        return s;
    }();
    return sep;
}

int32_t CountChar(std::string_view text, char c) {
    int32_t n = 0;
    for (char ch : text)
        if (ch == c) ++n;
    return n;
}

// Units that are zero are left out and each written one is followed by a space: 3661000 ms gives
// "01h 01m 01s ". Anything under one second, zero and negatives included, leaves the text empty
// and becomes the half-second text. An int32_t of milliseconds holds at most 24 days, so two
// digits are enough for every unit.
std::string FormatDuration(int32_t ms, const NumberSeparators& sep) {
    std::string out;
    if (ms > 0) {
        const int32_t parts[4] = {ms / 86400000, (ms / 3600000) % 24, (ms / 60000) % 60, (ms / 1000) % 60};
        static const char units[4] = {'d', 'h', 'm', 's'};
        for (int i = 0; i < 4; ++i) {
            if (parts[i] == 0) continue;
            char buf[16];
            int n = std::snprintf(buf, sizeof buf, "%02d%c ", parts[i], units[i]);
            out.append(buf, static_cast<size_t>(n));
        }
    }
    if (out.empty()) out = "0" + sep.decimal + "5s";
    return out;
}

bool parseInt64(std::string_view text, int64_t& out) {
    text = trimView(text);
    // from_chars accepts a minus sign but no plus, so a leading plus is dropped first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && p == text.data() + text.size();
}

int32_t DurationToSeconds(std::string_view text) {
    text = trimView(text);
    if (text.empty()) return 0;
    static const struct {
        char unit;
        int32_t factor;
    } units[] = {{'d', 86400}, {'h', 3600}, {'m', 60}, {'s', 1}};
    int32_t total = 0;
    for (const auto& u : units) {
        size_t pos = text.find(u.unit);  // 0-based: the text "p" counted from 1 is pos + 1
        if (pos == std::string_view::npos) continue;
        // The number is the two characters before the unit letter: in "01h 02m", h at 2 gives "01"
        // and m at 6 gives "02", in total 3720. In "0.5s" the part is ".5", which does not parse
        // and adds nothing.
        size_t start = pos >= 2 ? pos - 2 : 0;
        std::string_view part = text.substr(start, 2);
        int64_t v = 0;
        if (parseInt64(part, v) && v >= 0) total += static_cast<int32_t>(v) * u.factor;
    }
    return total;
}

std::string FormatSize(int64_t bytes, const NumberSeparators& sep) {
    static const struct {
        int64_t limit;
        const char* unit;
    } rows[] = {
        {int64_t(1) << 40, " TB"}, {int64_t(1) << 30, " GB"}, {int64_t(1) << 20, " MB"}, {1024, " KB"}};
    double value = static_cast<double>(bytes);
    const char* unit = " Bytes";
    for (const auto& r : rows) {
        // The comparison is strict, so exactly 1024 stays "1024 Bytes", while 1536 becomes "1.5
        // KB".
        if (bytes > r.limit) {
            value = static_cast<double>(bytes) / static_cast<double>(r.limit);
            unit = r.unit;
            break;
        }
    }
    // "#.##": two decimals at most, trailing zero decimals dropped, no digit for a zero integer part.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    std::string num(buf);
    size_t dot = num.find('.');
    std::string intPart = num.substr(0, dot);
    std::string frac = dot == std::string::npos ? "" : num.substr(dot + 1);
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    if (intPart == "0")
        intPart.clear();
    else if (intPart == "-0")
        intPart = "-";
    std::string out = intPart;
    if (!frac.empty()) out += sep.decimal + frac;
    out += unit;
    return out;
}

std::string FormatCount(int64_t n, const NumberSeparators& sep) {
    char buf[32];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, n);
    std::string_view digits(buf, static_cast<size_t>(p - buf));
    std::string out;
    // The sign is taken off before grouping; counted as a digit, it would put a separator right
    // after the minus in -123456.
    if (!digits.empty() && digits.front() == '-') {
        out += '-';
        digits.remove_prefix(1);
    }
    for (size_t i = 0; i < digits.size(); ++i) {
        // A separator goes where the digits left are a multiple of three: 1234567 gets one before
        // the 2 and one before the 5.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += sep.group;
        out += digits[i];
    }
    return out;
}

}  // namespace tolvik
