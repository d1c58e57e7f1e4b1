#include "search/content_filter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "search/text_encoding.h"
#include "support/test_support.h"

namespace tolvik {
namespace {

using test::TempDir;
using test::writeFile;

TEST(ContentQuery, Compiles) {
    EXPECT_EQ(compileContentQuery("Country // Database").words,
              (std::vector<std::string>{"Country", "[/~/]", "Database", "[/~/]"}));
    EXPECT_EQ(compileContentQuery("  a  <b>  //  // *c ").words,
              (std::vector<std::string>{"a", "<b>", "[/~/]", "*c", "[/~/]"}));
    EXPECT_TRUE(compileContentQuery("   ").words.empty());
}

TEST(ContentFilter, Examples) {
    TempDir dir;
    struct Case {
        const char* content;  // file bytes
        const char* query;
        bool caseSensitive;
        bool whole;
        bool want;
    } cases[] = {
        {"all about the DATABASE here", "Country // Database", false, false, true},
        {"all about the DATABASE here", "Country Database", false, false, false},
        {"database of every country", "Country Database", false, false, true},
        {"a Database b", "Database", false, true, true},
        {"Database", "Database", false, true, false},
        {"(Database)", "Database", false, true, false},
        {"x\tDatabase\ny", "Database", false, true, false},
        {"only database here", "Database", true, false, true},  // found by the lowered second try
        {"only DATABASE here", "Database", true, false, false},
        {"only DATABASE here", "Database", false, false, true},
        {"send an email", "e-mail", false, false, true},
        {"send an email", "e-mail", true, false, true},
        {"send an e-mail", "e-mail", false, false, true},
        {"M\xE1laga in ISO-8859-1", "M\xC3\xA1laga", false, false, true},
        {"M\xE1LAGA in ISO-8859-1", "m\xC3\xA1laga", false, false, true},
        {"Malaga without accent", "M\xC3\xA1laga", false, false, false},
        {"M\xC3\xA1laga in UTF-8", "M\xC3\xA1laga", true, false, true},
        {"\xFF\xFE"
         "D\0a\0t\0a\0B\0a\0s\0e\0",
         "database", false, false, true},
        {"", "x", false, false, false},
        {"nothing", "", false, false, false},
        {"a - b", "-", false, false, true},
        {"a b", "-", false, false, false},
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("query '") + c.query + "' on '" + c.content + "'");
        std::string path = dir / ("f" + std::to_string(i++));
        std::string bytes(c.content, std::string_view(c.content).size());
        if (std::string_view(c.content).substr(0, 2) == "\xFF\xFE") bytes.assign(c.content, 18);
        writeFile(path, bytes);
        ContentFilter f(compileContentQuery(c.query), c.caseSensitive, c.whole);
        EXPECT_EQ(f.test(path), c.want);
    }
}

TEST(ContentFilter, FindsWordsAcrossPieces) {
    TempDir dir;
    // The first piece holds at least the 1024 bytes the encoding is guessed from; later pieces
    // follow at the given size.
    std::string text(2024, 'x');
    text.replace(1038, 8, "Database");  // crosses the piece boundaries at 1040 (16) and 1041 (17)
    text.replace(1524, 7, "country");
    writeFile(dir / "f", text);
    for (size_t piece : {16, 17, 31, 4096}) {
        SCOPED_TRACE(piece);
        ContentFilter both(compileContentQuery("database country"), false, false, piece);
        EXPECT_TRUE(both.test(dir / "f"));
        ContentFilter missing(compileContentQuery("database nation"), false, false, piece);
        EXPECT_FALSE(missing.test(dir / "f"));
    }
}

// In a UTF-16 file the second try drops the word's hyphens as characters, before the conversion:
// dropping the byte "-" from the converted word would leave half a character behind.
TEST(ContentFilter, HyphensInUtf16Files) {
    TempDir dir;
    const std::string le(
        "\xFF\xFE"
        "s\0e\0n\0d\0 \0E\0m\0a\0i\0l\0",
        22);
    const std::string be(
        "\xFE\xFF"
        "\0s\0e\0n\0d\0 \0E\0m\0a\0i\0l",
        22);
    for (const auto& bytes : {le, be}) {
        writeFile(dir / "f", bytes);
        for (bool caseSensitive : {false, true}) {
            SCOPED_TRACE(caseSensitive);
            ContentFilter f(compileContentQuery("e-mail"), caseSensitive, false);
            EXPECT_EQ(f.test(dir / "f"), !caseSensitive);  // the file has "Email": a lowered try misses it
            ContentFilter g(compileContentQuery("E-mail"), caseSensitive, false);
            EXPECT_EQ(g.test(dir / "f"), !caseSensitive);
        }
    }
}

// The encoding is guessed from the first 1024 bytes whatever the size of the pieces read.
TEST(ContentFilter, GuessesTheEncodingFromTheFirstKilobyte) {
    TempDir dir;
    std::string text = std::string(600, 'x') + " M\xE1laga ";  // ISO-8859-1 after 600 plain bytes
    writeFile(dir / "f", text);
    for (size_t piece : {16, 1024, 4096}) {
        SCOPED_TRACE(piece);
        ContentFilter f(compileContentQuery("M\xC3\xA1laga"), false, false, piece);
        EXPECT_TRUE(f.test(dir / "f"));
    }
}

TEST(ContentFilter, FailsForWhatIsNotARegularFile) {
    TempDir dir;
    test::makeDirs(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    ContentFilter f(compileContentQuery("x"), false, false);
    EXPECT_FALSE(f.test(dir / "missing"));
    EXPECT_FALSE(f.test(dir / "folder"));
    EXPECT_FALSE(f.test(dir / "pipe"));  // must not block
    writeFile(dir / "locked", "x");
    ::chmod((dir / "locked").c_str(), 0);
    if (::geteuid() != 0) {
        EXPECT_FALSE(f.test(dir / "locked"));
    }
}

TEST(TextEncoding, Guess) {
    struct Case {
        std::string bytes;
        bool head;
        const char* want;
    } cases[] = {
        {"plain", false, "UTF-8"},
        {"\xEF\xBB\xBFx", false, "UTF-8"},
        {"\xFF\xFEx\0", false, "UTF-16LE"},
        {"\xFE\xFF\0x", false, "UTF-16BE"},
        {"M\xC3\xA1laga", false, "UTF-8"},
        {"M\xE1laga", false, "ISO-8859-1"},
        {"ab\xC3", false, "ISO-8859-1"},
        {"ab\xC3", true, "UTF-8"},              // a character cut at the end of the head
        {"\xED\xA0\x80", false, "ISO-8859-1"},  // surrogate
        {"\xC0\xAF", false, "ISO-8859-1"},      // overlong
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(guessEncoding(c.bytes, c.head), c.want);
    }
    std::string out;
    ASSERT_TRUE(convertEncoding("M\xC3\xA1laga", "UTF-8", "ISO-8859-1", out));
    EXPECT_EQ(out, "M\xE1laga");
    EXPECT_FALSE(convertEncoding("\xD0\x91", "UTF-8", "ISO-8859-1", out));
}

// Bug: a conversion between equal encodings copied bytes that were not in that encoding and succeeded.
TEST(TextEncoding, ConversionToTheSameEncodingChecksTheText) {
    const struct {
        std::string bytes;
        const char* encoding;
        bool ok;
    } cases[] = {
        {"M\xC3\xA1laga", "UTF-8", true},
        {std::string("\xEF\xBB\xBF\0m\xE3\0", 7), "UTF-8",
         false},  // a byte-order mark before bytes that are not UTF-8
        {"\xC0\xAF", "UTF-8", false},
        {"M\xE1laga", "ISO-8859-1", true},
        {std::string("a\0b\0", 4), "UTF-16LE", true},
        {std::string("\x00\xD8", 2), "UTF-16LE", false},  // a lone surrogate
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::string out = "stale";
        EXPECT_EQ(convertEncoding(c.bytes, c.encoding, c.encoding, out), c.ok);
        EXPECT_EQ(out, c.ok ? c.bytes : std::string());
    }
}

}  // namespace
}  // namespace tolvik
