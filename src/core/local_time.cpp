#include "core/local_time.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>
#include <chrono>
#include <ctime>

namespace tolvik {

int64_t unixToLocalSeconds(int64_t unixSeconds) {
    time_t t = static_cast<time_t>(unixSeconds);
    struct tm tmv;
    if (!localtime_r(&t, &tmv)) return unixSeconds;
    return unixSeconds + tmv.tm_gmtoff;
}

int64_t localSecondsToUnix(int64_t localSeconds) {
    time_t t = static_cast<time_t>(localSeconds);
    struct tm tmv;
    if (!gmtime_r(&t, &tmv)) return localSeconds;
    tmv.tm_isdst = -1;
    time_t u = mktime(&tmv);
    if (u == static_cast<time_t>(-1)) return localSeconds;
    return static_cast<int64_t>(u);
}

int64_t nowMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t nowLocalSeconds() { return unixToLocalSeconds(nowMillis() / 1000); }

namespace {

// The zone's offset at a moment; false when the calendar routines cannot take it (its year does
// not fit their range).
bool zoneOffset(int64_t unixSeconds, int64_t& offset) {
    time_t t = static_cast<time_t>(unixSeconds);
    struct tm tmv;
    if (!localtime_r(&t, &tmv)) return false;
    offset = tmv.tm_gmtoff;
    return true;
}

// About 35,000 years either side of 1970: every moment within converts, and the block arithmetic
// below cannot overflow.
constexpr int64_t kCachedSpan = int64_t(1) << 40;

}  // namespace

int64_t LocalSecondsConverter::convert(int64_t unixSeconds) {
    if (unixSeconds > kCachedSpan || unixSeconds < -kCachedSpan) {
        int64_t offset = 0;
        // A time that cannot be converted is replaced by the current local time.
        return zoneOffset(unixSeconds, offset) ? unixSeconds + offset : nowLocalSeconds();
    }
    if (!init_) {
        for (auto& k : blockKey_) k = INT64_MIN;
        init_ = true;
    }
    // Zone offsets change at most once in a quarter hour; when both ends of the block agree, the
    // whole block has that offset. A block with a change in it is converted entry by entry.
    int64_t block = unixSeconds >= 0 ? unixSeconds / 900 : (unixSeconds - 899) / 900;
    int slot = static_cast<int>(static_cast<uint64_t>(block) % kSlots);
    if (blockKey_[slot] == block) return unixSeconds + blockOffset_[slot];
    int64_t start = block * 900;
    int64_t a = 0, b = 0;
    if (!zoneOffset(start, a) || !zoneOffset(start + 899, b)) return unixToLocalSeconds(unixSeconds);
    if (a != b) return unixToLocalSeconds(unixSeconds);
    blockKey_[slot] = block;
    blockOffset_[slot] = static_cast<int32_t>(a);
    return unixSeconds + a;
}

std::string formatLocalSecondsShown(int64_t localSeconds) {
    QDateTime dt = QDateTime::fromSecsSinceEpoch(localSeconds, QTimeZone::utc());
    QLocale loc = QLocale::system();
    QString timeFormat = loc.timeFormat(QLocale::LongFormat);
    // The long time format may name the zone; the stored moment has none.
    timeFormat.remove(QLatin1Char('t'));
    timeFormat = timeFormat.trimmed();
    QString text = loc.toString(dt.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                   loc.toString(dt.time(), timeFormat);
    return text.toStdString();
}

}  // namespace tolvik
