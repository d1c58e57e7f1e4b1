#include "core/local_time.h"

#include <gtest/gtest.h>

#include <QTimeZone>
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
        EXPECT_EQ(localDayNumber(c.t), c.day);
        EXPECT_EQ(localSecondOfDay(c.t), c.second);
    }
}

}  // namespace
}  // namespace tolvik

namespace tolvik {
namespace {

// The long time format loses its zone with the brackets and blanks around it, in every locale.
TEST(LocalTimeShown, NoZoneBracketsOrTrailingBlanksInAnyLocale) {
    const int64_t moment = 1781503868;  // 2026-06-15 06:11:08 in the local-seconds encoding
    struct Case {
        const char* locale;
        const char* wantTime;  // the text after the date; empty: only checked for leftovers
    } cases[] = {
        {"ca_ES", "6:11:08"},  {"eu_ES", "06:11:08"}, {"es_ES", "6:11:08"},     {"fa_IR", ""},
        {"nds_DE", ""},        {"zh_TW", ""},         {"yue_HK", ""},           {"de_DE", "06:11:08"},
        {"en_GB", "06:11:08"}, {"zh_CN", "06:11:08"}, {"ja_JP", "6時11分08秒"}, {"en_US", ""},
        {"bg_BG", ""},         {"ko_KR", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        const QLocale loc{QString::fromLatin1(c.locale)};
        const QString format = timeFormatWithoutZone(loc);
        EXPECT_FALSE(format.contains(QLatin1Char('t')) && !format.contains(QLatin1Char('\'')));
        const std::string shown = formatLocalSecondsShown(moment, loc);
        for (const char* leftover : {"()", "[]", "( )", "[ ]", "B6"})
            EXPECT_EQ(shown.find(leftover), std::string::npos) << shown;
        ASSERT_FALSE(shown.empty());
        EXPECT_NE(shown.back(), ' ') << shown;
        const std::string date = loc.toString(QDate(2026, 6, 15), QLocale::ShortFormat).toStdString();
        EXPECT_EQ(shown.rfind(date + " ", 0), 0u) << shown;
        if (*c.wantTime) {
            EXPECT_EQ(shown.substr(date.size() + 1), c.wantTime);
        }
    }
    // Quoted words stay, whatever letters they hold.
    EXPECT_NE(formatLocalSecondsShown(moment, QLocale(QStringLiteral("nds_DE"))).find("Klock"),
              std::string::npos);
}

// A picker's value and the stored moment convert both ways without any zone conversion.
TEST(LocalTimePicker, PickerValueAndLocalSecondsRoundTrip) {
    struct Case {
        QDate date;
        QTime time;
        int64_t want;
    } cases[] = {
        {QDate(1970, 1, 1), QTime(0, 0, 0), 0},
        {QDate(2023, 11, 14), QTime(22, 13, 20), 1700000000},
        {QDate(1969, 12, 31), QTime(23, 59, 59), -1},
        {QDate(2024, 3, 31), QTime(2, 30, 0), 1711852200},       // missing in zones that spring forward
        {QDate(2024, 2, 29), QTime(12, 0, 5, 900), 1709208005},  // milliseconds dropped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        // A picker in local time cannot hold the wall-clock time the summer-time change skips.
        if (c.want != 1711852200) {
            EXPECT_EQ(localSecondsFromPicker(QDateTime(c.date, c.time)), c.want);
        }
        EXPECT_EQ(localSecondsFromPicker(QDateTime(c.date, c.time, QTimeZone::utc())), c.want);
        const QDateTime back = pickerValueFromLocalSeconds(c.want);
        EXPECT_EQ(back.date(), c.date);
        EXPECT_EQ(back.time().hour(), c.time.hour());
        EXPECT_EQ(back.time().minute(), c.time.minute());
        EXPECT_EQ(back.time().second(), c.time.second());
    }
}

}  // namespace
}  // namespace tolvik
