#include "index/schedule.h"

#include <algorithm>
#include <string>

#include "core/format.h"
#include "core/local_time.h"
#include "texts/caption_keys.h"

namespace tolvik {

namespace {

constexpr int64_t kDay = kSecondsPerDay;
// 0001-01-01 00:00:00 and 9999-12-31 23:59:59 in the local-seconds encoding.
constexpr int64_t kEarliest = -62135596800;
constexpr int64_t kLatest = 253402300799;
// No interval is longer than the calendar span above.
constexpr int64_t kMaxMonths = 12 * 10000;

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

unsigned daysInMonth(int64_t y, unsigned m) {
    static constexpr unsigned len[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m != 2) return len[m - 1];
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return leap ? 29 : 28;
}

// A stored moment, or 0 when it is not a whole number within the calendar span.
int64_t storedMoment(std::string_view text) {
    int64_t v = 0;
    if (!parseInt64(text, v) || v < kEarliest || v > kLatest) return 0;
    return v;
}

}  // namespace

int64_t dueMoment(std::string_view startDate, std::string_view startTime) {
    int64_t date = storedMoment(startDate);
    int64_t time = storedMoment(startTime);
    return floorDiv(date, kDay) * kDay + (time - floorDiv(time, kDay) * kDay);
}

int64_t addMonths(int64_t moment, int64_t count) {
    int64_t days = floorDiv(moment, kDay);
    int64_t timeOfDay = moment - days * kDay;
    int64_t y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    int64_t months = y * 12 + (m - 1) + count;
    int64_t ny = floorDiv(months, 12);
    unsigned nm = static_cast<unsigned>(months - ny * 12) + 1;
    unsigned nd = std::min(d, daysInMonth(ny, nm));
    return daysFromCivil(ny, nm, nd) * kDay + timeOfDay;
}

int64_t nextRunTime(int64_t next, const Interval& interval, int64_t now) {
    next = std::clamp(next, kEarliest, kLatest);
    if (!(now > next)) return next;
    int64_t every = std::max<int64_t>(interval.every, 1);
    if (interval.unit == IntervalUnit::Month) {
        every = std::min(every, kMaxMonths);
        // At most about 24 000 steps: `next` starts no earlier than the year 1.
        while (now > next) {
            next = addMonths(next, every);
            if (next >= kLatest) return kLatest;
        }
        return next;
    }
    int64_t unitSeconds = interval.unit == IntervalUnit::Minute ? 60
                          : interval.unit == IntervalUnit::Hour ? 3600
                                                                : kDay;
    // Both ends lie within the calendar span, so no product below can overflow.
    constexpr int64_t kSpan = kLatest - kEarliest;
    if (every > kSpan / unitSeconds) return kLatest;
    now = std::min(now, kLatest);
    int64_t step = every * unitSeconds;
    int64_t steps = (now - next + step - 1) / step;  // the fewest whole steps that reach `now`
    int64_t result = next + steps * step;
    return std::min(result, kLatest);
}

void advanceStartTime(DatabaseEntry& entry, int64_t nowLocal) {
    int64_t next = nextRunTime(dueMoment(entry.StartDate, entry.StartTime),
                               scheduleInterval(entry.Every, entry.TimeEvery), nowLocal);
    entry.StartDate = std::to_string(next);
    entry.StartTime = entry.StartDate;
}

void advanceStartTimeAfterRun(DatabaseEntry& entry, int64_t endLocalMillis) {
    // The first whole second after the end: nextRunTime keeps a slot equal to the moment it is given.
    advanceStartTime(entry, floorDiv(endLocalMillis, 1000) + 1);
}

bool isScheduled(const DatabaseEntry& entry) { return entry.ScheduledCode == "1"; }

bool markDueDatabases(TolvikState& state, int64_t nowLocal) {
    if (state.vHiloSearchStart || state.vHiloIndexStart || state.vEditDB) return false;
    state.vScheduled = false;
    for (auto& row : state.indexList) row.entry.ScheduledRun = "False";
    bool anyDue = false;
    for (auto& row : state.indexList) {
        if (!isScheduled(row.entry)) continue;
        if (nowLocal > dueMoment(row.entry.StartDate, row.entry.StartTime)) {
            row.entry.ScheduledRun = "True";
            anyDue = true;
        }
    }
    notifyRowsChanged(state.listListener, ListId::Index, 0, static_cast<int>(state.indexList.size()) - 1);
    return anyDue;
}

}  // namespace tolvik
