/*
 * Checks how a query's text is compiled and how the result decides on names and folders. "//"
 * separates alternatives, words in angle brackets apply to the folder, and the rest become name
 * terms shaped by the search mode. acceptName picks the first alternative whose terms all match,
 * and its number is then passed to pathWordsMatch, so the order of these calls matters. The last
 * tests cover the required literal, a shortcut that must never disagree with the full matcher.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/query.h"

namespace tolvik {
namespace {

// Used only in failure traces. The switch has no default, so a compiler that warns about unhandled
// enum values can point out a mode added later.
const char* modeName(SearchMode m) {
    switch (m) {
        case SearchMode::Full:
            return "Full";
        case SearchMode::Classic:
            return "Classic";
        case SearchMode::Fuzzy:
            return "Fuzzy";
        case SearchMode::Sensitive:
            return "Sensitive";
    }
    return "?";
}

// Each alternative ends with the marker "[/~/]" in both lists, even when it has no path words, so
// the two lists stay in step. Full wraps each word in "*", Classic and Sensitive keep words as
// typed, and Fuzzy keeps the whole alternative as one term. An alternative without name words gets
// "*", which Full turns into "***".
TEST(SearchQuery, CompilesTermsAndPathWords) {
    struct Case {
        const char* query;
        SearchMode mode;
        std::vector<std::string> terms;
        // Path words are trimmed, and repeats that differ only in case are dropped: "x <a> y <A>
        // z" keeps just "a". Brackets that don't form a pair in order, as in "> x <", remain name
        // terms.
        std::vector<std::string> paths;
        // True for "x <>" as well, although its only path word is empty. The list alone is never
        // empty, because it holds the end markers.
        bool hasPathWords;
    } cases[] = {
        {"peter doc // mike jpg",
         SearchMode::Full,
         {"*peter*", "*doc*", "[/~/]", "*mike*", "*jpg*", "[/~/]"},
         {"[/~/]", "[/~/]"},
         false},
        {"peter   doc", SearchMode::Classic, {"peter", "doc", "[/~/]"}, {"[/~/]"}, false},
        {"a b // c d", SearchMode::Fuzzy, {"a b", "[/~/]", "c d", "[/~/]"}, {"[/~/]", "[/~/]"}, false},
        {"<Music>", SearchMode::Full, {"***", "[/~/]"}, {"Music", "[/~/]"}, true},
        {"*.jpg <Canon> <Nikon>", SearchMode::Classic, {"*.jpg", "[/~/]"}, {"Canon", "Nikon", "[/~/]"}, true},
        {"*.txt <Work> // *.txt",
         SearchMode::Sensitive,
         {"*.txt", "[/~/]", "*.txt", "[/~/]"},
         {"Work", "[/~/]", "[/~/]"},
         true},
        {"// *.txt", SearchMode::Classic, {"*", "[/~/]", "*.txt", "[/~/]"}, {"[/~/]", "[/~/]"}, false},
        {"a //  // b",
         SearchMode::Classic,
         {"a", "[/~/]", "*", "[/~/]", "b", "[/~/]"},
         {"[/~/]", "[/~/]", "[/~/]"},
         false},
        {"x <a> y <A> z", SearchMode::Classic, {"x", "y", "z", "[/~/]"}, {"a", "[/~/]"}, true},
        {"> x <", SearchMode::Classic, {">", "x", "<", "[/~/]"}, {"[/~/]"}, false},
        {"x < y >", SearchMode::Classic, {"x", "[/~/]"}, {"y", "[/~/]"}, true},
        {"x <>", SearchMode::Full, {"*x*", "[/~/]"}, {"", "[/~/]"}, true},
        {"a\tb c", SearchMode::Classic, {"a\tb", "c", "[/~/]"}, {"[/~/]"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.query) + " in " + modeName(c.mode));
        SearchQuery q = compileQuery(c.query, c.mode);
        EXPECT_EQ(q.nameTerms, c.terms);
        EXPECT_EQ(q.pathWords, c.paths);
        EXPECT_EQ(q.hasPathWords, c.hasPathWords);
    }
}

TEST(SearchQuery, AcceptsNamesPerMode) {
    using M = SearchMode;
    struct Case {
        const char* query;
        M mode;
        const char* name;
        // Alternatives count from 1 and the lowest that accepts wins. "// *.txt" gives 1 for
        // "no-dot" outside Fuzzy, because its empty first alternative accepts any name.
        int want;  // accepting alternative, 0 for none
    } cases[] = {
        {"doc", M::Full, "Document.txt", 1},
        {"doc", M::Full, "mydoc", 1},
        {"doc", M::Full, "DOC", 1},
        {"doc", M::Classic, "Document.txt", 0},
        {"doc", M::Classic, "DoC", 1},
        {"peter doc", M::Full, "doc of Peter", 1},
        {"peter doc", M::Full, "peter.txt", 0},
        {"peter doc", M::Classic, "peter doc", 0},
        {"peter doc", M::Sensitive, "peter", 0},
        {"a* *b", M::Classic, "axb", 1},
        {"a* *b", M::Sensitive, "axb", 1},
        {"a* *b", M::Sensitive, "Axb", 0},
        {"peter doc", M::Sensitive, "peter doc", 0},
        {"peter doc // mike jpg", M::Full, "mike.jpg", 2},
        {"peter doc // mike jpg", M::Full, "peter.doc", 1},
        {"peter doc // mike jpg", M::Full, "mike.doc", 0},
        {"*.*", M::Full, "folder", 0},
        {"*.*", M::Classic, "folder", 0},
        {"*.*", M::Sensitive, "folder", 0},
        {"*.*", M::Classic, "a.b", 1},
        {"*.doc", M::Classic, "A.DOC", 1},
        {"*.doc", M::Classic, "a.docx", 0},
        {"*.doc", M::Full, "a.docx", 1},
        {"*.doc", M::Full, "x.doc.bak", 1},
        {"a*.*", M::Classic, "abc.txt", 1},
        {"a*.*", M::Classic, "bac.txt", 0},
        {"a*.*", M::Full, "bac.txt", 1},
        {"a*.*", M::Full, "b.ca", 0},
        {"*?is???t*", M::Classic, "This is a test", 1},
        {"ProGram.*", M::Sensitive, "ProGram.txt", 1},
        {"ProGram.*", M::Sensitive, "program.txt", 0},
        {"ProGram.*", M::Classic, "program.txt", 1},
        {"rpgoram fioels", M::Fuzzy, "Program Files", 1},
        {"report", M::Fuzzy, "report.pdf", 1},
        {"xyz // report", M::Fuzzy, "report.pdf", 2},
        {"<Music>", M::Full, "anything at all", 1},
        {"// *.txt", M::Classic, "no-dot", 1},
        {"// *.txt", M::Sensitive, "no-dot", 1},
        {"// *.txt", M::Full, "no-dot", 1},
        {"// *.txt", M::Fuzzy, "no-dot", 0},
        {"a b // c d", M::Fuzzy, "A-B", 1},
        {"a b // c d", M::Fuzzy, "c.d", 2},
        {"*?is???t*", M::Full, "This is a test", 1},
        {"*?is???t*", M::Sensitive, "this is a TEST", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.query) + " in " + modeName(c.mode) + " on '" + c.name + "'");
        EXPECT_EQ(compileQuery(c.query, c.mode).acceptName(c.name), c.want);
    }
}

// All path words of the accepting alternative must occur in the folder, in any case:
// "/photos/canon/" fails for "<Canon> <Nikon>". An alternative without path words accepts any
// folder, and an empty path word accepts none.
TEST(SearchQuery, PathWords) {
    struct Case {
        const char* query;
        const char* name;
        const char* folder;
        bool found;  // accepted by the first accepting alternative and its path words
    } cases[] = {
        {"*.* <system32>", "a.dll", "/win/SYSTEM32/drivers/", true},
        {"*.* <system32>", "a.dll", "/win/other/", false},
        {"*.jpg <Canon> <Nikon>", "a.jpg", "/photos/canon/nikon/", true},
        {"*.jpg <Canon> <Nikon>", "a.jpg", "/photos/canon/", false},
        // The first accepting alternative decides; the second is never tried.
        {"*.txt <Work> // *.txt", "a.txt", "/home/play/", false},
        {"*.txt <Work> // *.txt", "a.txt", "/home/work/", true},
        {"*.txt <Work> // *.md", "a.md", "/home/play/", true},
        {"x <>", "x", "/anything/", false},
        {"x < >", "x", "/any thing/", false},
        // Upper-casing beyond ASCII.
        {"* <\xC3\xA1rbol>", "x", "/datos/\xC3\x81RBOL/", true},
        {"* <\xC3\x81RBOL>", "x", "/datos/\xC3\xA1rbol/", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.query) + " on " + c.folder + c.name);
        SearchQuery q = compileQuery(c.query, SearchMode::Classic);
        int alt = q.acceptName(c.name);
        // pathWordsMatch needs the number of a real alternative, so a name that nothing accepts
        // ends the test here.
        ASSERT_NE(alt, 0);
        EXPECT_EQ(q.pathWordsMatch(alt, c.folder), c.found);
    }
}

// A required literal is text that every accepted name must contain, so names without it can be
// dismissed early. It exists here only for a single alternative with wildcard matching.
TEST(SearchQuery, RequiredLiteralOnlyForOneWildcardAlternative) {
    EXPECT_EQ(compileQuery("report", SearchMode::Full).requiredLiteral(), "report");
    // The flag tells that the literal must be compared without regard to case, as Full does.
    EXPECT_TRUE(compileQuery("REPORT", SearchMode::Full).requiredLiteralFolded());
    EXPECT_EQ(compileQuery("Report", SearchMode::Sensitive).requiredLiteral(), "Report");
    EXPECT_EQ(compileQuery("*.jpg", SearchMode::Classic).requiredLiteral(), ".jpg");
    // A name may match through "b" without holding "a", so neither literal is required and the
    // result is empty.
    EXPECT_EQ(compileQuery("a // b", SearchMode::Full).requiredLiteral(), "");
    // Fuzzy accepts misspelled names, which needn't contain the query's text, so there is nothing
    // to require.
    EXPECT_EQ(compileQuery("report", SearchMode::Fuzzy).requiredLiteral(), "");
}

// Where the query is one "*literal" term, the name's last bytes decide alone: they must agree with the
// wildcard matcher on every name, in every mode that has the rule.
TEST(SearchQuery, SuffixRuleAgreesWithTheMatcher) {
    // The names probe the edges of a suffix test: the bare suffix, one without its dot, names
    // shorter than the literal, text after the suffix, a trailing blank, and multi-byte characters
    // before or inside the ending.
    const std::vector<std::string> names = {"a.jpg",        "A.JPG",     "x.Jpg",  ".jpg",
                                            "jpg",          "a.jpg.bak", "a.jpeg", "\xc3\xa9t\xc3\xa9.jpg",
                                            "a.j\xc3\xa9g", "",          "a.jp",   "b.JPG "};
    struct Case {
        const char* query;
        SearchMode mode;
    };
    for (const Case& c : {Case{"*.jpg", SearchMode::Classic}, Case{"*.JPG", SearchMode::Classic},
                          Case{"*.jpg", SearchMode::Sensitive}, Case{"*.JPG", SearchMode::Sensitive},
                          Case{"*\xc3\xa9.jpg", SearchMode::Classic}, Case{"**.jpg", SearchMode::Classic}}) {
        SCOPED_TRACE(std::string(c.query) + " " + modeName(c.mode));
        const SearchQuery q = compileQuery(c.query, c.mode);
        // The comparison below means something only under this rule, so a query that gets another
        // one stops the test. A doubled star, as in "**.jpg", still counts as a plain suffix.
        ASSERT_EQ(q.literalRule(), SearchQuery::LiteralRule::EndsWith);
        int accepted = 0;
        for (const std::string& n : names) {
            EXPECT_EQ(q.endsWithRequiredLiteral(n), q.acceptName(n) != 0) << n;
            accepted += q.acceptName(n) != 0;
        }
        // Without this, two functions that both refuse every name would agree and pass. Sensitive
        // "*.JPG" accepts just "A.JPG".
        EXPECT_GT(accepted, 0);
    }
    // With a star on both sides the literal may stand anywhere, so "a.jpg.bak" matches and the
    // last bytes can't decide.
    EXPECT_EQ(compileQuery("*.jpg*", SearchMode::Classic).literalRule(), SearchQuery::LiteralRule::Contains);
    // Here the ending isn't enough: "x.Jpg" ends correctly but doesn't start with "a", so the full
    // matcher has to decide.
    EXPECT_EQ(compileQuery("a*.jpg", SearchMode::Classic).literalRule(), SearchQuery::LiteralRule::None);
}

}  // namespace
}  // namespace tolvik
