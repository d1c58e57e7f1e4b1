// The column places the settings file stores for a list, and the order of the view's columns they stand
// for. Places count over a stored set that may hold columns the view no longer has; those keep their
// places, so that a file read and written back without a change stays the same byte for byte.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace tolvik {

struct StoredColumns {
    int count = 0;            // columns of the stored set; places run from 0 to count - 1
    std::vector<int> viewOf;  // the view's column of each stored column, -1 for one it no longer has
    std::vector<int> keyed;   // the stored column of each settings key, in key order
};

// The stored set's columns in the order `places` (one per key) give. When the places are distinct and
// from 1 to count - 1, each keyed column sits at its place and the others fill the free places in their
// own order; otherwise each place is applied in key order as a move of its column, skipping those out of
// range (the tick column stays first).
std::vector<int> storedOrder(const StoredColumns& set, std::span<const int32_t> places);

// The view's columns in the order of `order` (a storedOrder).
std::vector<int> viewOrder(const StoredColumns& set, std::span<const int> order);

// The places to store for the view's columns shown in `view` order: the view's columns take the places
// the stored set's view columns have in `base` (a storedOrder), in the new order; the others keep theirs.
void storePlaces(const StoredColumns& set, std::span<const int> base, std::span<const int> view,
                 std::span<int32_t> places);

}  // namespace tolvik
