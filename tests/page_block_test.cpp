#include "search/page_block.h"

#include <gtest/gtest.h>

namespace tolvik {
namespace {

// Lists hand their blocks to the next lists (through the pool of huge pages); a block that comes again
// must read as fresh memory does: every value a list grows by is zero.
TEST(BlockListTest, BlocksUsedBeforeComeBackZeroFilled) {
    constexpr size_t kPerBlock = kHugePage / sizeof(uint64_t);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        BlockList<uint64_t> list;
        list.grow(3 * kPerBlock);
        size_t nonZero = 0;
        for (size_t i = 0; i < list.size(); ++i) nonZero += list[i] != 0;
        EXPECT_EQ(nonZero, 0u);
        for (size_t i = 0; i < list.size(); ++i) list[i] = ~uint64_t(0);
        list.push_back(7);
        EXPECT_EQ(list.back(), 7u);
        // A list moved away keeps its values; the emptied one holds nothing.
        BlockList<uint64_t> moved = std::move(list);
        EXPECT_EQ(moved.size(), 3 * kPerBlock + 1);
        EXPECT_EQ(moved[kPerBlock], ~uint64_t(0));
        EXPECT_TRUE(list.empty());
    }  // the blocks go back here, filled with ones
}

}  // namespace
}  // namespace tolvik
