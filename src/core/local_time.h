// The local-seconds encoding of stored moments: local wall-clock time counted in seconds from
// 1970-01-01 00:00 as if it were universal time. Conversions both ways, right in summer and winter.
#pragma once
#include <cstdint>
#include <string>

namespace tolvik {

// Unix time -> local seconds (Unix time plus the zone's offset at that moment).
int64_t unixToLocalSeconds(int64_t unixSeconds);

// Local seconds -> Unix time. A wall-clock time that occurs twice (autumn) takes the first; one that
// does not exist (spring) is moved forward by the gap, as the system's mktime does.
int64_t localSecondsToUnix(int64_t localSeconds);

int64_t nowLocalSeconds();

// Day number (days since 1970-01-01, floor division, so moments before 1970 work too) and second of
// that day of a local-seconds moment; defined for every 64-bit value, without overflow.
constexpr int64_t dayNumber(int64_t localSeconds) {
    return localSeconds / 86400 - (localSeconds % 86400 < 0 ? 1 : 0);
}
constexpr int64_t secondOfDay(int64_t localSeconds) {
    return localSeconds % 86400 < 0 ? localSeconds % 86400 + 86400 : localSeconds % 86400;
}
int64_t nowMillis();  // milliseconds since the epoch, for durations

// Fast repeated conversion for the walker: caches the zone offset per quarter hour. A time that
// cannot be converted (its year beyond the calendar routines) gives the current local time.
class LocalSecondsConverter {
  public:
    int64_t convert(int64_t unixSeconds);

  private:
    static constexpr int kSlots = 4096;
    int64_t blockKey_[kSlots];
    int32_t blockOffset_[kSlots];
    bool init_ = false;
};

// A local-seconds moment as the locale's short date and long time, without any zone conversion.
std::string formatLocalSecondsShown(int64_t localSeconds);

}  // namespace tolvik
