// The squarified layout: cells tile their rectangle exactly (also once rounded to pixels), each area is in
// proportion to its size, and every row is the one the squarified rule gives.
#include "stats/treemap_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace tolvik {
namespace {

struct Case {
    const char* what;
    std::vector<int64_t> sizes;
    TreemapRect area;
};

std::vector<Case> cases() {
    std::vector<Case> out = {
        {"the paper's example", {6, 6, 4, 3, 2, 2, 1}, {0, 0, 6, 4}},
        {"one", {42}, {10, 20, 110, 70}},
        {"equal sizes", std::vector<int64_t>(12, 5), {0, 0, 300, 200}},
        {"tall area", {50, 30, 10, 5, 3, 1, 1}, {0, 0, 40, 500}},
        {"zeros get no cell", {9, 0, 4, 0}, {0, 0, 90, 40}},
        {"above 4 GB and tiny", {int64_t(7) << 40, int64_t(5) << 32, 4096, 1}, {0, 0, 1280, 800}},
    };
    std::mt19937_64 rng(3);
    std::vector<int64_t> many;
    for (int i = 0; i < 500; ++i) many.push_back(static_cast<int64_t>(rng() % 1000000) + 1);
    std::sort(many.rbegin(), many.rend());
    out.push_back({"500 random", many, {0, 0, 997, 613}});
    return out;
}

TEST(TreemapLayout, CellsTileTheAreaInProportion) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        const std::vector<TreemapCell> cells = squarify(c.sizes, c.area);
        double total = 0;
        size_t positive = 0;
        for (int64_t s : c.sizes)
            if (s > 0) {
                total += static_cast<double>(s);
                ++positive;
            }
        ASSERT_EQ(cells.size(), positive);
        const double eps = 1e-9 * c.area.area();
        double sum = 0;
        for (const TreemapCell& cell : cells) {
            const TreemapRect& r = cell.rect;
            EXPECT_GE(r.x0, c.area.x0);
            EXPECT_LE(r.x1, c.area.x1);
            EXPECT_GE(r.y0, c.area.y0);
            EXPECT_LE(r.y1, c.area.y1);
            EXPECT_NEAR(r.area(), static_cast<double>(c.sizes[cell.item]) / total * c.area.area(), eps)
                << cell.item;
            sum += r.area();
        }
        EXPECT_NEAR(sum, c.area.area(), eps);
        for (size_t i = 0; i < cells.size(); ++i)  // no two overlap
            for (size_t j = i + 1; j < cells.size(); ++j) {
                const TreemapRect &a = cells[i].rect, &b = cells[j].rect;
                const double w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
                const double h = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
                EXPECT_FALSE(w > 1e-9 && h > 1e-9) << i << " " << j;
            }

        // Rounded to whole pixels, every pixel of the area belongs to exactly one cell, and no cell's
        // side is more than a pixel off its exact length.
        const int W = static_cast<int>(std::lround(c.area.x1)), H = static_cast<int>(std::lround(c.area.y1));
        std::vector<int> covered(static_cast<size_t>(W * H), 0);
        for (const TreemapCell& cell : cells) {
            const TreemapRect& r = cell.rect;
            const long x0 = std::lround(r.x0), x1 = std::lround(r.x1), y0 = std::lround(r.y0),
                       y1 = std::lround(r.y1);
            EXPECT_LE(std::abs((x1 - x0) - r.width()), 1.0);
            EXPECT_LE(std::abs((y1 - y0) - r.height()), 1.0);
            for (long y = y0; y < y1; ++y)
                for (long x = x0; x < x1; ++x) ++covered[static_cast<size_t>(y * W + x)];
        }
        for (int y = static_cast<int>(c.area.y0); y < H; ++y)
            for (int x = static_cast<int>(c.area.x0); x < W; ++x)
                ASSERT_EQ(covered[static_cast<size_t>(y * W + x)], 1) << x << "," << y;
    }
}

TEST(TreemapLayout, RowsFollowTheSquarifiedRule) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        const std::vector<TreemapCell> cells = squarify(c.sizes, c.area);
        ASSERT_FALSE(cells.empty());
        // Cells come in layout order. A row stands along the shorter side of what was left before it: the
        // box of this row and every later one.
        size_t begin = 0;
        while (begin < cells.size()) {
            size_t end = begin;
            while (end < cells.size() && cells[end].row == cells[begin].row) ++end;
            TreemapRect left = cells[begin].rect;
            for (size_t k = begin; k < cells.size(); ++k) {
                left.x0 = std::min(left.x0, cells[k].rect.x0);
                left.y0 = std::min(left.y0, cells[k].rect.y0);
                left.x1 = std::max(left.x1, cells[k].rect.x1);
                left.y1 = std::max(left.y1, cells[k].rect.y1);
            }
            const double side = std::min(left.width(), left.height());
            auto worst = [&](size_t from, size_t to) {  // a row of cells [from, to)
                double sum = 0, largest = 0, smallest = INFINITY;
                for (size_t k = from; k < to; ++k) {
                    const double a = cells[k].rect.area();
                    sum += a;
                    largest = std::max(largest, a);
                    smallest = std::min(smallest, a);
                }
                return worstAspect(sum, largest, smallest, side);
            };
            const double mine = worst(begin, end);
            // The row's cells really have that worst ratio.
            double actual = 1;
            for (size_t k = begin; k < end; ++k) {
                const TreemapRect& r = cells[k].rect;
                actual = std::max(actual, std::max(r.width() / r.height(), r.height() / r.width()));
            }
            EXPECT_NEAR(actual, mine, 1e-6 * mine) << "row " << cells[begin].row;
            // Its last cell did not make it worse, and the next cell would have.
            if (end - begin > 1) {
                EXPECT_LE(mine, worst(begin, end - 1) * (1 + 1e-9));
            }
            if (end < cells.size()) {
                EXPECT_GT(worst(begin, end + 1), mine * (1 - 1e-9));
            }
            begin = end;
        }
    }
}

}  // namespace
}  // namespace tolvik
