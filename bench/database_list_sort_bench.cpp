// The index list's header sort on a large catalogue: each numeric column (items, size, time of the last
// index, last update) sorted both ways by the list's own comparison, which compares the numbers kept beside
// the texts, against the same stable sort with a comparison that reads the numbers from the texts at each
// step. Alternated, medians of the ratios (below 1: the list's sort is faster).
// Usage: database_list_sort_bench [--rows N] [--reps N]
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "bench_util.h"
#include "core/format.h"
#include "store/database_lists.h"

using namespace tolvik;

namespace {

std::vector<IndexRow> makeRows(int count) {
    std::mt19937_64 rng(11);
    std::vector<IndexRow> rows(static_cast<size_t>(count));
    for (IndexRow& r : rows) {
        DatabaseEntry& e = r.entry;
        e.Items = std::to_string(rng() % 5000000);
        e.SizeBytes = std::to_string(rng() % 40000000000ULL);
        e.LastUpdate = std::to_string(1600000000 + rng() % 200000000);
        const unsigned s = static_cast<unsigned>(rng() % 90000);
        char text[32];
        std::snprintf(text, sizeof text, "%02uh %02um %02us ", s / 3600, s / 60 % 60, s % 60);
        e.TimeIndex = rng() % 20 ? text : "-";
        readNumbers(e);
    }
    return rows;
}

// The comparison that reads each number from its text whenever two rows are compared.
int compareFromTexts(const DatabaseEntry& a, const DatabaseEntry& b, IndexColumn column) {
    auto whole = [](const std::string& t) {
        int64_t n = 0;
        return parseInt64(t, n) ? n : 0;
    };
    int64_t x = 0, y = 0;
    switch (column) {
        case IndexColumn::ItemsShown:
            x = whole(a.Items), y = whole(b.Items);
            break;
        case IndexColumn::SizeShown:
            x = whole(a.SizeBytes), y = whole(b.SizeBytes);
            break;
        case IndexColumn::TimeIndex:
            x = DurationToSeconds(a.TimeIndex), y = DurationToSeconds(b.TimeIndex);
            break;
        default:
            x = whole(a.LastUpdate), y = whole(b.LastUpdate);
            break;
    }
    return x < y ? -1 : (x > y ? 1 : 0);
}

template <class Compare>
double timeSorts(std::vector<IndexRow> rows, Compare cmp) {
    const double t0 = bench::nowSeconds();
    for (bool ascending : {true, false})
        std::stable_sort(rows.begin(), rows.end(), [&](const IndexRow& a, const IndexRow& b) {
            return ascending ? cmp(a.entry, b.entry) < 0 : cmp(b.entry, a.entry) < 0;
        });
    return bench::nowSeconds() - t0;
}

}  // namespace

int main(int argc, char** argv) {
    int count = 1000, reps = 31;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--rows")) count = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--reps")) reps = std::atoi(argv[i + 1]);
    }
    const std::vector<IndexRow> rows = makeRows(count);
    const IndexColumn columns[] = {IndexColumn::ItemsShown, IndexColumn::SizeShown, IndexColumn::TimeIndex,
                                   IndexColumn::LastUpdateShown};
    const char* names[] = {"items", "size", "time of last index", "last update"};
    for (size_t c = 0; c < std::size(columns); ++c) {
        const IndexColumn column = columns[c];
        std::vector<double> ours, reference, ratios;
        for (int r = 0; r < reps; ++r) {
            ours.push_back(timeSorts(rows, [column](const DatabaseEntry& a, const DatabaseEntry& b) {
                return compareIndexRows(a, b, static_cast<int>(column));
            }));
            reference.push_back(timeSorts(rows, [column](const DatabaseEntry& a, const DatabaseEntry& b) {
                return compareFromTexts(a, b, column);
            }));
            ratios.push_back(ours.back() / reference.back());
        }
        std::cout << names[c] << ": " << count << " rows, both ways: " << bench::median(ours) * 1e3
                  << " ms, reading the texts " << bench::median(reference) * 1e3 << " ms, median ratio "
                  << bench::median(ratios) << "\n";
    }
}
