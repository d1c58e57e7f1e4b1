/*
 * Turns a wildcard pattern into token pieces and tests whole texts against them by two routes that
 * have to agree. The one-shot function scans the tokens over folded copies of pattern and text.
 * The compiled class folds its pattern once, then takes the token scan for a piece with "?" and
 * literal segments for the others. Both get their tokens from the same splitter, so a change to
 * folding or matching has to be carried to both routes.
 */
#include "search/wildcard.h"

#include <cstring>

namespace tolvik {

namespace {

constexpr bool isSpecial(char c) { return c == '*' || c == '?' || c == '\\' || c == '|'; }

constexpr const AsciiFoldTable& kFold = kFoldAscii;

// The scan of the matcher: one restart point, set at each star.
template <bool Fold>
bool scanTokens(const uint16_t* tok, size_t m, std::string_view text) {
    // Read as unsigned, so bytes from 128 up compare equal to their tokens and index the fold
    // table in range.
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t p = 0, t = 0;
    size_t starP = SIZE_MAX, starT = 0;
    while (t < n) {
        if (p < m && tok[p] != WildcardPattern::kStar) {
            unsigned c = Fold ? kFold.t[s[t]] : s[t];
            if (tok[p] == WildcardPattern::kAny || tok[p] == c) {
                ++p;
                ++t;
                continue;
            }
        } else if (p < m) {  // a star: its run starts empty
            starP = ++p;
            starT = t;
            continue;
        }
        if (starP == SIZE_MAX) return false;
        // The latest star takes one more byte and the rest is tried again. "*ab" on "aab" fails at
        // the second "a", restarts there and then matches.
        p = starP;
        t = ++starT;
    }
    while (p < m && tok[p] == WildcardPattern::kStar) ++p;
    return p == m;
}

}  // namespace

std::vector<std::vector<uint16_t>> wildcardPieces(std::string_view pattern) {
    // Starting with one piece makes an empty pattern a single empty piece, which matches only the
    // empty text.
    std::vector<std::vector<uint16_t>> pieces(1);
    for (size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        auto& cur = pieces.back();
        // Before any other byte, or at the end of the pattern, a backslash falls through and is a
        // literal itself.
        if (c == '\\' && i + 1 < pattern.size() && isSpecial(pattern[i + 1])) {
            cur.push_back(static_cast<unsigned char>(pattern[++i]));
        } else if (c == '|') {
            pieces.emplace_back();
        } else if (c == '*') {
            // Runs of stars collapse, so "**x**" compiles to the same three segments as "*x*", the
            // count containsLiteralOnly() tests for.
            if (cur.empty() || cur.back() != WildcardPattern::kStar) cur.push_back(WildcardPattern::kStar);
        } else if (c == '?') {
            cur.push_back(WildcardPattern::kAny);
        } else {
            cur.push_back(static_cast<unsigned char>(c));
        }
    }
    return pieces;
}

bool WildcardMatch(std::string_view pattern, std::string_view text, bool caseSensitive) {
    std::string p(pattern), t(text);
    if (!caseSensitive) {
        for (auto& c : p) c = static_cast<char>(kFold.t[static_cast<unsigned char>(c)]);
        for (auto& c : t) c = static_cast<char>(kFold.t[static_cast<unsigned char>(c)]);
    }
    for (const auto& piece : wildcardPieces(p)) {
        if (scanTokens<false>(piece.data(), piece.size(), t)) return true;
    }
    return false;
}

WildcardPattern::WildcardPattern(std::string_view pattern, bool caseSensitive)
    : caseSensitive_(caseSensitive) {
    std::string p(pattern);
    if (!caseSensitive)
        for (auto& c : p) c = static_cast<char>(kFold.t[static_cast<unsigned char>(c)]);
    for (auto& tokens : wildcardPieces(p)) {
        Piece piece;
        piece.tokens = std::move(tokens);
        std::string run;
        std::string longest;
        // Each star opens another segment, so "*ab*" gives "", "ab", "": an empty first or last
        // one leaves that end unanchored.
        piece.segments.emplace_back();
        for (uint16_t tk : piece.tokens) {
            if (tk == kAny) piece.hasAny = true;
            if (tk == kStar)
                piece.segments.emplace_back();
            else if (tk != kAny)
                piece.segments.back() += static_cast<char>(tk);
            // Relies on both special tokens lying above the byte values; either one ends a literal
            // run.
            if (tk >= kAny) {
                if (run.size() > longest.size()) longest = run;
                run.clear();
            } else {
                run += static_cast<char>(tk);
            }
        }
        if (run.size() > longest.size()) longest = run;
        // With "?" left out, "a?b" would have the segment "ab", so such a piece keeps only its
        // tokens.
        if (piece.hasAny) piece.segments.clear();
        required_ = longest;
        pieces_.push_back(std::move(piece));
    }
    // With alternatives, a text may match through another piece and lack this literal.
    if (pieces_.size() != 1) required_.clear();
}

// A default-constructed pattern has no pieces and matches nothing.
bool WildcardPattern::matches(std::string_view text) const {
    for (const auto& p : pieces_)
        if (matchPiece(p, text)) return true;
    return false;
}

bool WildcardPattern::matchPiece(const Piece& p, std::string_view text) const {
    if (p.hasAny) return matchTokens(p.tokens, text);
    return matchSegments(p, text);
}

bool WildcardPattern::matchTokens(const std::vector<uint16_t>& tokens, std::string_view text) const {
    return caseSensitive_ ? scanTokens<false>(tokens.data(), tokens.size(), text)
                          : scanTokens<true>(tokens.data(), tokens.size(), text);
}

namespace {

// The caller makes sure that seg.size() bytes can be read at `s`; `seg` is already folded when
// `fold` is set.
inline bool equalAt(const char* s, const std::string& seg, bool fold) {
    // An empty text may have no data pointer at all, which memcmp must never see.
    if (seg.empty()) return true;
    if (!fold) return std::memcmp(s, seg.data(), seg.size()) == 0;
    for (size_t i = 0; i < seg.size(); ++i)
        if (kFold.t[static_cast<unsigned char>(s[i])] != static_cast<unsigned char>(seg[i])) return false;
    return true;
}

// First position >= from where `seg` occurs entirely before `end`, or SIZE_MAX.
size_t findSegment(std::string_view text, size_t from, size_t end, const std::string& seg, bool fold) {
    if (seg.empty()) return from;
    // The first test keeps the subtraction in the second from wrapping below zero.
    if (end < seg.size() || from > end - seg.size()) return SIZE_MAX;
    const size_t last = end - seg.size();
    const unsigned char first = static_cast<unsigned char>(seg[0]);
    const bool letter = fold && first >= 'a' && first <= 'z';
    for (size_t i = from; i <= last; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c != first && !(letter && c == first - 32)) continue;
        if (equalAt(text.data() + i, seg, fold)) return i;
    }
    return SIZE_MAX;
}

}  // namespace

