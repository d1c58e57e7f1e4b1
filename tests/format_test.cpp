/*
 * Pins down the texts made for durations, sizes and counts, mostly as tables of input and exact
 * result, blanks included. Durations are also parsed back, which ties the two directions together.
 * The separators are passed in, so the results do not depend on the locale of the machine.
 */
#include "core/format.h"

#include <gtest/gtest.h>

namespace tolvik {
namespace {

// The decimal sign comes first, then the sign between thousands.
const NumberSeparators point{".", ","};
const NumberSeparators comma{",", "."};

// Units that are zero are left out and each one written is followed by a blank. 90061000 ms is
// 86400 + 3600 + 60 + 1 seconds, one of each unit. Parts of a second are dropped, but anything
// below one second, negative values included, reads as half a second.
TEST(FormatDuration, Examples) {
    struct Case {
        int32_t ms;
        const char* want;
    } cases[] = {
        {65000, "01m 05s "},
        {3600000, "01h "},
        {90061000, "01d 01h 01m 01s "},
        {999, "0.5s"},
        {0, "0.5s"},
        {-5, "0.5s"},
        {60000, "01m "},
        {86400000, "01d "},
        {1000, "01s "},
        {123456789, "01d 10h 17m 36s "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(FormatDuration(c.ms, point), c.want);
    }
    EXPECT_EQ(FormatDuration(10, comma), "0,5s");
}

// A part without a usable number counts as zero and does not spoil the rest, so "xxh 05s" still
// gives 5.
TEST(DurationToSeconds, ParsesFormattedTextsAndNeverFails) {
    struct Case {
        const char* text;
        int32_t want;
    } cases[] = {
        {"01d 01h 01m 01s ", 90061},
        {"02h ", 7200},
        {"0s", 0},
        {"", 0},
        {"   ", 0},
        {"0.5s", 0},
        {"0,5s", 0},
        {"01m 05s ", 65},
        {"-", 0},
        {"s", 0},
        {"d", 0},
        {"xxh 05s", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DurationToSeconds(c.text), c.want);
    }
    // Every text made from one second or more parses back to its whole seconds.
    for (int32_t ms : {1000, 59999, 61000, 3599000, 3600000, 86399000, 90061000, 2000000000}) {
        SCOPED_TRACE(ms);
        EXPECT_EQ(DurationToSeconds(FormatDuration(ms, point)), ms / 1000);
    }
}

// A unit is left only when its limit is exceeded: 1024 stays in Bytes and 1025 becomes 1 KB. At
// most two decimals are shown and ending zeros are dropped, so 1365 bytes give 1.33 KB. Zero has
// no digit at all.
TEST(FormatSize, StrictThresholdsAndPattern) {
    struct Case {
        int64_t bytes;
        const char* want;
    } cases[] = {
        {0, " Bytes"},
        {1, "1 Bytes"},
        {1024, "1024 Bytes"},
        {1025, "1 KB"},
        {1536, "1.5 KB"},
        {1048576, "1024 KB"},
        {1048577, "1 MB"},
        {1099511627776LL, "1024 GB"},
        {1099511627777LL, "1 TB"},
        {5LL * 1073741824 + 536870912, "5.5 GB"},
        {1024 + 1024 / 3, "1.33 KB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(FormatSize(c.bytes, point), c.want);
    }
    EXPECT_EQ(FormatSize(1536, comma), "1,5 KB");
}

TEST(CountChar, CountsBytes) {
    EXPECT_EQ(CountChar("", '/'), 0);
    EXPECT_EQ(CountChar("/a/b/", '/'), 3);
    // "∕" (U+2215) is three bytes, none of them "/".
    EXPECT_EQ(CountChar("/x\xE2\x88\x95y/", '/'), 2);
}

TEST(FormatCount, ThousandsSeparators) {
    EXPECT_EQ(FormatCount(0, point), "0");
    EXPECT_EQ(FormatCount(999, point), "999");
    EXPECT_EQ(FormatCount(1000, point), "1,000");
    EXPECT_EQ(FormatCount(1234567, comma), "1.234.567");
    // The sign stands outside the grouping, so no separator follows it.
    EXPECT_EQ(FormatCount(-1234, point), "-1,234");
}

}  // namespace
}  // namespace tolvik
