// The Fuzzy test: the first input line is the name, the rest the term. FuzzyMatcher must answer as
// the mean of one TLevenshtein in a TSimilarityArithmeticLink.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "search/similarity.h"

using namespace tolvik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1024) return 0;  // the reference measure is quadratic
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    auto [name, term] = fuzz::cutFirstLine(in);

    TSimilarityArithmeticLink link;
    link.Items->Add().Algorithm = std::make_unique<TLevenshtein>();
    link.FirstText = std::string(name);
    link.SecondText = std::string(term);
    const double reference = link.CalcTotalResult();

    FuzzyMatcher m(term);
    const double fast = m.similarity(name);
    if (std::isnan(reference) != std::isnan(fast)) fuzz::fail("similarity: NaN on one side only");
    if (!std::isnan(reference) && std::fabs(reference - fast) > 1e-12) fuzz::fail("similarity differs");
    if (m.accepts(name) != similarEnough(reference))
        fuzz::fail("FuzzyMatcher::accepts differs from the measure");
    if (reference < 0 || reference > 1) fuzz::fail("similarity outside 0..1");
    return 0;
}
