#include "search/literal_finder.h"

#include <gtest/gtest.h>

#include <random>
#include <string_view>

#include "search/wildcard.h"

namespace tolvik {
namespace {

// The plain rule: the first place where every byte equals (A-Z folded to a-z when `folded`).
const char* plainFind(std::string_view text, const std::string& lit, bool folded) {
    if (lit.empty()) return text.data();
    for (size_t i = 0; i + lit.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < lit.size()) {
            unsigned char c = static_cast<unsigned char>(text[i + k]);
            if ((folded ? kFoldAscii[c] : c) != static_cast<unsigned char>(lit[k])) break;
            ++k;
        }
        if (k == lit.size()) return text.data() + i;
    }
    return nullptr;
}

TEST(LiteralFinder, Examples) {
    struct Case {
        const char* text;
        const char* literal;  // folded when `folded`
        bool folded;
        long want;  // offset, -1 for none
    } cases[] = {
        {"Annual REPORT.pdf", "report", true, 7},
        {"Annual REPORT.pdf", "report", false, -1},
        {"Annual REPORT.pdf", "REPORT", false, 7},
        {"x@y", "@", true, 1},
        {"`a", "a", true, 1},          // "`" | 0x20 is not "a"
        {"\xC1z", "\xE1z", true, -1},  // only A-Z fold
        {"ab", "abc", true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.literal) + " in " + c.text);
        std::string_view t(c.text);
        const char* got = LiteralFinder(c.literal, c.folded).find(t.data(), t.size());
        EXPECT_EQ(got ? got - t.data() : -1, c.want);
    }
}

// The finder compares 16 or 32 positions at once and only the two end bytes there: it must agree
// with the plain rule at every length, position and alignment.
TEST(LiteralFinder, AgreesWithThePlainRuleOnRandomTexts) {
    std::mt19937 rng(99);
    const std::string bytes = "aAbBzZ@`[{\xC1\xE1.";
    for (int i = 0; i < 30000; ++i) {
        const bool folded = rng() & 1;
        std::string lit, text;
        for (int k = 1 + rng() % 6; k > 0; --k) {
            unsigned char c = static_cast<unsigned char>(bytes[rng() % bytes.size()]);
            lit += static_cast<char>(folded ? kFoldAscii[c] : c);
        }
        for (int k = rng() % 100; k > 0; --k) text += bytes[rng() % bytes.size()];
        if (rng() % 3 == 0 && text.size() >= lit.size()) {  // plant it, in any case
            size_t at = rng() % (text.size() - lit.size() + 1);
            for (size_t k = 0; k < lit.size(); ++k) {
                char c = lit[k];
                if (folded && c >= 'a' && c <= 'z' && (rng() & 1)) c = static_cast<char>(c - 32);
                text[at + k] = c;
            }
        }
        LiteralFinder f(lit, folded);
        ASSERT_EQ(f.find(text.data(), text.size()), plainFind(text, lit, folded))
            << "literal '" << lit << "' text '" << text << "' folded " << folded;
    }
}

}  // namespace
}  // namespace tolvik
