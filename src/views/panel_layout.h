// The size rules of the main window's button row and status rows: pure arithmetic on the panel width,
// so the window and its tests share them.
#pragma once
#include <array>

namespace tolvik {

// The main window's design size: its panels are laid out for this width and then follow the window.
inline constexpr int kDesignWidth = 938;
inline constexpr int kDesignHeight = 400;

struct Span {
    int left = 0, width = 0;
};

// All / None / Invert under the search-selection list, in a panel of width w.
std::array<Span, 3> selectButtonSpans(int w);
// Indexed / Item / Time / Database under the index list, in a status row of width w.
std::array<Span, 4> indexStatusSpans(int w);
// Found / Selected / Size / Time / Progress under the results list, for a results panel of width w.
std::array<Span, 5> resultStatusSpans(int w);

}  // namespace tolvik
