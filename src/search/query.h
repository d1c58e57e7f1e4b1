// The compiled query of one search run: alternatives ("//"), each with name terms and path words
// ("<word>"). Answers which alternative accepts a name (the first one, no later one is tried) and
// whether a folder path passes that alternative's path words.
#pragma once
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "search/similarity.h"
#include "search/wildcard.h"

namespace tolvik {

// Search types by their position in the type list; the text shown never decides.
enum class SearchMode { Full = 0, Classic = 1, Fuzzy = 2, Sensitive = 3 };

// Closes each alternative in the flat term and path-word lists.
inline constexpr std::string_view kAlternativeMarker = "[/~/]";

// Blanks and control characters (bytes up to 32) removed at both ends.
std::string_view trimQueryText(std::string_view s);

// Cuts `text` at "//" into trimmed alternatives (an alternative may be empty).
std::vector<std::string> splitAlternatives(std::string_view text);
// Cuts an alternative into words at blanks; each word trimmed, no empty words.
std::vector<std::string> splitWords(std::string_view text);

class SearchQuery {
  public:
    SearchMode mode = SearchMode::Full;
    // Flat lists: the terms (resp. path words) of alternative 1, a marker, those of alternative 2 ...
    std::vector<std::string> nameTerms;
    std::vector<std::string> pathWords;
    bool hasPathWords = false;

    size_t alternativeCount() const { return alts_.size(); }

    // Number (from 1) of the first alternative whose every term accepts `name`; 0 for none.
    int acceptName(std::string_view name) const;

    // True when `folder` contains every path word of alternative `alternative` (from 1), all letters
    // compared without regard to case. An empty path word never passes.
    bool pathWordsMatch(int alternative, std::string_view folder) const;

    // A literal that every accepted name contains (folded when the comparison ignores case), or
    // empty. Lets the run skip whole stretches of the item file that cannot hold a match.
    const std::string& requiredLiteral() const { return required_; }
    bool requiredLiteralFolded() const { return requiredFolded_; }
    // How requiredLiteral() alone decides whether a name is accepted (by the one alternative), when the
    // query is one term "*literal*" (Contains) or "*literal" (EndsWith) and nothing else.
    enum class LiteralRule { None, Contains, EndsWith };
    LiteralRule literalRule() const {
        if (alts_.size() != 1 || mode == SearchMode::Fuzzy || alts_[0].terms.size() != 1 || required_.empty())
            return LiteralRule::None;
        const WildcardPattern& t = alts_[0].terms[0];
        if (t.requiredLiteral() != required_) return LiteralRule::None;
        if (t.containsLiteralOnly()) return LiteralRule::Contains;
        if (t.endsWithLiteralOnly()) return LiteralRule::EndsWith;
        return LiteralRule::None;
    }

    // Whether `name` ends with requiredLiteral(), ASCII letters compared folded when
    // requiredLiteralFolded(): the whole test of a name when literalRule() is EndsWith.
    bool endsWithRequiredLiteral(std::string_view name) const {
        const size_t m = required_.size();
        if (name.size() < m) return false;
        const char* const tail = name.data() + name.size() - m;
        if (!requiredFolded_) return std::memcmp(tail, required_.data(), m) == 0;
        for (size_t j = 0; j < m; ++j)
            if (kFoldAscii[static_cast<unsigned char>(tail[j])] != static_cast<unsigned char>(required_[j]))
                return false;
        return true;
    }

  private:
    friend SearchQuery compileQuery(std::string_view, SearchMode);
    struct Alternative {
        std::vector<WildcardPattern> terms;
        FuzzyMatcher fuzzy;
        std::vector<std::string> upperWords;  // path words, upper-cased
        bool emptyWord = false;
    };
    const std::string& upperFolder(std::string_view folder) const;

    std::vector<Alternative> alts_;
    std::string required_;
    bool requiredFolded_ = false;
    mutable std::string lastFolder_, lastUpper_;
    mutable bool haveLast_ = false;
};

// Compiles a trimmed, non-empty query text in one of the four modes. Never fails.
SearchQuery compileQuery(std::string_view text, SearchMode mode);

// Unicode upper case of UTF-8 text (bytes outside ASCII through Qt, ASCII directly).
std::string upperCaseText(std::string_view text);

}  // namespace tolvik
