// The one reading of a database's schedule interval (its Every and TimeEvery fields), shared by the
// schedule and the edit dialog's form: a stored value outside the known range always means the same.
#pragma once
#include <cstdint>
#include <string_view>

#include "core/format.h"

namespace tolvik {

enum class IntervalUnit { Minute = 0, Hour = 1, Day = 2, Month = 3 };

// The interval of a database's schedule. An Every that is empty, not a whole number or below 1 counts
// as 1; a TimeEvery other than 0..3 counts as days.
struct Interval {
    int64_t every = 1;
    IntervalUnit unit = IntervalUnit::Day;
};

inline IntervalUnit intervalUnit(std::string_view timeEvery) {
    int64_t u = 0;
    return parseInt64(timeEvery, u) && u >= 0 && u <= 3 ? static_cast<IntervalUnit>(u) : IntervalUnit::Day;
}

inline Interval scheduleInterval(std::string_view every, std::string_view timeEvery) {
    Interval iv;
    int64_t n = 0;
    iv.every = parseInt64(every, n) && n >= 1 ? n : 1;
    iv.unit = intervalUnit(timeEvery);
    return iv;
}

}  // namespace tolvik
