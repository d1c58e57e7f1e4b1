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

// The compiled pattern takes shortcuts (anchored segments); it must agree with the plain scan.
TEST(WildcardPattern, AgreesWithWildcardMatchOnRandomCases) {
    std::mt19937 rng(12345);
    const std::string patternBytes = "aAb*?\\|.";
    const std::string textBytes = "aAbB.*|\\";
    for (int i = 0; i < 200000; ++i) {
        std::string p, t;
        for (int k = rng() % 8; k > 0; --k) p += patternBytes[rng() % patternBytes.size()];
        for (int k = rng() % 9; k > 0; --k) t += textBytes[rng() % textBytes.size()];
        bool cs = rng() & 1;
        bool want = WildcardMatch(p, t, cs);
        ASSERT_EQ(WildcardPattern(p, cs).matches(t), want) << "pattern '" << p << "' text '" << t << "' cs " << cs;
    }
}

TEST(WildcardPattern, RequiredLiteral) {
    EXPECT_EQ(WildcardPattern("*Report*", false).requiredLiteral(), "report");
    EXPECT_EQ(WildcardPattern("*.JPG", true).requiredLiteral(), ".JPG");
    EXPECT_EQ(WildcardPattern("ab?cde*f", false).requiredLiteral(), "cde");
    EXPECT_EQ(WildcardPattern("*.jpg|*.png", false).requiredLiteral(), "");
    EXPECT_EQ(WildcardPattern("***", false).requiredLiteral(), "");
}

}  // namespace
}  // namespace tolvik
