/*
 * Checks the arithmetic that turns a database's stored schedule text into its next start time, and
 * the marking of rows whose start has passed. Moments are plain seconds that encode wall-clock
 * time, so slots can be compared and stepped as integers. The text goes through scheduleInterval
 * and dueMoment, nextRunTime then picks a slot, and the advance functions write it back as text.
 * Marking reads the same fields, but only while no index run, search or edit dialog is active.
 * Most tests are tables of cases, with a trace that names the failing row.
 */
#include "index/schedule.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include "support/test_support.h"
#include "texts/caption_keys.h"

namespace tolvik {
namespace {

// A wall-clock moment in the local-seconds encoding.
int64_t at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    // The fields are read as UTC so that the result doesn't depend on the machine's time zone. No
    // daylight saving change can occur either, which makes each day exactly 86400 seconds.
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc()).toSecsSinceEpoch();
}

constexpr int64_t kHour = 3600, kMinute = 60, kDay = 86400;

// Schedule fields are free text, so parsing must give a usable interval for anything. A count that
// is empty, zero, negative or has trailing letters becomes 1, while blanks around a number are
// accepted (" 12 " gives 12). Unit codes "0" to "3" are minute, hour, day and month; any other
// text becomes day and leaves the count alone, so "5" with "hour" means 5 days.
TEST(ScheduleInterval, BadValuesCountAsOneAndDays) {
    struct Case {
        const char* every;
        const char* unit;
        int64_t wantEvery;
        IntervalUnit wantUnit;
    } cases[] = {
        {"3", "0", 3, IntervalUnit::Minute},  {" 12 ", "1", 12, IntervalUnit::Hour},
        {"1", "3", 1, IntervalUnit::Month},   {"", "1", 1, IntervalUnit::Hour},
        {"0", "2", 1, IntervalUnit::Day},     {"-4", "0", 1, IntervalUnit::Minute},
        {"2x", "0", 1, IntervalUnit::Minute}, {"5", "4", 5, IntervalUnit::Day},
        {"5", "-1", 5, IntervalUnit::Day},    {"5", "", 5, IntervalUnit::Day},
        {"5", "hour", 5, IntervalUnit::Day},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.every) + " / " + c.unit);
        Interval iv = scheduleInterval(c.every, c.unit);
        EXPECT_EQ(iv.every, c.wantEvery);
        EXPECT_EQ(iv.unit, c.wantUnit);
    }
}

// The two stored values are whole moments, but only the day of the first and the time of day of
// the second count. Here 10 March 22:15:00 and 1 January 07:30:05 give 10 March 07:30:05.
TEST(DueMoment, DateFromStartDateTimeOfDayFromStartTime) {
    int64_t date = at(2024, 3, 10, 22, 15, 0);
    int64_t time = at(2020, 1, 1, 7, 30, 5);
    EXPECT_EQ(dueMoment(std::to_string(date), std::to_string(time)), at(2024, 3, 10, 7, 30, 5));
    // With the same moment in both fields, the result is that moment. The advance functions depend
    // on this, as they store one value twice.
    EXPECT_EQ(dueMoment(std::to_string(date), std::to_string(date)), date);
    // Values that are not numbers, or lie outside the calendar, count as 0 and never fail.
    EXPECT_EQ(dueMoment("abc", std::to_string(time)), 7 * kHour + 30 * kMinute + 5);
    // An empty time counts as 0, which is midnight, so the 22:15 of the date value is dropped.
    EXPECT_EQ(dueMoment(std::to_string(date), ""), at(2024, 3, 10));
    EXPECT_EQ(dueMoment("99999999999999999", "-99999999999999999"), 0);
}

