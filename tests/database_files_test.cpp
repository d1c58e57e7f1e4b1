/*
 * Round-trips the text lines of a database file through their writers, the line splitter and the
 * buffered line reader, and checks that line breaks inside a name or path cannot split a record.
 */
#include "index/database_files.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tolvik {
namespace {

TEST(ItemLine, WriterAndReaderAgree) {
    test::TempDir dir;
    LineFileWriter w;
    ASSERT_TRUE(w.open(dir / "x.dbt").ok);
    // CR and LF are dropped from the name, not replaced by anything, so the stored name becomes
    // "name.txt" and the record stays on one line.
    writeItemLine(w, 12, "na\nme\r.txt", 'a', 1234567890123LL, 1700000000);
    writeItemLine(w, 0, "", 'F', 0, -5);
    writePathLine(w, 3, "/a\nb/");
    ASSERT_TRUE(w.commit().ok);
    auto lines = test::readLines(dir / "x.dbt");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "12[///]name.txt[///]a[///]1234567890123[///]1700000000");
    EXPECT_EQ(lines[2], "3[///]/ab/");

    ItemLine it;
    ASSERT_TRUE(splitItemLine(lines[0], it));
    EXPECT_EQ(it.folder, "12");
    EXPECT_EQ(it.name, "name.txt");
    EXPECT_EQ(it.kind, 'a');
    EXPECT_EQ(it.size, "1234567890123");
    EXPECT_EQ(it.time, "1700000000");
    ASSERT_TRUE(splitItemLine(lines[1], it));
    EXPECT_EQ(it.name, "");
    EXPECT_EQ(it.kind, 'F');
    EXPECT_EQ(it.time, "-5");
}

TEST(ItemLine, DamagedLinesAreRefused) {
    ItemLine it;
    // A whole line has five fields and so four separators. The last entry here has three: its size
    // is readable, but the time is missing.
    for (const char* bad :
         {"", "12", "1[///]name", "1[///]n[///]", "1[///]n[///]a[///]", "1[///]n[///]a[///]12"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(splitItemLine(bad, it));
    }
}

TEST(LineReader, LongLinesLastLineAndCrKept) {
    test::TempDir dir;
    std::string longLine(5000, 'x');
    // Lines end at LF alone; the empty line counts, and "last" is returned without one.
    test::writeFile(dir / "f", "a\r\n" + longLine + "\n\nlast");
    LineReader r(64);  // smaller than a line: the buffer grows
    ASSERT_TRUE(r.open(dir / "f").ok);
    std::vector<std::string> got;
    std::string_view line;
    while (r.next(line)) got.emplace_back(line);
    EXPECT_EQ(got, (std::vector<std::string>{"a\r", longLine, "", "last"}));
    EXPECT_TRUE(r.error().ok);
}

}  // namespace
}  // namespace tolvik
