// The one wildcard matcher of the program: "*", "?", "\" escapes and "|" pieces, on bytes, with
// case folding of A-Z only. WildcardPattern compiles a pattern once and answers exactly as WildcardMatch.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tolvik {

// True when the whole `text` matches `pattern`. "*" is any run of bytes, "?" one byte, "\" before
// "*", "?", "\" or "|" makes it literal, an unescaped "|" separates alternative pieces. Without
// `caseSensitive`, bytes A-Z compare equal to a-z (no other byte is folded).
bool WildcardMatch(std::string_view pattern, std::string_view text, bool caseSensitive);

// ASCII case folding table: A-Z -> a-z, every other byte unchanged.
struct AsciiFoldTable {
    unsigned char t[256];
    constexpr AsciiFoldTable() : t() {
        for (int i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i >= 'A' && i <= 'Z' ? i + 32 : i);
    }
    constexpr unsigned char operator[](unsigned char c) const { return t[c]; }
};
inline constexpr AsciiFoldTable kFoldAscii{};

// A pattern compiled for many texts. No allocation per call; star-only pieces are matched by
// anchored literal segments, pieces with "?" by the single-restart-point scan.
class WildcardPattern {
  public:
    WildcardPattern() = default;
    WildcardPattern(std::string_view pattern, bool caseSensitive);

    bool matches(std::string_view text) const;

    // A literal every matching text must contain (folded when not case-sensitive), or empty when
    // the pattern guarantees none (several pieces, or no literal run). Used to filter whole blocks
    // before the exact test.
    const std::string& requiredLiteral() const { return required_; }
    // True when the pattern is one piece "*literal*": a text matches exactly when it contains
    // requiredLiteral() (folded when not case-sensitive).
    bool containsLiteralOnly() const {
        if (pieces_.size() != 1 || pieces_[0].hasAny || required_.empty()) return false;
        const auto& seg = pieces_[0].segments;
        return seg.size() == 3 && seg[0].empty() && seg[2].empty() && seg[1] == required_;
    }
    // True when the pattern is one piece "*literal": a text matches exactly when it ends with
    // requiredLiteral() (folded when not case-sensitive).
    bool endsWithLiteralOnly() const {
        if (pieces_.size() != 1 || pieces_[0].hasAny || required_.empty()) return false;
        const auto& seg = pieces_[0].segments;
        return seg.size() == 2 && seg[0].empty() && seg[1] == required_;
    }
    bool caseSensitive() const { return caseSensitive_; }

    // Tokens of a piece: literal bytes 0-255, kAny for "?", kStar for a run of "*".
    static constexpr uint16_t kAny = 256;
    static constexpr uint16_t kStar = 257;

  private:
    struct Piece {
        std::vector<uint16_t> tokens;
        bool hasAny = false;
        std::vector<std::string> segments;  // literal runs between stars (when !hasAny)
    };
    bool matchPiece(const Piece& p, std::string_view text) const;
    bool matchTokens(const std::vector<uint16_t>& tokens, std::string_view text) const;
    bool matchSegments(const Piece& p, std::string_view text) const;

    std::vector<Piece> pieces_;
    std::string required_;
    bool caseSensitive_ = true;
};

// Splits a pattern into its pieces at unescaped "|" and turns each into tokens.
std::vector<std::vector<uint16_t>> wildcardPieces(std::string_view pattern);

}  // namespace tolvik
