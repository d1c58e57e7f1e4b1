// The squarified treemap: rectangles for a list of sizes that tile a given rectangle exactly, each with
// an area in proportion to its size, laid out in rows that keep them as near to squares as the rule
// allows. A pure function: the window draws what it returns.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tolvik {

// Edges, not a corner and a size: a cell's right edge is the same number as its neighbour's left edge,
// so rounding both to pixels leaves neither a gap nor an overlap.
struct TreemapRect {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double width() const { return x1 - x0; }
    double height() const { return y1 - y0; }
    double area() const { return width() * height(); }
};

struct TreemapCell {
    size_t item;  // index into the sizes
    TreemapRect rect;
    int row;  // the row (strip) it was laid out in, from 0
};

// Cells for `sizes` (most first; sizes of 0 or less get no cell) within `area`. Each row is laid along
// the shorter side of what is left and takes the next sizes while that does not make its worst aspect
// ratio worse (Bruls, Huizing and van Wijk's rule); the last cell of a row and the last row reach the
// far edges exactly.
std::vector<TreemapCell> squarify(const std::vector<int64_t>& sizes, const TreemapRect& area);

// The worst aspect ratio (long side over short, at least 1) of a row of areas with the given sum, largest
// and smallest area, laid along a side of length `side`.
double worstAspect(double sum, double largest, double smallest, double side);

}  // namespace tolvik
