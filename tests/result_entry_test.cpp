#include "search/result_entry.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QTime>
#include <random>

#include "core/format.h"
#include "core/local_time.h"

namespace tolvik {
namespace {

// The integer size text must equal FormatSize's printf-based one everywhere: every value up to
// 300,000 (each KB rounding tie included), both sides of every hundredth's rounding boundary in MB, GB
// and TB, and random 64-bit values.
TEST(SizeText, SameTextAsFormatSize) {
    std::vector<int64_t> values;
    for (int64_t v = -3000; v <= 300000; ++v) values.push_back(v);
    for (int shift : {20, 30, 40})
        for (int64_t whole : {1, 2, 7, 999, 1023, 1024, 5000})
            for (int64_t m = 0; m < 100; ++m) {
                const int64_t unit = int64_t(1) << shift, edge = whole * unit + (2 * m + 1) * unit / 200;
                for (int64_t d = -2; d <= 2; ++d) values.push_back(edge + d);
            }
    std::mt19937_64 rng(11);
    for (int i = 0; i < 100000; ++i) values.push_back(static_cast<int64_t>(rng() >> (rng() % 64)));
    for (int64_t v : {INT64_MAX, INT64_MAX - 1, INT64_MIN, INT64_MIN + 1, int64_t(9007199254740993)})
        values.push_back(v);
    for (const char* sep : {".", ","}) {
        NumberSeparators s;
        s.decimal = sep;
        int failures = 0;
        for (int64_t v : values) {
            std::string mine;
            appendSizeText(mine, v, sep);
            if (mine != FormatSize(v, s) && ++failures < 10)
                ADD_FAILURE() << v << ": '" << mine << "' instead of '" << FormatSize(v, s) << "'";
        }
        EXPECT_EQ(failures, 0) << "separator " << sep;
    }
}

// What the list shows, computed by Qt for every moment: the reference of the arithmetic path.
std::string qtModified(const QLocale& loc, int64_t t) {
    const int64_t day = t >= 0 ? t / 86400 : -((-t + 86399) / 86400);
    const int64_t secs = t - day * 86400;
    QString text = loc.toString(QDate(1970, 1, 1).addDays(day), QLocale::ShortFormat);
    if (secs == 0) return text.toStdString();
    const QString format = timeFormatWithoutZone(loc);
    const QTime time(static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60),
                     static_cast<int>(secs % 60));
    return (text + QLatin1Char(' ') + loc.toString(time, format)).toStdString();
}

// Every hour and minute of a day and a spread of dates, in locales with 24- and 12-hour clocks, literal
// text in the time, other digits and right-to-left scripts: the same text as Qt's, and the locales
// that the command line meets most write the time by arithmetic.
// From the last "."; none when a "\" follows it, when it starts the name or follows a "\".
TEST(FileExtension, FromTheLastDotUnlessABackslashStandsAfterOrRightBeforeIt) {
    struct Case {
        const char* name;
        const char* extension;
    } cases[] = {
        {"a.txt", ".txt"}, {"a.b.c", ".c"},  {"a..b", ".b"},   {"a.", "."},        {"tab\tname.TXT", ".TXT"},
        {"", ""},          {"a", ""},        {".profile", ""}, {"x\\y.z\\w", ""},  {"x\\.y", ""},
        {"a.\\", ""},      {"a\\b.c", ".c"}, {"\\", ""},       {"a.b\\c.d", ".d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fileExtension(c.name), c.extension);
    }
}

TEST(ModifiedFormatter, SameTextAsQtInManyLocales) {
    struct Case {
        const char* locale;
        bool fast;      // expected to take the arithmetic path
        bool fastDate;  // the same for the date (numbers, month names)
    } cases[] = {{"C", true, true},       {"en_US", true, true},   {"de_DE", true, true},
                 {"ja_JP", true, true},   {"en_GB", true, true},   {"fr_FR", true, true},
                 {"ko_KR", false, false}, {"zh_CN", false, false}, {"ar_EG", false, false},
                 {"fa_IR", false, false}, {"hi_IN", false, false}, {"es_ES", false, false},
                 {"el_GR", false, false}, {"sq_AL", false, false}, {"ru_RU", false, false}};
    std::vector<int64_t> moments;
    const int64_t day = 1680000000 - 1680000000 % 86400;
    for (int64_t h = 0; h < 24; ++h)
        for (int64_t m = 0; m < 60; ++m)
            for (int64_t s : {0, 1, 9, 10, 59}) moments.push_back(day + h * 3600 + m * 60 + s);
    std::mt19937_64 rng(3);
    for (int i = 0; i < 3000; ++i)
        moments.push_back(static_cast<int64_t>(rng() % 8000000000ULL) - 2000000000);
    // Around midnight and the epoch; years before 1000 and after 9999, which the locale writes.
    for (int64_t t : {int64_t(0), int64_t(-1), int64_t(-86400), int64_t(86399), int64_t(43200),
                      int64_t(-30610224000), int64_t(-30610224001), int64_t(-40000000000),
                      int64_t(253402300799), int64_t(253402300800), int64_t(300000000000)})
        moments.push_back(t);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        const QLocale loc(QString::fromLatin1(c.locale));
        ModifiedFormatter f(loc);
        if (c.fast) {
            EXPECT_TRUE(f.fastTime());
        }
        if (c.fastDate) {
            EXPECT_TRUE(f.fastDate());
        }
        int failures = 0;
        for (int64_t t : moments) {
            const std::string want = qtModified(loc, t);
            if (f.format(t) != want && ++failures < 5)
                ADD_FAILURE() << t << ": '" << f.format(t) << "' instead of '" << want << "'";
        }
        EXPECT_EQ(failures, 0);
    }
}

}  // namespace
}  // namespace tolvik
