// The local-seconds encoding of stored moments: local wall-clock time counted in seconds from
// 1970-01-01 00:00 as if it were universal time. Conversions both ways, right in summer and winter.
#pragma once
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <cstdint>
#include <string>

namespace tolvik {

inline constexpr int64_t kSecondsPerDay = 86400;

// a / b rounded towards minus infinity (b > 0): the day number of a moment before 1970 is negative.
inline constexpr int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Day number (days since 1970-01-01) and second of that day of a local-seconds moment; defined for
// every 64-bit value, without overflow.
inline constexpr int64_t localDayNumber(int64_t localSeconds) {
    return floorDiv(localSeconds, kSecondsPerDay);
}
inline constexpr int64_t localSecondOfDay(int64_t localSeconds) {
    const int64_t r = localSeconds % kSecondsPerDay;
    return r < 0 ? r + kSecondsPerDay : r;
}

// Unix time -> local seconds (Unix time plus the zone's offset at that moment).
int64_t unixToLocalSeconds(int64_t unixSeconds);

// Local seconds -> Unix time. A wall-clock time that occurs twice (autumn) takes the first; one that
// does not exist (spring) is moved forward by the gap, as the system's mktime does.
int64_t localSecondsToUnix(int64_t localSeconds);

int64_t nowLocalSeconds();

// Names the system's zone file in TZ when TZ is unset (":/etc/localtime", the same zone). Without it the C
// library looks at that file again at every mktime, which the archive reader calls for each member's
// time: a file lookup per member. Call first thing in main(), before any thread starts.
void nameZoneFileOnce();
int64_t nowLocalMillis();  // the local-seconds encoding in milliseconds: keeps the fraction of the second
int64_t nowMillis();       // milliseconds since the epoch, for durations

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
std::string formatLocalSecondsShown(int64_t localSeconds, const QLocale& locale);

// The locale's long time format without its zone: the zone letters go together with brackets left empty
// around them and the blanks they leave, since a stored moment has no zone. A "B" (a day-period letter
// Qt does not know and would print as a letter) becomes Qt's "AP". Quoted text is kept as it is.
QString timeFormatWithoutZone(const QLocale& locale);

// A date-time picker's value and the local-seconds encoding: the picker's date and wall-clock time
// counted as if they were universal time, whatever the value's time spec; and back, as a value in
// universal time showing that wall-clock time. Give the pickers the universal time spec
// (QDateTimeEdit::setTimeZone / setTimeSpec(Qt::UTC)), so a wall-clock time that the zone's
// summer-time change skips still shows as stored. Seconds are kept; milliseconds are dropped.
int64_t localSecondsFromPicker(const QDateTime& pickerValue);
QDateTime pickerValueFromLocalSeconds(int64_t localSeconds);

}  // namespace tolvik
