#include "search/result_entry.h"

#include <QDate>
#include <QTime>
#include <algorithm>

#include "core/local_time.h"
#include "search/wildcard.h"

namespace tolvik {

std::string_view fileExtension(std::string_view name) {
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    size_t bs = name.rfind('\\');
    if (bs != std::string_view::npos && (bs > dot || bs + 1 == dot)) return {};
    return name.substr(dot);
}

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
    auto literal = [this](const QString& text) {
        if (!pieces_.empty() && pieces_.back().kind == Piece::Text)
            pieces_.back().text += text.toStdString();
        else
            pieces_.push_back({Piece::Text, false, text.toStdString()});
    };
    for (qsizetype i = 0; i < f.size();) {
        const QChar c = f[i];
        qsizetype run = 1;
        while (i + run < f.size() && f[i + run] == c) ++run;
        if (c == QLatin1Char('\'')) {
            // Quoted text; '' is a quote, inside quotes or out.
            if (run >= 2 && run % 2 == 0) {
                literal(QString(static_cast<int>(run / 2), QLatin1Char('\'')));
                i += run;
                continue;
            }
            qsizetype end = -1;
            QString text;
            qsizetype k = i + 1;
            for (;;) {
                end = f.indexOf(QLatin1Char('\''), k);
                if (end < 0) return false;
                text += f.mid(k, end - k);
                if (end + 1 < f.size() && f[end + 1] == QLatin1Char('\'')) {
                    text += QLatin1Char('\'');
                    k = end + 2;
                    continue;
                }
                break;
            }
            literal(text);
            i = end + 1;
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
    for (const Piece& p : pieces_) {
        switch (p.kind) {
            case Piece::Text:
                out += p.text;
                break;
            case Piece::Hour24:
                appendTwo(out, h, p.pad);
                break;
            case Piece::Hour12:
                appendTwo(out, h % 12 == 0 ? 12 : h % 12, p.pad);
                break;
            case Piece::Minute:
                appendTwo(out, m, p.pad);
                break;
            case Piece::Second:
                appendTwo(out, s, p.pad);
                break;
            case Piece::AmPm: {
                const std::string& t = h < 12 ? am_ : pm_;
                for (char c : t) {
                    if (p.upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
                    if (!p.upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
                    out += c;
                }
                break;
            }
        }
    }
}

const std::string& ModifiedFormatter::dateText(int64_t day) {
    DaySlot& slot = days_[static_cast<uint64_t>(day) & (days_.size() - 1)];
    if (slot.day != day) {
        slot.text = locale_.toString(QDate(1970, 1, 1).addDays(day), QLocale::ShortFormat).toStdString();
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