// A piece without "?" is literal segments joined by stars: with no star the text must equal the one
// segment; otherwise the first segment is a prefix, the last a suffix, and the middle ones occur in
// order in between. Taking each middle segment at its leftmost place gives the same answer as the scan.
bool WildcardPattern::matchSegments(const Piece& p, std::string_view text) const {
    const bool fold = !caseSensitive_;
    const auto& seg = p.segments;
    if (seg.size() == 1) return text.size() == seg[0].size() && equalAt(text.data(), seg[0], fold);
    const std::string& head = seg.front();
    const std::string& tail = seg.back();
    // Head and tail may not share bytes: "ab*ba" needs four, so "aba" fails. This also keeps
    // tailAt from wrapping.
    if (head.size() + tail.size() > text.size()) return false;
    if (!equalAt(text.data(), head, fold)) return false;
    const size_t tailAt = text.size() - tail.size();
    if (!equalAt(text.data() + tailAt, tail, fold)) return false;
    size_t pos = head.size();
    for (size_t i = 1; i + 1 < seg.size(); ++i) {
        // The search stops at tailAt, so a middle segment cannot use the tail's bytes: "a*b*b"
        // does not match "ab".
        size_t at = findSegment(text, pos, tailAt, seg[i], fold);
        if (at == SIZE_MAX) return false;
        pos = at + seg[i].size();
    }
    return true;
}

}  // namespace tolvik
