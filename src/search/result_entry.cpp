#include "search/result_entry.h"

#include <QDate>
#include <QTime>
#include <algorithm>
#include <cstring>

#include "core/local_time.h"
#include "search/wildcard.h"

namespace tolvik {

int compareFoldedText(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = kFoldAscii[static_cast<unsigned char>(a[i])];
        unsigned char y = kFoldAscii[static_cast<unsigned char>(b[i])];
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

void sortByExtensionKey(std::vector<ResultEntry>& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const ResultEntry& x, const ResultEntry& y) {
        return compareFoldedText(x.ExtensionKey, y.ExtensionKey) < 0;
    });
}

namespace {

void appendDigits(std::string& out, uint64_t v) {
    char buf[24];
    char* p = buf + sizeof buf;
    do {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    out.append(p, static_cast<size_t>(buf + sizeof buf - p));
}

void appendTwo(std::string& out, int v, bool pad) {
    if (pad || v >= 10) out += static_cast<char>('0' + v / 10);
    out += static_cast<char>('0' + v % 10);
}

}  // namespace

void appendSizeText(std::string& out, int64_t bytes, std::string_view decimalSeparator) {
    static const struct {
        int64_t limit;
        int shift;
        const char* unit;
    } rows[] = {{int64_t(1) << 40, 40, " TB"},
                {int64_t(1) << 30, 30, " GB"},
                {int64_t(1) << 20, 20, " MB"},
                {1024, 10, " KB"}};
    int shift = 0;
    const char* unit = " Bytes";
    for (const auto& r : rows) {
        if (bytes > r.limit) {
            shift = r.shift;
            unit = r.unit;
            break;
        }
    }
    // The shown value is double(bytes) / 2^shift, exactly (a division by a power of two); "%.2f" rounds
    // that exact value to hundredths, ties to even. Here the same in integers: whole part, then the
    // hundredths of the remainder (below 2^40, so times 100 it fits).
    const double d = static_cast<double>(bytes);
    const bool negative = d < 0;
    const uint64_t whole = static_cast<uint64_t>(negative ? -d : d);  // at most 2^63
    uint64_t intPart = whole >> shift;
    int frac = 0;
    if (shift > 0) {
        const uint64_t mask = (uint64_t(1) << shift) - 1, scaled = (whole & mask) * 100;
        const uint64_t rem = scaled & mask, half = uint64_t(1) << (shift - 1);
        frac = static_cast<int>(scaled >> shift);
        if (rem > half || (rem == half && (frac & 1))) ++frac;
        if (frac == 100) {
            frac = 0;
            ++intPart;
        }
    }
    // "#.##": no digit for a zero integer part, trailing zero decimals dropped.
    if (negative) out += '-';
    if (intPart != 0) appendDigits(out, intPart);
    if (frac != 0) {
        out += decimalSeparator;
        out += static_cast<char>('0' + frac / 10);
        if (frac % 10) out += static_cast<char>('0' + frac % 10);
    }
    out += unit;
}

ModifiedFormatter::ModifiedFormatter() : ModifiedFormatter(QLocale::system()) {}

ModifiedFormatter::ModifiedFormatter(const QLocale& locale) : locale_(locale), days_(4096) {
    timeFormat_ = timeFormatWithoutZone(locale_);  // the stored moment has no zone
    fast_ = compileTime();
    fastDate_ = compileDate();
}

namespace {

// Year, month and day of a day number (day 0 is 1970-01-01), proleptic Gregorian.
void civilFromDays(int64_t z, int64_t& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

}  // namespace

namespace {

// How many times the character at i repeats from there.
qsizetype runAt(const QString& f, qsizetype i) {
    qsizetype run = 1;
    while (i + run < f.size() && f[i + run] == f[i]) ++run;
    return run;
}

// The quoted text that starts at i (a run of `run` quotes): '' is a quote, inside quotes or out. Moves i
// past it; false when the quote is never closed.
bool readQuoted(const QString& f, qsizetype& i, qsizetype run, QString& text) {
    if (run >= 2 && run % 2 == 0) {
        text = QString(static_cast<int>(run / 2), QLatin1Char('\''));
        i += run;
        return true;
    }
    for (qsizetype k = i + 1;;) {
        const qsizetype end = f.indexOf(QLatin1Char('\''), k);
        if (end < 0) return false;
        text += f.mid(k, end - k);
        if (end + 1 < f.size() && f[end + 1] == QLatin1Char('\'')) {
            text += QLatin1Char('\'');
            k = end + 2;
            continue;
        }
        i = end + 1;
        return true;
    }
}

}  // namespace

void ModifiedFormatter::appendText(std::vector<Piece>& pieces, const QString& text) {
    if (!pieces.empty() && pieces.back().kind == Piece::Text)
        pieces.back().text += text.toStdString();
    else
        pieces.push_back({Piece::Text, false, text.toStdString()});
}

// The short date format in pieces (d, dd, M, MM, yy, yyyy, quoted and other literal text), checked
// against the locale on days that tell every piece apart; names of days or months, other letters or
// digits, or any difference leave the dates to the locale.
bool ModifiedFormatter::compileDate() {
    if (locale_.zeroDigit() != QLatin1String("0")) return false;
    const QString f = locale_.dateFormat(QLocale::ShortFormat);
    auto literal = [this](const QString& text) { appendText(datePieces_, text); };
    for (qsizetype i = 0; i < f.size();) {
        const QChar c = f[i];
        const qsizetype run = runAt(f, i);
        if (c == QLatin1Char('\'')) {
            QString text;
            if (!readQuoted(f, i, run, text)) return false;
            literal(text);
            continue;
        }
        Piece p;
        p.kind = Piece::Text;
        if (c == QLatin1Char('d') && run <= 2) {
            p.kind = Piece::Day;
        } else if (c == QLatin1Char('M') && run <= 4) {
            p.kind = run <= 2 ? Piece::Month : run == 3 ? Piece::MonthShort : Piece::MonthLong;
        } else if (c == QLatin1Char('y') && (run == 2 || run == 4)) {
            p.kind = run == 2 ? Piece::Year2 : Piece::Year4;
        } else if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                   (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c.isDigit()) {
            return false;  // names, or a field this formatter does not write
        } else {
            literal(QString(run, c));
            i += run;
            continue;
        }
        p.pad = run >= 2;
        datePieces_.push_back(p);
        i += run;
    }
    for (int m = 1; m <= 12; ++m) {
        monthShort_[m - 1] = locale_.monthName(m, QLocale::ShortFormat).toStdString();
        monthLong_[m - 1] = locale_.monthName(m, QLocale::LongFormat).toStdString();
    }
    // The check: one- and two-digit days, every month, years of every kind in range.
    const QDate epoch(1970, 1, 1);
    for (int y : {1000, 1909, 2000, 2010, 9999}) {
        for (int m = 1; m <= 12; ++m) {
            for (int d : {1, 9, 10, 28}) {
                if (d == 9 && y != 2010) continue;
                const QDate date(y, m, d);
                std::string mine;
                if (!appendDate(mine, epoch.daysTo(date))) return false;
                if (mine != locale_.toString(date, QLocale::ShortFormat).toStdString()) return false;
            }
        }
    }
    return true;
}

bool ModifiedFormatter::appendDate(std::string& out, int64_t day) const {
    int64_t y;
    int m, d;
    civilFromDays(day, y, m, d);
    if (y < 1000 || y > 9999) return false;
    for (const Piece& p : datePieces_) {
        switch (p.kind) {
            case Piece::Text:
                out += p.text;
                break;
            case Piece::Day:
                appendTwo(out, d, p.pad);
                break;
            case Piece::Month:
                appendTwo(out, m, p.pad);
                break;
            case Piece::MonthShort:
                out += monthShort_[m - 1];
                break;
            case Piece::MonthLong:
                out += monthLong_[m - 1];
                break;
            case Piece::Year2:
                appendTwo(out, static_cast<int>(y % 100), true);
                break;
            case Piece::Year4:
                appendDigits(out, static_cast<uint64_t>(y));
                break;
            default:
                return false;
        }
    }
    return true;
}

// Reads the time format into pieces (h, hh, H, HH, m, mm, s, ss, AP, ap, A, a, quoted and other
// literal text), then checks the pieces against the locale at moments that tell every piece apart;
// any other letter, other digits than 0-9 or a difference leave the work to the locale.
bool ModifiedFormatter::compileTime() {
    if (locale_.zeroDigit() != QLatin1String("0")) return false;
    const QString& f = timeFormat_;
    bool twelve = false;
    for (QChar c : f)
        if (c == QLatin1Char('a') || c == QLatin1Char('A')) twelve = true;
    auto literal = [this](const QString& text) { appendText(pieces_, text); };
    for (qsizetype i = 0; i < f.size();) {
        const QChar c = f[i];
        const qsizetype run = runAt(f, i);
        if (c == QLatin1Char('\'')) {
            QString text;
            if (!readQuoted(f, i, run, text)) return false;
            literal(text);
            continue;
        }
        if (c == QLatin1Char('h') || c == QLatin1Char('H') || c == QLatin1Char('m') ||
            c == QLatin1Char('s')) {
            if (run > 2) return false;
            Piece p;
            p.kind = c == QLatin1Char('h')   ? (twelve ? Piece::Hour12 : Piece::Hour24)
                     : c == QLatin1Char('H') ? Piece::Hour24
                     : c == QLatin1Char('m') ? Piece::Minute
                                             : Piece::Second;
            p.pad = run == 2;
            pieces_.push_back(p);
            i += run;
            continue;
        }
        if (c == QLatin1Char('a') || c == QLatin1Char('A')) {
            if (run > 1) return false;
            Piece p;
            p.kind = Piece::AmPm;
            p.upper = c == QLatin1Char('A');
            pieces_.push_back(p);
            i += 1;
            if (i < f.size() && (f[i] == QLatin1Char('p') || f[i] == QLatin1Char('P'))) ++i;
            continue;
        }
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
            (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            return false;  // a field this formatter does not write
        literal(QString(c));
        i += 1;
    }
    am_ = locale_.amText().toStdString();
    pm_ = locale_.pmText().toStdString();
    for (const Piece& p : pieces_) timeRoom_ += p.kind == Piece::Text ? p.text.size() : 2;
    timeRoom_ += std::max(am_.size(), pm_.size());
    // The check: hours 0-23 with minutes and seconds of one and two digits.
    for (int h = 0; h < 24; ++h) {
        for (auto [m, s] : {std::pair{0, 1}, std::pair{5, 7}, std::pair{34, 56}, std::pair{59, 59}}) {
            std::string mine;
            appendTime(mine, h, m, s);
            if (mine != locale_.toString(QTime(h, m, s), timeFormat_).toStdString()) return false;
        }
    }
    return true;
}

void ModifiedFormatter::appendTime(std::string& out, int h, int m, int s) const {
    // Written into a buffer on the stack when the longest text the pieces can make fits there.
    const size_t room = timeRoom_;
    char local[128];
    const size_t at = out.size();
    if (room > sizeof local) out.resize(at + room);
    char* const begin = room > sizeof local ? out.data() + at : local;
    char* q = begin;
    auto two = [&q](int v, bool pad) {
        if (pad || v >= 10) *q++ = static_cast<char>('0' + v / 10);
        *q++ = static_cast<char>('0' + v % 10);
    };
    for (const Piece& p : pieces_) {
        switch (p.kind) {
            case Piece::Text:
                std::memcpy(q, p.text.data(), p.text.size());
                q += p.text.size();
                break;
            case Piece::Hour24:
                two(h, p.pad);
                break;
            case Piece::Hour12:
                two(h % 12 == 0 ? 12 : h % 12, p.pad);
                break;
            case Piece::Minute:
                two(m, p.pad);
                break;
            case Piece::Second:
                two(s, p.pad);
                break;
            case Piece::AmPm: {
                const std::string& t = h < 12 ? am_ : pm_;
                for (char c : t) {
                    if (p.upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
                    if (!p.upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
                    *q++ = c;
                }
                break;
            }
            default:  // date pieces: never in a time format
                break;
        }
    }
    if (begin == local)
        out.append(local, static_cast<size_t>(q - local));
    else
        out.resize(at + static_cast<size_t>(q - begin));
}

const std::string& ModifiedFormatter::dateText(int64_t day) {
    DaySlot& slot = days_[static_cast<uint64_t>(day) & (days_.size() - 1)];
    if (slot.day != day) {
        slot.text.clear();
        if (!fastDate_ || !appendDate(slot.text, day)) {
            slot.text = locale_.toString(QDate(1970, 1, 1).addDays(day), QLocale::ShortFormat).toStdString();
        }
        slot.day = day;
    }
    return slot.text;
}

void ModifiedFormatter::append(std::string& out, int64_t localSeconds) {
    const int64_t day = localDayNumber(localSeconds);  // no overflow, even for the smallest 64-bit time
    const int64_t secs = localSecondOfDay(localSeconds);
    out += dateText(day);
    if (secs == 0) return;
    out += ' ';
    const int h = static_cast<int>(secs / 3600), m = static_cast<int>(secs / 60 % 60),
              s = static_cast<int>(secs % 60);
    if (fast_)
        appendTime(out, h, m, s);
    else
        out += locale_.toString(QTime(h, m, s), timeFormat_).toStdString();
}

std::string ModifiedFormatter::format(int64_t localSeconds) {
    std::string out;
    append(out, localSeconds);
    return out;
}

}  // namespace tolvik
