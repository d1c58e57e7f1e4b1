/*
 * Scores how alike two texts are in two ways and holds the results together: the combiner running
 * one default TLevenshtein, and FuzzyMatcher, built from the second text and then asked about the
 * first. The table checks both against worked scores, while the random run takes the combiner's
 * answer as the one the matcher must reproduce. When both texts are empty after preparation the
 * score is NaN, which similarEnough has to turn into a no.
 */
#include "search/similarity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace tolvik {
namespace {

// The documented way of one comparison: a combiner holding one default TLevenshtein.
double combined(const std::string& first, const std::string& second) {
    TSimilarityArithmeticLink link;
    link.FirstText = first;
    link.SecondText = second;
    // The texts are set on the link alone, so CalcTotalResult has to hand them to the algorithm.
    link.Items->Add().Algorithm = std::make_unique<TLevenshtein>();
    return link.CalcTotalResult();
}

TEST(Similarity, Examples) {
    struct Case {
        const char* first;
        const char* second;
        double want;
        bool similar;
    } cases[] = {
        {"Program Files", "rpgoram fioels", 1.0 - 5.0 / 13.0, true},
        {"report.pdf", "report", 1.0 - 3.0 / 9.0, true},
        {"My-File.TXT", "myfile txt", 1.0, true},
        {"ab", "ax", 0.5, true},
        {"", "abc", 0.0, false},
        {"abc", "", 0.0, false},
        {"\xC3\xA9", "\xC3\x89", 0.5, true},
        {"abcd", "wxyz", 0.0, false},
        {"abc", "abd", 1.0 - 1.0 / 3.0, true},
    };
    // A score is 1 minus the edits over the longer prepared length: REPORTPDF against REPORT takes
    // 3 edits over 9. Bytes are compared, not letters, so é and É share one byte of two and score
    // 0.5.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " / " + c.second);
        EXPECT_DOUBLE_EQ(combined(c.first, c.second), c.want);
        EXPECT_EQ(similarEnough(combined(c.first, c.second)), c.similar);
        FuzzyMatcher m(c.second);
        EXPECT_DOUBLE_EQ(m.similarity(c.first), c.want);
        EXPECT_EQ(m.accepts(c.first), c.similar);
    }
}

TEST(Similarity, EmptyAgainstEmptyIsNotSimilar) {
    EXPECT_TRUE(std::isnan(combined("", "")));
    EXPECT_TRUE(std::isnan(combined(" -.", ".")));  // both prepare to nothing
    EXPECT_FALSE(similarEnough(combined("", "")));
    EXPECT_FALSE(FuzzyMatcher("").accepts(""));
    EXPECT_FALSE(FuzzyMatcher("-").accepts("..."));
}

TEST(Similarity, FuzzyThresholdRoundsToNearest) {
    EXPECT_TRUE(similarEnough(0.5));
    EXPECT_TRUE(similarEnough(0.495));  // 49.5 rounds to the even 50
    EXPECT_TRUE(similarEnough(0.4951));
    EXPECT_FALSE(similarEnough(0.4949));
}

TEST(Similarity, PreparationAndCombiner) {
    TLevenshtein lev;
    EXPECT_EQ(lev.Options, 15u);
    EXPECT_TRUE(lev.Prepare);
    lev.FirstText = "a-b.c d";
    lev.SecondText = "x y";
    lev.DoPrepare();
    EXPECT_EQ(lev.FirstText, "ABCD");
    EXPECT_EQ(lev.SecondText, "XY");
    // With Options at 0 the space stays, so "a b" to "ab" is one edit over three characters.
    lev.Options = 0;
    lev.FirstText = "a b";
    lev.SecondText = "ab";
    EXPECT_DOUBLE_EQ(lev.GetSimilarity(), 1.0 - 1.0 / 3.0);
    // One row and one column more than the characters, for the empty prefix: 3 + 1 by 2 + 1.
    EXPECT_EQ(lev.Matrix.size(), 4u);
    EXPECT_EQ(lev.Matrix[0].size(), 3u);

    TSimilarityArithmeticLink empty;
    empty.FirstText = "a";
    empty.SecondText = "a";
    EXPECT_EQ(empty.CalcTotalResult(), 0.0);

    // Two measures count the same whatever their weights.
    TSimilarityArithmeticLink two;
    two.FirstText = "ab";
    two.SecondText = "ax";
    two.Items->Add().Algorithm = std::make_unique<TLevenshtein>();
    auto& second = two.Items->Add();
    second.Weight = 10;
    auto exact = std::make_unique<TLevenshtein>();
    exact->Prepare = false;
    second.Algorithm = std::move(exact);
    EXPECT_DOUBLE_EQ(two.CalcTotalResult(), 0.5);
}

// The search's fast matcher must give the same similarity as the class family, bit for bit.
TEST(FuzzyMatcher, AgreesWithTheCombinerOnRandomTexts) {
    // A fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    const std::string bytes = "abAB .-\xC3";
    for (int i = 0; i < 20000; ++i) {
        std::string a, b;
        for (int k = rng() % 30; k > 0; --k) a += bytes[rng() % bytes.size()];
        int lb = (i % 10 == 0) ? 60 + rng() % 20 : rng() % 30;  // some terms beyond 64 bytes
        for (int k = lb; k > 0; --k) b += bytes[rng() % bytes.size()];
        double want = combined(a, b);
        FuzzyMatcher matcher(b);
        double got = matcher.similarity(a);
        ASSERT_EQ(matcher.accepts(a), similarEnough(want)) << a << " / " << b;
        // NaN equals nothing, itself included, so it needs a branch of its own; the other one
        // compares exactly, where EXPECT_DOUBLE_EQ would let tiny differences pass.
        if (std::isnan(want)) {
            ASSERT_TRUE(std::isnan(got)) << a << " / " << b;
        } else {
            ASSERT_EQ(got, want) << a << " / " << b;
        }
    }
}

}  // namespace
}  // namespace tolvik
