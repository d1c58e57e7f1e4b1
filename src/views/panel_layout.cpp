/*
 * Splits a panel width into left and width pairs, the last span taking what the others leave.
 */
#include "views/panel_layout.h"

#include <cmath>

namespace tolvik {

std::array<Span, 3> selectButtonSpans(int w) {
    const int a = static_cast<int>(std::nearbyint(w / 3.0));  // halves to even
    std::array<Span, 3> s;
    s[0] = {0, a};
    s[1] = {s[0].width, a};
    s[2].left = s[1].left + a;
    s[2].width = w - s[2].left + 1;
    return s;
}

std::array<Span, 4> indexStatusSpans(int w) {
    // For w = 938 the widths are 180, 404, 160 and 184, at lefts 0, 182, 588 and 750.
    std::array<Span, 4> s;
    s[0].width = 180;
    s[1].width = w - w / 4 - 300;
    s[2].width = 160;
    s[3].width = w - s[0].width - s[1].width - s[2].width - 10;
    for (size_t i = 1; i < s.size(); ++i) s[i].left = s[i - 1].left + s[i - 1].width + 2;
    return s;
}

std::array<Span, 5> resultStatusSpans(int w) {
    const int a = w - 4, b = a / 7;
    // For w = 938, b is 133 and the last span starts at 539.
    std::array<Span, 5> s;
    for (size_t i = 0; i < 4; ++i) s[i] = {static_cast<int>(i) * (b + 2), b};
    s[4] = {s[3].left + b + 1, a - 4 * b - 11};
    return s;
}

}  // namespace tolvik
