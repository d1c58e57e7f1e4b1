// The query compiler in its four modes and the wildcard matcher: the first input line is the query
// (and the pattern), every further line a name. The compiled pattern must answer as WildcardMatch, and
// an accepted name must hold the literal the run uses to skip blocks.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "search/query.h"
#include "search/wildcard.h"

using namespace tolvik;

namespace {

std::string folded(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(kFoldAscii[static_cast<unsigned char>(c)]);
    return out;
}

bool holds(std::string_view name, const std::string& literal, bool fold) {
    if (literal.empty()) return true;
    return (fold ? folded(name) : std::string(name)).find(literal) != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    auto [text, rest] = fuzz::cutFirstLine(in);
    std::vector<std::string_view> names = fuzz::lines(rest);
    if (names.size() > 16) names.resize(16);

    for (bool sensitive : {true, false}) {
        WildcardPattern p(text, sensitive);
        for (std::string_view name : names) {
            const bool slow = WildcardMatch(text, name, sensitive);
            if (p.matches(name) != slow) fuzz::fail("WildcardPattern and WildcardMatch differ");
            if (slow && !holds(name, p.requiredLiteral(), !sensitive))
                fuzz::fail("a matching name lacks the pattern's required literal");
        }
    }

    const std::string_view query = trimQueryText(text);
    if (query.empty()) return 0;
    for (SearchMode mode :
         {SearchMode::Full, SearchMode::Classic, SearchMode::Fuzzy, SearchMode::Sensitive}) {
        SearchQuery q = compileQuery(query, mode);
        if (q.alternativeCount() == 0) fuzz::fail("a non-empty query compiled to no alternative");
        for (std::string_view name : names) {
            const int alt = q.acceptName(name);
            if (alt < 0 || static_cast<size_t>(alt) > q.alternativeCount())
                fuzz::fail("acceptName out of range");
            if (alt > 0 && !holds(name, q.requiredLiteral(), q.requiredLiteralFolded()))
                fuzz::fail("an accepted name lacks the query's required literal");
            for (size_t k = 1; k <= q.alternativeCount(); ++k) q.pathWordsMatch(static_cast<int>(k), name);
        }
    }
    return 0;
}