// A month step keeps the time of day and lowers the day only when the target month is too short.
// For example, 31 August 2023 plus 25 months lands in September 2025 and becomes the 30th.
// Negative steps and moments before 1970 follow the same rule.
TEST(AddMonths, KeepsTimeAndCutsTheDayBack) {
    struct Case {
        int64_t from;
        int64_t months;
        int64_t want;
    } cases[] = {
        {at(2023, 1, 31, 10), 1, at(2023, 2, 28, 10)},
        {at(2024, 1, 31, 10), 1, at(2024, 2, 29, 10)},
        {at(2023, 12, 15, 8), 1, at(2024, 1, 15, 8)},
        {at(2023, 3, 31), -1, at(2023, 2, 28)},
        {at(2023, 5, 31, 23, 59, 59), 12, at(2024, 5, 31, 23, 59, 59)},
        {at(2023, 8, 31), 25, at(2025, 9, 30)},
        {at(1969, 12, 31, 12), 2, at(1970, 2, 28, 12)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(addMonths(c.from, c.months), c.want);
    }
}

// The result is the first slot, counted from the stored start, that is at or after now. For the
// hourly case the start is 12:30, so the slots 13:30, 14:30 and 15:30 have passed at 15:40 and
// 16:30 is chosen, 50 minutes ahead. Every 5 months from 20 January 2023 gives June, November,
// April and then 20 September 2024.
TEST(NextRunTime, AdvancesToTheFirstSlotNotBeforeNow) {
    const int64_t now = at(2024, 6, 12, 15, 40, 0);
    const int64_t sevenMinutes = 7 * kMinute;
    struct Case {
        const char* what;
        int64_t next;
        Interval iv;
        int64_t want;
    } cases[] = {
        {"hourly, 3h10m late -> 50m ahead",
         now - 3 * kHour - 10 * kMinute,
         {1, IntervalUnit::Hour},
         now + 50 * kMinute},
        {"a start in the future stays", now + 5, {1, IntervalUnit::Hour}, now + 5},
        {"a start equal to now stays", now, {1, IntervalUnit::Minute}, now},
        {"exactly on a slot is not passed", now - 30 * kMinute, {15, IntervalUnit::Minute}, now},
        {"closed three days, daily",
         at(2024, 6, 9, 9, 0, 0),
         {1, IntervalUnit::Day},
         at(2024, 6, 13, 9, 0, 0)},
        {"every 2 days", at(2024, 6, 1, 16, 0, 0), {2, IntervalUnit::Day}, at(2024, 6, 13, 16, 0, 0)},
        {"minutes from 1970 by arithmetic",
         0,
         {7, IntervalUnit::Minute},
         (now + sevenMinutes - 1) / sevenMinutes * sevenMinutes},
        {"monthly keeps day and time", at(2024, 2, 12, 18), {1, IntervalUnit::Month}, at(2024, 6, 12, 18)},
        {"every 5 months", at(2023, 1, 20, 6), {5, IntervalUnit::Month}, at(2024, 9, 20, 6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(nextRunTime(c.next, c.iv, now), c.want);
    }
}

TEST(NextRunTime, MonthEndExampleStepsThroughEveryMonth) {
    // 31 January recomputed on 1 April: 28 February, 28 March, then 28 April (not 30 April).
    const int64_t now = at(2023, 4, 1, 12);
    // A short month changes the base of the following step: once cut to 28, the day isn't restored
    // in March. Adding the total number of months to 31 January in a single step would give 31
    // March instead.
    EXPECT_EQ(nextRunTime(at(2023, 1, 31, 9), {1, IntervalUnit::Month}, at(2023, 2, 1)), at(2023, 2, 28, 9));
    EXPECT_EQ(nextRunTime(at(2023, 1, 31, 9), {1, IntervalUnit::Month}, at(2023, 3, 1)), at(2023, 3, 28, 9));
    EXPECT_EQ(nextRunTime(at(2023, 1, 31, 9), {1, IntervalUnit::Month}, now), at(2023, 4, 28, 9));
    // In a leap year the day is cut to 29 and stays there.
    EXPECT_EQ(nextRunTime(at(2024, 1, 31, 9), {1, IntervalUnit::Month}, at(2024, 4, 1)), at(2024, 4, 29, 9));
}

// Extreme starts and counts must neither overflow the 64-bit seconds nor loop for long. A minute
// count of INT64_MAX, for instance, can't be multiplied by 60 in int64_t. Each result must lie
// between now and the last second of 9999.
TEST(NextRunTime, ExtremeValuesEndQuicklyInTheFuture) {
    const int64_t now = at(2024, 6, 12, 15, 40, 0);
    const int64_t latest = at(9999, 12, 31, 23, 59, 59);
    struct Case {
        int64_t next;
        Interval iv;
    } cases[] = {
        {0, {1, IntervalUnit::Month}},          {-62135596800, {1, IntervalUnit::Month}},
        {0, {INT64_MAX, IntervalUnit::Minute}}, {0, {INT64_MAX, IntervalUnit::Month}},
        {INT64_MIN, {1, IntervalUnit::Minute}}, {0, {1, IntervalUnit::Day}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.next);
        int64_t r = nextRunTime(c.next, c.iv, now);
        EXPECT_GE(r, now);
        EXPECT_LE(r, latest);
    }
    // A start already in the future normally stays as it is, but one beyond the calendar is
    // brought down to the last second of 9999.
    EXPECT_EQ(nextRunTime(INT64_MAX, {1, IntervalUnit::Day}, now), latest);
}

// The day comes from StartDate and the time from StartTime, giving 1 June 18:30. Stepping daily,
// the slot of 12 June 18:30 is the first not before 15:40 that day, and both fields receive it.
TEST(AdvanceStartTime, StoresTheSameMomentInBoth) {
    DatabaseEntry e;
    const int64_t now = at(2024, 6, 12, 15, 40, 0);
    e.StartDate = std::to_string(at(2024, 6, 1));
    e.StartTime = std::to_string(at(2000, 1, 1, 18, 30));
    e.Every = "0";  // counts as 1
    e.TimeEvery = "2";
    advanceStartTime(e, now);
    EXPECT_EQ(e.StartDate, std::to_string(at(2024, 6, 12, 18, 30)));
    EXPECT_EQ(e.StartTime, e.StartDate);
}

// A run that ends in the second of a slot (or exactly on it) passes that slot: otherwise the next tick,
// comparing whole seconds, would index the database again at once.
TEST(AdvanceStartTime, AfterARunPassesTheSlotOfTheSecondTheRunEnded) {
    const int64_t t = at(2024, 6, 12, 15, 40, 0);
    struct Case {
        const char* what;
        // The end of the run is in milliseconds, while the slots are whole seconds. An end at t +
        // 60.4 s falls in second t + 60, so that slot is passed and t + 120 is stored; an end at t
        // + 59.999 s still leaves t + 60 to come.
        int64_t endMillis;
        const char* timeEvery;
        int64_t want;
    } cases[] = {
        {"minutes, ends 60.4 s after the start", (t + 60) * 1000 + 400, "0", t + 120},
        {"minutes, ends exactly on the slot", (t + 60) * 1000, "0", t + 120},
        {"minutes, ends just before the slot", (t + 59) * 1000 + 999, "0", t + 60},
        {"minutes, ends before the stored start", (t - 5) * 1000, "0", t},
        {"hours, ends in the slot's second", (t + 3600) * 1000 + 1, "1", t + 7200},
        {"days, ends a day and a bit later", (t + 86400) * 1000 + 999, "2", t + 2 * 86400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DatabaseEntry e;
        e.StartDate = e.StartTime = std::to_string(t);
        e.Every = "1";
        e.TimeEvery = c.timeEvery;
        advanceStartTimeAfterRun(e, c.endMillis);
        EXPECT_EQ(e.StartDate, std::to_string(c.want));
        EXPECT_EQ(e.StartTime, e.StartDate);
    }
}

// A row is due when its code is "1" and its start lies strictly before now, so a start equal to
// now is not yet due. The tick has no influence: the first row is unticked and still marked.
TEST(MarkDueDatabases, MarksScheduledRowsPastTheirStartOnly) {
    test::TempDir home;
    TolvikState s(home.path());
    const int64_t now = at(2024, 6, 12, 15, 40, 0);
    struct Row {
        const char* code;  // the shown text follows it: "1" Yes, "0" No
        int64_t start;
        bool ticked;
        const char* wantMark;
    } rows[] = {
        {"1", now - 1, false, "True"},    {"1", now, true, "False"},       {"1", now + 60, true, "False"},
        {"0", now - kDay, true, "False"}, {"", now - kDay, true, "False"}, {"1", -1, false, "True"},
    };
    for (const auto& r : rows) {
        IndexRow row;
        row.ticked = r.ticked;
        row.entry.ScheduledCode = r.code;
        row.entry.ScheduledShown =
            s.captions.get(std::string(r.code) == "1" ? caption::kScheduledYes : caption::kScheduledNo);
        // Here -1 stands for text that isn't a number. Such a start counts as 0, which is long
        // past, so the scheduled row becomes due.
        row.entry.StartDate = row.entry.StartTime = r.start == -1 ? "not a number" : std::to_string(r.start);
        // Starting from "True" shows that rows that aren't due get "False" written, rather than
        // keeping an old mark.
        row.entry.ScheduledRun = "True";
        s.indexList.push_back(row);
    }
    // A change of language (the captions, and the shown texts with them, or the captions alone) never
    // changes which rows are due.
    for (const char* yes : {"Yes", "Oui", "Sí"}) {
        SCOPED_TRACE(yes);
        ASSERT_TRUE(s.captions.set(std::string(caption::kScheduledYes), yes));
        // The flag is set before each pass because a completed marking clears it.
        s.vScheduled = true;
        EXPECT_TRUE(markDueDatabases(s, now));
        EXPECT_FALSE(s.vScheduled);
        for (size_t i = 0; i < std::size(rows); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(s.indexList[i].entry.ScheduledRun, rows[i].wantMark);
            s.indexList[i].entry.ScheduledRun = "True";
            // The shown text is updated only after the check, so the next pass runs with a new
            // caption and the previous text, such as "Oui" against "Yes". Comparing the two would
            // then miss every due row; the code "1" doesn't change.
            if (std::string(rows[i].code) == "1") s.indexList[i].entry.ScheduledShown = yes;
        }
    }
}

// The row is scheduled and its start is 0, so it would be marked if nothing were active. Each pass
// raises just one of the three flags, which shows that each is enough to block the marking.
TEST(MarkDueDatabases, DoesNothingWhileARunASearchOrADialogIsActive) {
    test::TempDir home;
    const int64_t now = at(2024, 6, 12);
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(which);
        TolvikState s(home.path());
        IndexRow row;
        row.entry.ScheduledShown = "Yes";
        row.entry.ScheduledCode = "1";
        row.entry.StartDate = row.entry.StartTime = "0";
        // A value that marking never writes, so any write to the row would be seen.
        row.entry.ScheduledRun = "Old";
        s.indexList.push_back(row);
        s.vHiloIndexStart = which == 0;
        s.vHiloSearchStart = which == 1;
        s.vEditDB = which == 2;
        s.vScheduled = true;
        EXPECT_FALSE(markDueDatabases(s, now));
        EXPECT_EQ(s.indexList[0].entry.ScheduledRun, "Old");
        // The flag stays set when marking is refused, unlike after a completed pass, so the
        // request isn't lost.
        EXPECT_TRUE(s.vScheduled);
    }
}

}  // namespace
}  // namespace tolvik
