#include "search/loaded_database.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>

#include "core/text.h"
#include "support/test_support.h"

namespace tolvik {
namespace {

using test::TempDir;
using test::writeFile;

// Every entry as the loaded form holds it: name, folder number, kind, size, time, key text, record.
std::vector<std::string> entriesOf(const LoadedDatabase& db) {
    std::vector<std::string> out;
    for (const auto& b : db.blocks()) {
        for (size_t i = 0; i < b.count(); ++i) {
            const uint16_t key = b.key[i];
            const std::string keyText = key == LoadedDatabase::kFolderKey ? "<folder>" : b.keys.at(key);
            out.push_back(std::string(b.name(i)) + "|" + std::to_string(b.folder[i]) + "|" +
                          b.recordOf(i)[0] + "|" + std::to_string(b.sizeOf(i)) + "|" +
                          std::to_string(b.timeOf(i)) + "|" + keyText);
        }
    }
    return out;
}

// A file split between several readers gives the entries one reader gives, in the same order: the
// parts meet at line starts whatever lies there (long lines, damaged lines, a last line without LF).
TEST(LoadedDatabase, ReadersSplittingTheFileGiveTheSameEntries) {
    TempDir dir;
    std::string prt, dbt = std::string(kDatabaseHeader) + "\n";
    for (int f = 0; f < 50; ++f) prt += std::to_string(f) + "[///]/folder " + std::to_string(f) + "/\n";
    int64_t expected = 0;
    for (int i = 0; i < 200000; ++i) {
        const std::string name = "entry " + std::to_string(i) +
                                 (i % 7 == 0   ? ".jpg"
                                  : i % 5 == 0 ? ""
                                               : ".TxT");
        if (i % 9973 == 0) {
            dbt += std::string(80000, 'L') + "\n";  // too long: skipped
        } else if (i % 7919 == 0) {
            dbt += "7[///]damaged\n";
        } else {
            const int64_t size = i % 1000 == 0 ? int64_t(1) << 40 : i;
            const int64_t time = i % 999 == 0 ? -(int64_t(1) << 40) : 1600000000 + i;
            dbt += std::to_string(i % 50) + "[///]" + name + "[///]" + (i % 11 == 0 ? 'f' : 'a') + "[///]" +
                   std::to_string(size) + "[///]" + std::to_string(time) + (i % 3 == 0 ? "\r\n" : "\n");
            ++expected;
        }
    }
    dbt += "3[///]last line[///]a[///]01[///]2";  // no LF; a raw size that is not plain
    ++expected;
    ASSERT_GT(dbt.size(), size_t(8) << 20);  // large enough to be split
    writeFile(dir / "big.prt", prt);
    writeFile(dir / "big.dbt", dbt);

    std::shared_ptr<const LoadedDatabase> one, three;
    ASSERT_TRUE(LoadedDatabase::load(dir.path(), "big", one, {}, {1}));
    ASSERT_TRUE(LoadedDatabase::load(dir.path(), "big", three, {}, {3}));
    EXPECT_EQ(static_cast<int64_t>(one->entries()), expected);
    EXPECT_GE(three->blocks().size(), 3u);
    const auto a = entriesOf(*one), b = entriesOf(*three);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.back(), "last line|3|a|1|2|.~~~");
    EXPECT_EQ(one->skippedLines(), three->skippedLines());
    // The record keeps the raw text that is not plain, and the name still reads right.
    const auto& last = three->blocks().back();
    EXPECT_EQ(last.name(last.count() - 1), "last line");
    EXPECT_TRUE(ResultTable::recordHasRawTexts(last.recordOf(last.count() - 1)));
    // The compact form: the names plus at most 32 bytes per entry, path table aside.
    EXPECT_LE(three->entryBytes(), three->nameBytes() + 32 * three->entries());
}

// Small files cut as large ones are (the threshold and the piece size lowered): the pieces two threads
// read, joined, give what one thread gives, wherever the cuts fall. Each half also holds a line whose
// folder the path file lacks, so the piece read before the path table was is read again.
TEST(LoadedDatabase, PiecesOfTwoThreadsJoinToTheOneThreadEntries) {
    const std::string header = std::string(kDatabaseHeader) + "\n";
    auto entry = [](int folder, const std::string& name) {
        return std::to_string(folder) + "[///]" + name + "[///]a[///]12[///]1600000000\n";
    };
    std::string lines;  // 40 usual lines with a line of unknown folder among them
    for (int i = 0; i < 40; ++i)
        lines += i % 13 == 5 ? entry(9, "no folder") : entry(i % 3, "n" + std::to_string(i) + ".txt");
    const std::string damaged = "1[///]damaged[///]a\n3[///]bad size[///]a[///]x1[///]2\n";
    struct Case {
        const char* what;
        std::string body;    // after the header
        int64_t pieceBytes;  // 0: half the file and one byte, so that there are two pieces cut mid-file
    } cases[] = {
        {"a long line across the middle", lines + entry(1, std::string(3000, 'm') + ".jpg") + lines, 0},
        {"a CR LF line across the middle", lines + "2[///]crlf.png[///]a[///]1[///]2\r\n" + lines, 0},
        {"damaged lines at the middle", lines + damaged + damaged + damaged + lines, 0},
        {"a second half that is one long last line (empty second piece)",
         lines + "0[///]" + std::string(20000, 'z') + "[///]a[///]7[///]8\n", 0},
        {"the same without a last LF", lines + "0[///]" + std::string(20000, 'z') + "[///]a[///]7[///]8", 0},
        {"a first half that is the header and one long line", entry(2, std::string(20000, 'y')) + lines, 0},
        {"pieces of a line or less, many of them empty", lines + damaged + lines, 40},
        {"nothing but the header", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeFile(dir / "s.prt", "0[///]/a/\n1[///]/b/\n2[///]/c/\n3[///]/d/\n");
        const std::string dbt = header + c.body;
        writeFile(dir / "s.dbt", dbt);
        const int64_t piece = c.pieceBytes ? c.pieceBytes : int64_t(dbt.size()) / 2 + 1;
        std::shared_ptr<const LoadedDatabase> one, two;
        ASSERT_TRUE(LoadedDatabase::load(dir.path(), "s", one, {}, {1}));
        ASSERT_TRUE(LoadedDatabase::load(dir.path(), "s", two, {}, {2, 0, piece}));
        EXPECT_EQ(entriesOf(*two), entriesOf(*one));
        EXPECT_EQ(two->entries(), one->entries());
        EXPECT_EQ(two->skippedLines(), one->skippedLines());
        EXPECT_EQ(two->nameBytes(), one->nameBytes());
        EXPECT_TRUE(two->current());
    }
}

// The numbers and names of the usual line are read a word at a time; every length of number and every
// near-separator in a name reads as the rule reads it: the same value, the raw text kept when it is not
// the plain form, the line skipped when the rule rejects it.
TEST(LoadedDatabase, NumbersAndNamesOfEveryLengthReadAsTheRuleReadsThem) {
    struct Case {
        std::string size;
        std::string expected;   // "size|time|raw kept", or "skipped"
        std::string time = "";  // the time written; the size's text when empty
    } cases[] = {
        {"0", "0|0|0"},
        {"7", "7|7|0"},
        {"1234567", "1234567|1234567|0"},
        {"12345678", "12345678|12345678|0"},
        {"123456789", "123456789|123456789|0"},
        {"1234567890123456", "1234567890123456|1234567890123456|0"},
        {"12345678901234567", "12345678901234567|12345678901234567|0"},
        {"123456789012345678", "123456789012345678|123456789012345678|0"},
        {"9223372036854775807", "9223372036854775807|9223372036854775807|0"},
        {"9223372036854775808", "skipped"},
        {"00000012", "12|12|1"},
        {"000000000000000012", "12|12|1"},
        {"-5", "skipped"},  // a negative size is a damaged line
        {"-0", "skipped"},
        {"5", "5|-5|0", "-5"},  // a time before 1970 is not
        {"5", "5|0|1", "-0"},
        {"12345678x", "skipped"},
        {"", "skipped"},
    };
    const std::string names[] = {"plain", "a[b", "a[//]b", "a[///b", "[[[[[[[[[[x", "twelve bytes"};
    TempDir dir;
    writeFile(dir / "n.prt", "0[///]/a/\n1[///]/b/\n");
    std::string dbt = std::string(kDatabaseHeader) + "\n";
    for (size_t k = 0; k < std::size(cases); ++k)
        for (const std::string& name : names)
            dbt += "1[///]" + name + std::to_string(k) + "[///]a[///]" + cases[k].size + "[///]" +
                   (cases[k].time.empty() ? cases[k].size : cases[k].time) + "\n";
    dbt += "01[///]leading zero folder[///]a[///]1[///]1\n2[///]no such folder[///]a[///]1[///]1\n";
    writeFile(dir / "n.dbt", dbt);
    std::shared_ptr<const LoadedDatabase> db;
    ASSERT_TRUE(LoadedDatabase::load(dir.path(), "n", db, {}, {1}));
    std::map<std::string, std::string> got;  // name -> what was loaded
    for (const auto& b : db->blocks())
        for (size_t i = 0; i < b.count(); ++i)
            got[std::string(b.name(i))] = std::to_string(b.sizeOf(i)) + "|" + std::to_string(b.timeOf(i)) +
                                          "|" + (ResultTable::recordHasRawTexts(b.recordOf(i)) ? "1" : "0");
    size_t kept = 0;
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].size + " " + cases[k].time);
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            const auto it = got.find(name + std::to_string(k));
            if (cases[k].expected == "skipped") {
                EXPECT_EQ(it, got.end());
                continue;
            }
            ++kept;
            ASSERT_NE(it, got.end());
            EXPECT_EQ(it->second, cases[k].expected);
        }
    }
    // A folder number with a leading zero reads as the number; one the path file lacks is skipped.
    EXPECT_EQ(got.count("leading zero folder"), 1u);
    EXPECT_EQ(got.count("no such folder"), 0u);
    EXPECT_EQ(db->entries(), kept + 1);
    EXPECT_EQ(db->skippedLines(), static_cast<int64_t>(std::size(cases) * std::size(names) - kept + 1));
}

