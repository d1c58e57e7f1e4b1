#include "core/local_time.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tolvik {
namespace {

// Tests run in Europe/Madrid: UTC+1 in winter, UTC+2 in summer.
TEST(LocalSeconds, BothWaysInSummerAndWinter) {
    struct Case {
        const char* what;
        int64_t unix;
        int64_t local;
    } cases[] = {
        {"winter", 1700000000, 1700000000 + 3600},
        {"summer", 1690000000, 1690000000 + 7200},
        {"epoch", 0, 3600},
        {"last second before summer time", 1711846799, 1711846799 + 3600},  // 2024-03-31 00:59:59 UTC
        {"first second of summer time", 1711846800, 1711846800 + 7200},
    };
    LocalSecondsConverter conv;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(unixToLocalSeconds(c.unix), c.local);
        EXPECT_EQ(conv.convert(c.unix), c.local);
        EXPECT_EQ(localSecondsToUnix(c.local), c.unix);
    }
    // The cached converter agrees with the direct one across a whole transition day.
    for (int64_t t = 1711846800 - 86400; t < 1711846800 + 86400; t += 97) {
        ASSERT_EQ(conv.convert(t), unixToLocalSeconds(t)) << t;
    }
}

TEST(LocalSeconds, AModificationTimeThatCannotBeConvertedGivesTheCurrentLocalTime) {
    LocalSecondsConverter conv;
    for (int64_t t : {INT64_MAX, INT64_MIN, INT64_MAX - 899, int64_t(1) << 62}) {
        SCOPED_TRACE(t);
        const int64_t before = nowLocalSeconds();
        const int64_t got = conv.convert(t);
        EXPECT_GE(got, before);
        EXPECT_LE(got, nowLocalSeconds());
    }
    // Far but convertible moments keep their own time.
    const int64_t far = int64_t(1) << 41;  // about the year 71,700
    EXPECT_EQ(conv.convert(far), unixToLocalSeconds(far));
}

TEST(LocalSeconds, ShownAsWallClockWithoutZoneConversion) {
    // 2023-07-22 06:13:20 local, whatever the zone of the reader.
    std::string shown = formatLocalSecondsShown(1690006400);
    EXPECT_NE(shown.find("06:13:20"), std::string::npos) << shown;
    EXPECT_NE(shown.find("22"), std::string::npos) << shown;
}

// Day number and time of day for every 64-bit time, the extremes included (issue: the smallest time
// overflowed in the negation and gave a garbage date).
TEST(LocalSeconds, DayNumberAndSecondOfDayWithoutOverflow) {
    const struct {
        int64_t t, day, second;
    } cases[] = {
        {0, 0, 0},
        {86399, 0, 86399},
        {86400, 1, 0},
        {-1, -1, 86399},
        {-86400, -1, 0},
        {-86401, -2, 86399},
        {INT64_MIN, -106751991167301, 30592},
        {INT64_MAX, 106751991167300, 55807},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(dayNumber(c.t), c.day);
        EXPECT_EQ(secondOfDay(c.t), c.second);
    }
}

}  // namespace
}  // namespace tolvik
