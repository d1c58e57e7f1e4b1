/*
 * Translates between the places kept per settings key and a full order of columns. storedOrder
 * turns the places into an order of the whole stored set, viewOrder drops from it the columns the
 * view lacks, and storePlaces goes back from a view order, with a storedOrder result as its base.
 * They share no state.
 */
#include "store/column_places.h"

#include <algorithm>

namespace tolvik {
namespace {

bool distinctInRange(std::span<const int32_t> places, int count) {
    std::vector<bool> taken(static_cast<size_t>(std::max(count, 0)), false);
    for (int32_t p : places) {
        if (p < 1 || p >= count || taken[static_cast<size_t>(p)]) return false;
        taken[static_cast<size_t>(p)] = true;
    }
    return true;
}

}  // namespace

std::vector<int> storedOrder(const StoredColumns& set, std::span<const int32_t> places) {
    const size_t keys = std::min(places.size(), set.keyed.size());
    places = places.first(keys);
    std::vector<int> order;
    if (distinctInRange(places, set.count)) {
        // With count 5, keyed {1, 2} and places {3, 1}, column 1 lands at place 3 and column 2 at
        // place 1; columns 0, 3 and 4 fill the gaps, giving 0 2 3 1 4.
        order.assign(static_cast<size_t>(set.count), -1);
        std::vector<bool> placed(static_cast<size_t>(set.count), false);
        for (size_t k = 0; k < keys; ++k) {
            order[static_cast<size_t>(places[k])] = set.keyed[k];
            placed[static_cast<size_t>(set.keyed[k])] = true;
        }
        int next = 0;
        for (int& slot : order) {
            // Distinct places leave no more free slots than unplaced columns, so next stays below
            // count here.
            if (slot >= 0) continue;
            while (placed[static_cast<size_t>(next)]) ++next;
            slot = next++;
        }
        return order;
    }
    for (int c = 0; c < set.count; ++c) order.push_back(c);
    // A later move can shift a column placed earlier: with count 4, keyed {1, 2} and places {3,
    // 3}, 0 1 2 3 becomes 0 2 3 1 and then 0 3 1 2.
    for (size_t k = 0; k < keys; ++k) {
        const int to = places[k];
        if (to < 1 || to >= set.count) continue;
        const auto from = std::find(order.begin(), order.end(), set.keyed[k]);
        const int column = *from;
        order.erase(from);
        order.insert(order.begin() + to, column);
    }
    return order;
}

std::vector<int> viewOrder(const StoredColumns& set, std::span<const int> order) {
    std::vector<int> view;
    for (int c : order)
        if (const int v = set.viewOf[static_cast<size_t>(c)]; v >= 0) view.push_back(v);
    return view;
}

void storePlaces(const StoredColumns& set, std::span<const int> base, std::span<const int> view,
                 std::span<int32_t> places) {
    std::vector<int> storedOf(view.size() + 1, -1);  // view column -> stored column
    for (int c = 0; c < set.count; ++c)
        if (const int v = set.viewOf[static_cast<size_t>(c)];
            v >= 0 && static_cast<size_t>(v) < storedOf.size())
            storedOf[static_cast<size_t>(v)] = c;
    std::vector<int> order(base.begin(), base.end());
    size_t next = 0;
    // With viewOf {0, -1, 1, 2}, base 0 1 2 3 and view {0, 2, 1}, slot 1 keeps the column the view
    // lacks and the order becomes 0 1 3 2.
    for (int& slot : order)
        if (set.viewOf[static_cast<size_t>(slot)] >= 0 && next < view.size())
            slot = storedOf[static_cast<size_t>(view[next++])];
    for (size_t k = 0; k < places.size() && k < set.keyed.size(); ++k) {
        const auto at = std::find(order.begin(), order.end(), set.keyed[k]);
        if (at != order.end()) places[k] = static_cast<int32_t>(at - order.begin());
    }
}

}  // namespace tolvik
