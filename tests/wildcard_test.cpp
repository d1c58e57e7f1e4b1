/*
 * Checks wildcard matching through two routes, the one-shot WildcardMatch and a compiled
 * WildcardPattern, which must give the same answer for the same pattern, text and case flag. Fixed
 * tables pin down the syntax and the handling of empty input. A slow recursive matcher then serves
 * as an independent oracle: random patterns and texts go through it first, and both routes are
 * compared with its verdict. The last test covers the literal that a compiled pattern reports as
 * required in any matching text.
 */
#include "search/wildcard.h"

#include <gtest/gtest.h>

#include <random>

namespace tolvik {
namespace {

struct Case {
    const char* pattern;
    const char* text;
    bool caseSensitive;
    bool want;
};

TEST(WildcardMatch, Examples) {
    const Case cases[] = {
        {"*.jpg|*.png", "x.png", false, true},
        {"*.jpg|*.png", "x.gif", false, false},
        {"x|*", "anything", false, true},
        {"x|*", "", false, true},
        {"\\*x", "*x", false, true},
        {"\\*x", "ax", false, false},
        {"a\\b", "a\\b", false, true},
        {"a\\", "a\\", false, true},
        {"a\\|b", "a|b", false, true},
        {"a\\|b", "a", false, false},
        {"a\\\\|b", "b", false, true},
        {"a\\\\|b", "a\\", false, true},
        {"a\\?", "a?", false, true},
        {"a\\?", "ax", false, false},
        {"a?", "a\xC3\xA9", false, false},
        {"a??", "a\xC3\xA9", false, true},
        {"", "", false, true},
        {"", "a", false, false},
        {"***", "", false, true},
        {"*?is???t*", "This is a test", false, true},
        {"*.doc", "A.DOC", false, true},
        {"*.doc", "a.docx", false, false},
        {"*.doc*", "x.doc.bak", false, true},
        {"ProGram.*", "program.txt", true, false},
        {"ProGram.*", "ProGram.txt", true, true},
        {"ProGram.*", "program.txt", false, true},
        {"\xC3\x89*", "\xC3\xA9t\xC3\xA9", false, false},  // only A-Z fold
        {"a*b*c", "aXbYc", false, true},
        {"a*b*c", "aXcYb", false, false},
        {"a*a", "a", false, false},
        {"*ab", "aab", false, true},
        {"a*.*", "alpha.txt", false, true},
        {"a*.*", "beta.txt", false, false},
        {"|", "", false, true},
        {"a|", "", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("pattern '") + c.pattern + "' text '" + c.text + "'");
        EXPECT_EQ(WildcardMatch(c.pattern, c.text, c.caseSensitive), c.want);
        EXPECT_EQ(WildcardPattern(c.pattern, c.caseSensitive).matches(c.text), c.want);
    }
}

TEST(WildcardMatch, LeavesCallerTextsAlone) {
    std::string p = "ABC*", t = "ABCdef";
    EXPECT_TRUE(WildcardMatch(p, t, false));
    EXPECT_EQ(p, "ABC*");
    EXPECT_EQ(t, "ABCdef");
}

// The rule written out plainly, by recursion: the reference for the one-restart-point scan.
bool isSpecialByte(char c) { return c == '*' || c == '?' || c == '\\' || c == '|'; }
// Matches one alternative against the whole text; the caller has already split at unescaped bars.
// Each star tries every split, so the cost grows steeply with the number of stars and inputs must
// stay short.
bool referencePiece(std::string_view p, std::string_view t) {
    if (p.empty()) return t.empty();
    if (p[0] == '*') {
        // The bound is inclusive so that a star can also swallow the entire text, or match nothing
        // when the text is empty.
        for (size_t k = 0; k <= t.size(); ++k)
            if (referencePiece(p.substr(1), t.substr(k))) return true;
        return false;
    }
    if (t.empty()) return false;
    if (p[0] == '?') return referencePiece(p.substr(1), t.substr(1));
    // A backslash escapes only a special byte; before anything else, or at the end of the pattern,
    // it is an ordinary byte compared with itself.
    size_t len = p[0] == '\\' && p.size() > 1 && isSpecialByte(p[1]) ? 2 : 1;
    return p[len - 1] == t[0] && referencePiece(p.substr(len), t.substr(1));
}
bool referenceMatch(std::string p, std::string t, bool caseSensitive) {
    if (!caseSensitive) {
        // The unsigned cast keeps bytes such as 0xC1 from becoming negative table indexes where
        // char is signed.
        for (auto& c : p) c = static_cast<char>(kFoldAscii[static_cast<unsigned char>(c)]);
        for (auto& c : t) c = static_cast<char>(kFoldAscii[static_cast<unsigned char>(c)]);
    }
    size_t start = 0;
    // Running one step past the last byte tests the final alternative, so "a|" yields "a" and then
    // an empty piece that matches empty text.
    for (size_t i = 0; i <= p.size(); ++i) {
        // Skipping the escaped byte keeps "a\|b" whole, while in "a\\|b" the two backslashes pair
        // up and the bar still separates.
        if (i < p.size() && p[i] == '\\' && i + 1 < p.size() && isSpecialByte(p[i + 1])) {
            ++i;
        } else if (i == p.size() || p[i] == '|') {
            if (referencePiece(std::string_view(p).substr(start, i - start), t)) return true;
            start = i + 1;
        }
    }
    return false;
}

// The compiled pattern takes shortcuts (anchored segments); it must agree with the plain scan.
TEST(WildcardPattern, AgreesWithWildcardMatchOnRandomCases) {
    // The fixed seed repeats the same cases on every run, so a failure can be reproduced.
    std::mt19937 rng(12345);
    const std::string patternBytes = "aAb*?\\|.\xC1\xE1";  // bytes beyond ASCII never fold
    const std::string textBytes = "aAbB.*|\\\xC1\xE1";
    for (int i = 0; i < 200000; ++i) {
        std::string p, t;
        for (int k = rng() % 8; k > 0; --k) p += patternBytes[rng() % patternBytes.size()];
        for (int k = rng() % 9; k > 0; --k) t += textBytes[rng() % textBytes.size()];
        bool cs = rng() & 1;
        bool want = referenceMatch(p, t, cs);
        ASSERT_EQ(WildcardMatch(p, t, cs), want) << "pattern '" << p << "' text '" << t << "' cs " << cs;
        ASSERT_EQ(WildcardPattern(p, cs).matches(t), want)
            << "pattern '" << p << "' text '" << t << "' cs " << cs;
    }
}

// Bug: an empty pattern against an empty text handed memcmp a null pointer (seen by the sanitizer).
TEST(WildcardPattern, EmptyTextsWithoutDataPointer) {
    // A default string_view has a null data pointer, whereas "" has a valid one with length zero;
    // both forms must behave alike.
    const struct {
        std::string_view pattern, text;
        bool want;
    } cases[] = {{{}, {}, true},    {"", {}, true},  {{}, "a", false}, {"*", {}, true},
                 {"a*", {}, false}, {"|", {}, true}, {"?", {}, false}};
    for (const auto& c : cases) {
        for (bool cs : {true, false}) {
            EXPECT_EQ(WildcardMatch(c.pattern, c.text, cs), c.want) << "'" << c.pattern << "' cs " << cs;
            EXPECT_EQ(WildcardPattern(c.pattern, cs).matches(c.text), c.want)
                << "'" << c.pattern << "' cs " << cs;
        }
    }
}

TEST(WildcardPattern, RequiredLiteral) {
    EXPECT_EQ(WildcardPattern("*Report*", false).requiredLiteral(), "report");
    EXPECT_EQ(WildcardPattern("*.JPG", true).requiredLiteral(), ".JPG");
    // Of the runs "ab", "cde" and "f", the longest is expected.
    EXPECT_EQ(WildcardPattern("ab?cde*f", false).requiredLiteral(), "cde");
    EXPECT_EQ(WildcardPattern("*.jpg|*.png", false).requiredLiteral(), "");
    EXPECT_EQ(WildcardPattern("***", false).requiredLiteral(), "");
}

}  // namespace
}  // namespace tolvik
