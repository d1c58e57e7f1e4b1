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

ModifiedFormatter::ModifiedFormatter() : locale_(QLocale::system()) {
    timeFormat_ = locale_.timeFormat(QLocale::LongFormat);
    timeFormat_.remove(QLatin1Char('t'));  // the stored moment has no zone
    timeFormat_ = timeFormat_.trimmed();
    plainTime_ = timeFormat_ == QLatin1String("HH:mm:ss");
}

std::string ModifiedFormatter::format(int64_t localSeconds) {
    const int64_t day = dayNumber(localSeconds);  // no overflow, even for the smallest 64-bit time
    const int64_t secs = secondOfDay(localSeconds);
    if (day != lastDay_) {
        QDate date = QDate(1970, 1, 1).addDays(day);
        lastDate_ = locale_.toString(date, QLocale::ShortFormat).toStdString();
        lastDay_ = day;
    }
    if (secs == 0) return lastDate_;
    std::string out = lastDate_;
    out += ' ';
    int h = static_cast<int>(secs / 3600), m = static_cast<int>(secs / 60 % 60),
        s = static_cast<int>(secs % 60);
    if (plainTime_) {
        char buf[9] = {char('0' + h / 10), char('0' + h % 10), ':',
                       char('0' + m / 10), char('0' + m % 10), ':',
                       char('0' + s / 10), char('0' + s % 10), 0};
        out += buf;
    } else {
        out += locale_.toString(QTime(h, m, s), timeFormat_).toStdString();
    }
    return out;
}

}  // namespace tolvik
