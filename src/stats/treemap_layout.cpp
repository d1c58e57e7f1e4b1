/*
 * Turns a list of sizes into tiling rectangles in one greedy pass. squarify drops sizes that are
 * not positive, scales the rest to areas, then cuts one strip after another off the remaining
 * rectangle. worstAspect decides where each strip ends, and a strip once placed is not revisited.
 */
#include "stats/treemap_layout.h"

#include <algorithm>
#include <limits>

namespace tolvik {

// A strip is sum / side thick, so an area r in it is r * side / sum long, with aspect side² * r /
// sum² or the inverse. Only the largest and smallest area can be worst: areas 4 and 2 along side 3
// give max(1, 2) = 2.
double worstAspect(double sum, double largest, double smallest, double side) {
    if (sum <= 0 || smallest <= 0 || side <= 0) return std::numeric_limits<double>::infinity();
    const double s2 = sum * sum, w2 = side * side;
    return std::max(w2 * largest / s2, s2 / (w2 * smallest));
}

std::vector<TreemapCell> squarify(const std::vector<int64_t>& sizes, const TreemapRect& area) {
    std::vector<TreemapCell> cells;
    std::vector<size_t> items;
    double total = 0;
    for (size_t i = 0; i < sizes.size(); ++i)
        if (sizes[i] > 0) {
            // Keeps the caller's index, since the dropped sizes shift the positions in `a`.
            items.push_back(i);
            total += static_cast<double>(sizes[i]);
        }
    if (items.empty() || area.width() <= 0 || area.height() <= 0) return cells;
    const double scale = area.area() / total;
    std::vector<double> a(items.size());
    for (size_t i = 0; i < items.size(); ++i) a[i] = static_cast<double>(sizes[items[i]]) * scale;

    cells.reserve(items.size());
    TreemapRect left = area;
    int row = 0;
    for (size_t i = 0; i < items.size(); ++row) {
        const bool wide = left.width() >= left.height();  // the row stands along the shorter side
        const double side = wide ? left.height() : left.width();
        double sum = a[i], best = worstAspect(a[i], a[i], a[i], side);
        size_t j = i + 1;
        // Taking a[i] as largest and a[j] as smallest relies on descending sizes. With 6, 4, 2 in
        // a 4 by 3 area, 6 alone scores 1.5 and 6 with 4 scores 2.78, so the first column holds 6
        // only and is 2 wide.
        for (; j < items.size(); ++j) {
            const double worst = worstAspect(sum + a[j], a[i], a[j], side);
            if (worst > best) break;
            best = worst;
            sum += a[j];
        }
        const bool lastRow = j == items.size();
        const double thickness = sum / side;
        if (wide) {  // a column at the left
            // The clamp stops rounding from pushing a strip past the edge, which would leave a
            // negative width for the next.
            const double x1 = lastRow ? left.x1 : std::min(left.x1, left.x0 + thickness);
            double y = left.y0;
            for (size_t k = i; k < j; ++k) {
                const double y1 = k + 1 == j ? left.y1 : std::min(left.y1, y + a[k] / thickness);
                cells.push_back({items[k], {left.x0, y, x1, y1}, row});
                y = y1;
            }
            left.x0 = x1;
        } else {  // a row at the top
            const double y1 = lastRow ? left.y1 : std::min(left.y1, left.y0 + thickness);
            double x = left.x0;
            for (size_t k = i; k < j; ++k) {
                const double x1 = k + 1 == j ? left.x1 : std::min(left.x1, x + a[k] / thickness);
                cells.push_back({items[k], {x, left.y0, x1, y1}, row});
                x = x1;
            }
            left.y0 = y1;
        }
        // j is at least i + 1, so each pass places an item and the loop ends.
        i = j;
    }
    return cells;
}

}  // namespace tolvik
