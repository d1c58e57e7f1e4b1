#include "core/local_time.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>
#include <algorithm>
#include <chrono>
#include <cstdlib>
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

void nameZoneFileOnce() {
    if (!std::getenv("TZ")) ::setenv("TZ", ":/etc/localtime", 0);
}

int64_t nowLocalSeconds() { return unixToLocalSeconds(nowMillis() / 1000); }

int64_t nowLocalMillis() {
    const int64_t ms = nowMillis();
    const int64_t seconds = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    return unixToLocalSeconds(seconds) * 1000 + (ms - seconds * 1000);
}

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

namespace {

// Removes "(", "[" or U+FF08 followed by ASCII blanks only and the matching closer, scanning once from
// the left (what is left by a removal is not looked at again).
void removeEmptyBrackets(QString& s) {
    auto blank = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
               c == QLatin1Char('\v') || c == QLatin1Char('\f') || c == QLatin1Char('\r');
    };
    QString out;
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s[i];
        const QChar closer = c == QLatin1Char('(')   ? QLatin1Char(')')
                             : c == QLatin1Char('[') ? QLatin1Char(']')
                             : c == QChar(0xFF08)    ? QChar(0xFF09)
                                                     : QChar();
        if (!closer.isNull()) {
            qsizetype j = i + 1;
            while (j < s.size() && blank(s[j])) ++j;
            if (j < s.size() && s[j] == closer) {
                i = j + 1;
                continue;
            }
        }
        out += c;
        ++i;
    }
    s = out;
}

}  // namespace

QString timeFormatWithoutZone(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::LongFormat);
    // Unquoted parts are cleaned; quoted parts ('...', with '' for a quote) are kept verbatim.
    QString out;
    QString plain;
    auto flushPlain = [&]() {
        plain.remove(QLatin1Char('t'));
        plain.replace(QLatin1Char('B'), QLatin1String("AP"));
        // Brackets left with only blanks between them (ASCII and full-width round, square), removed
        // left to right as a regular expression would, without compiling one at every start.
        removeEmptyBrackets(plain);
        // Blanks the removals left in a row become one.
        QString collapsed;
        for (QChar c : plain) {
            if (c.isSpace() && !collapsed.isEmpty() && collapsed.back().isSpace()) continue;
            collapsed += c;
        }
        out += collapsed;
        plain.clear();
    };
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] != QLatin1Char('\'')) {
            plain += format[i];
            continue;
        }
        flushPlain();
        qsizetype end = i + 1;
        while (end < format.size()) {
            if (format[end] == QLatin1Char('\'')) {
                if (end + 1 < format.size() && format[end + 1] == QLatin1Char('\'')) {
                    end += 2;
                    continue;
                }
                break;
            }
            ++end;
        }
        out += format.mid(i, end - i + 1);
        i = end;
    }
    flushPlain();
    return out.trimmed();
}

std::string formatLocalSecondsShown(int64_t localSeconds) {
    return formatLocalSecondsShown(localSeconds, QLocale::system());
}

std::string formatLocalSecondsShown(int64_t localSeconds, const QLocale& loc) {
    QDateTime dt = QDateTime::fromSecsSinceEpoch(localSeconds, QTimeZone::utc());
    QString text = loc.toString(dt.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                   loc.toString(dt.time(), timeFormatWithoutZone(loc));
    return text.toStdString();
}

int64_t localSecondsFromPicker(const QDateTime& pickerValue) {
    const QTime t = pickerValue.time();
    return QDateTime(pickerValue.date(), QTime(t.hour(), t.minute(), t.second()), QTimeZone::utc())
        .toSecsSinceEpoch();
}

QDateTime pickerValueFromLocalSeconds(int64_t localSeconds) {
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(localSeconds, QTimeZone::utc());
    return QDateTime(utc.date(), utc.time(), QTimeZone::utc());
}

}  // namespace tolvik