TEST(LoadedDatabase, MissingOrUnusableFilesFailAndAStopLoadsNothing) {
    TempDir dir;
    writeFile(dir / "only.prt", "0[///]/a/\n");
    std::shared_ptr<const LoadedDatabase> db;
    EXPECT_FALSE(LoadedDatabase::load(dir.path(), "only", db));  // no item file
    EXPECT_FALSE(LoadedDatabase::load(dir.path(), "none", db));
    EXPECT_FALSE(LoadedDatabase::load(dir.path(), "../only", db));
    EXPECT_FALSE(db);
    writeFile(dir / "only.dbt", std::string(kDatabaseHeader) + "\n0[///]x[///]a[///]1[///]1\n");
    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(LoadedDatabase::load(dir.path(), "only", db, stop.get_token()));
    EXPECT_FALSE(db);
    ASSERT_TRUE(LoadedDatabase::load(dir.path(), "only", db));
    EXPECT_EQ(db->entries(), 1u);
    EXPECT_TRUE(db->current());
    writeFile(dir / "only.dbt", std::string(kDatabaseHeader) + "\n0[///]x[///]a[///]1[///]12\n");
    EXPECT_FALSE(db->current());

    // The same when two threads share the item file and the second reads the path file.
    const LoadSplit split{2, 0, 8};
    std::shared_ptr<const LoadedDatabase> two;
    writeFile(dir / "nopaths.dbt", std::string(kDatabaseHeader) + "\n0[///]x[///]a[///]1[///]1\n");
    EXPECT_FALSE(LoadedDatabase::load(dir.path(), "nopaths", two, {}, split));
    EXPECT_FALSE(LoadedDatabase::load(dir.path(), "only", two, stop.get_token(), split));
    EXPECT_FALSE(two);
    ASSERT_TRUE(LoadedDatabase::load(dir.path(), "only", two, {}, split));
    EXPECT_EQ(two->entries(), 1u);
    EXPECT_TRUE(two->current());
}

}  // namespace
}  // namespace tolvik
