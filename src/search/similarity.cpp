/*
 * Scores how alike two byte strings are by edit distance, along two paths meant to agree. On the
 * general path a link copies its texts into the measure of an item, GetSimilarity normalises them
 * there, and CalcSimilarity fills a whole table. FuzzyMatcher normalises its term once in the
 * constructor, then writes a name into a buffer and gets the distance with machine words or a
 * single table row. Both turn the distance into a score through similarityFromDistance, but each
 * has its own normalisation and edit costs, so a change to one must be repeated in the other.
 */
#include "search/similarity.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tolvik {

std::string TSimilarityAlgorithm::NewUpperCase(std::string_view text) const {
    std::string out(text);
    for (auto& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

std::string TSimilarityAlgorithm::CutChar(std::string_view text, std::string_view remove) const {
    std::string out(text);
    // An empty pattern is found at every position and erases nothing, so without this return the
    // loop below would not end.
    if (remove.empty()) return out;
    // The search resumes where the cut was made, not before it, so a match formed by the joined
    // ends stays: cutting "ab" from "aabb" leaves "ab".
    for (size_t at = out.find(remove); at != std::string::npos; at = out.find(remove, at))
        out.erase(at, remove.size());
    return out;
}

// Overwrites both member texts, so the raw input is gone afterwards and must be assigned again for
// a new comparison.
void TSimilarityAlgorithm::DoPrepare() {
    if (Options & kUpperCase) {
        FirstText = NewUpperCase(FirstText);
        SecondText = NewUpperCase(SecondText);
    }
    static const struct {
        uint32_t bit;
        const char* text;
    } cuts[] = {{kRemoveBlanks, " "}, {kRemoveHyphens, "-"}, {kRemoveDots, "."}};
    for (const auto& c : cuts) {
        if (!(Options & c.bit)) continue;
        FirstText = CutChar(FirstText, c.text);
        SecondText = CutChar(SecondText, c.text);
    }
}

double TSimilarityAlgorithm::GetSimilarity() {
    if (Prepare) DoPrepare();
    return CalcSimilarity(FirstText, SecondText);
}

int32_t TLevenshtein::Minimum(int32_t a, int32_t b, int32_t c) { return std::min(a, std::min(b, c)); }

namespace {

// Distance 3 with lengths 6 and 7 gives 1 - 3/7, about 0.57. NaN fails the test against 0 and so
// passes through the clamp unchanged.
double similarityFromDistance(int32_t d, size_t n, size_t m) {
    double r = 1.0 - static_cast<double>(d) / static_cast<double>(std::max(n, m));  // 0/0 is NaN
    if (r < 0) r = 0;
    return r;
}

}  // namespace

double TLevenshtein::CalcSimilarity(const std::string& a, const std::string& b) {
    const size_t n = a.size(), m = b.size();
    // Cell [i][j] will hold the fewest edits that turn the first i bytes of a into the first j
    // bytes of b. When either text is empty the table stays all zero and only d carries the
    // distance.
    Matrix.assign(n + 1, std::vector<int32_t>(m + 1, 0));
    int32_t d;
    if (n == 0) {
        d = static_cast<int32_t>(m);
    } else if (m == 0) {
        d = static_cast<int32_t>(n);
    } else {
        for (size_t i = 0; i <= n; ++i) Matrix[i][0] = static_cast<int32_t>(i);
        for (size_t j = 0; j <= m; ++j) Matrix[0][j] = static_cast<int32_t>(j);
        for (size_t i = 1; i <= n; ++i) {
            for (size_t j = 1; j <= m; ++j) {
                int32_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
                // The three candidates are dropping a byte of a, inserting a byte of b, and
                // pairing the two bytes. "AB" against "AC" ends at 1, a similarity of 0.5.
                Matrix[i][j] =
                    Minimum(Matrix[i - 1][j] + 1, Matrix[i][j - 1] + 1, Matrix[i - 1][j - 1] + cost);
            }
        }
        d = Matrix[n][m];
    }
    return similarityFromDistance(d, n, m);
}

TSimilarityItem& TSimilarityCollection::GetItem(size_t index) { return *items_.at(index); }

void TSimilarityCollection::SetItem(size_t index, std::unique_ptr<TSimilarityItem> item) {
    items_.at(index) = std::move(item);
}

// The item lives on the heap, so the returned reference survives later growth of the vector; it
// ends when the item is replaced or the collection cleared.
TSimilarityItem& TSimilarityCollection::Add() {
    items_.push_back(std::make_unique<TSimilarityItem>());
    return *items_.back();
}

TSimilarityAbstract::~TSimilarityAbstract() {
    if (!Items) return;
    for (size_t i = 0; i < Items->Count(); ++i) Items->GetItem(i).Algorithm.reset();
    Items->Clear();
}

double TSimilarityArithmeticLink::CalcTotalResult() {
    const size_t count = Items->Count();
    if (count == 0) return 0;
    double sum = 0;
    for (size_t i = 0; i < count; ++i) {
        TSimilarityAlgorithm* alg = Items->GetItem(i).Algorithm.get();
        if (!alg) continue;  // an item without a measure adds nothing but still counts
        // Copied afresh on each call because preparation rewrites the measure's own texts; the
        // link's stay raw. Scores of 1.0 and 0.5 plus one item without a measure give 1.5 / 3 =
        // 0.5.
        alg->FirstText = FirstText;
        alg->SecondText = SecondText;
        sum += alg->GetSimilarity();
    }
    return sum / static_cast<double>(count);
}

bool similarEnough(double similarity) {
    // nearbyint rounds halves to even in the default rounding mode; NaN compares false.
    return std::nearbyint(similarity * 100.0) >= 50.0;
}

namespace {

// The default preparation: upper-case a-z, drop " ", "-" and ".".
inline bool dropped(unsigned char c) { return c == ' ' || c == '-' || c == '.'; }
inline unsigned char upper(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

}  // namespace

FuzzyMatcher::FuzzyMatcher(std::string_view term) {
    for (unsigned char c : term)
        if (!dropped(c)) term_ += static_cast<char>(upper(c));
    // Bit i of peq_[c] is set when term byte i is c: "a-ba" becomes "ABA", so 'A' has bits 0 and 2
    // and 'B' has bit 1. One word holds 64 positions, so a longer term leaves the table zero and
    // distance() uses its row instead.
    if (term_.size() <= 64)
        for (size_t i = 0; i < term_.size(); ++i)
            peq_[static_cast<unsigned char>(term_[i])] |= uint64_t(1) << i;
    limits_.resize(513);
    for (size_t len = 0; len < limits_.size(); ++len) limits_[len] = maxPassingDistance(len);
}

int32_t FuzzyMatcher::distance(const unsigned char* a, size_t n, int32_t limit) const {
    const size_t m = term_.size();
    if (n == 0) return static_cast<int32_t>(m);
    if (m == 0) return static_cast<int32_t>(n);
    if (m <= 64) {
        // Bit-parallel edit distance (Myers, Hyyro): the term is the pattern, the name the text;
        // the top row of the table is 0..n, hence the carried-in horizontal +1.
        const uint64_t top = uint64_t(1) << (m - 1);
        // Bits of vp and vn mark where a column of the table rises or falls by one from row to
        // row. Column 0 is 0..m, so all steps rise and the bottom cell, kept in score, starts at
        // m.
        uint64_t vp = m == 64 ? ~uint64_t(0) : (top << 1) - 1, vn = 0;
        int32_t score = static_cast<int32_t>(m);
        for (size_t j = 0; j < n; ++j) {
            // Each remaining byte of the name lowers the distance by one at most.
            if (limit >= 0 && score - static_cast<int32_t>(n - j) > limit) return limit + 1;
            const uint64_t eq = peq_[a[j]];
            const uint64_t xv = eq | vn;
            // The addition carries a match up through a run of rising steps. Carries and shifts
            // only move upwards, so whatever gathers above bit m - 1 cannot disturb the score.
            const uint64_t xh = (((eq & vp) + vp) ^ vp) | eq;
            uint64_t ph = vn | ~(xh | vp);
            uint64_t mh = vp & xh;
            // The top bit says whether the bottom cell goes up or down in this column. For term
            // "AB" and name "AC" the score runs 2, 1, 1.
            if (ph & top)
                ++score;
            else if (mh & top)
                --score;
            ph = (ph << 1) | 1;
            mh <<= 1;
            vp = mh | ~(xv | ph);
            vn = ph & xv;
        }
        return score;
    }
    // Long terms: one row of the table, reused.
    row_.resize(m + 1);
    // row_ is a shared scratch buffer changed inside a const method, so two threads must not use
    // one matcher with a long term at the same time. This branch ignores limit and returns the
    // exact distance.
    for (size_t j = 0; j <= m; ++j) row_[j] = static_cast<int32_t>(j);
    for (size_t i = 1; i <= n; ++i) {
        int32_t diag = row_[0];
        row_[0] = static_cast<int32_t>(i);
        for (size_t j = 1; j <= m; ++j) {
            // Before it is overwritten, row_[j] still holds the cell above; it is saved because it
            // becomes the diagonal of the next column.
            int32_t up = row_[j];
            int32_t cost = a[i - 1] == static_cast<unsigned char>(term_[j - 1]) ? 0 : 1;
            row_[j] = std::min(std::min(up + 1, row_[j - 1] + 1), diag + cost);
            diag = up;
        }
    }
    return row_[m];
}

namespace {
// The default preparation as tables, so that random bytes cost no mispredicted branches.
struct PrepareTables {
    unsigned char upper[256];
    unsigned char keep[256];
    constexpr PrepareTables() : upper(), keep() {
        for (int c = 0; c < 256; ++c) {
            upper[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
            keep[c] = !(c == ' ' || c == '-' || c == '.');
        }
    }
};
constexpr PrepareTables kPrepare{};
}  // namespace

// Each byte is written, but n moves on only for a kept one, so the next byte overwrites a dropped
// one: "a-b" ends as "AB" with n = 2. out needs room for name.size() bytes, dropped ones included.
size_t FuzzyMatcher::prepare(std::string_view name, unsigned char* out) const {
    size_t n = 0;
    for (unsigned char c : name) {
        out[n] = kPrepare.upper[c];
        n += kPrepare.keep[c];
    }
    return n;
}

// Counts down from len to the first distance that passes: for 3, distances 3 and 2 score 0 and 33
// and fail, 1 scores 67, so the result is 1. For 0 the score is NaN and the result -1.
int32_t FuzzyMatcher::maxPassingDistance(size_t len) const {
    // similarEnough is monotonic in the similarity, which falls as the distance grows.
    int32_t d = static_cast<int32_t>(len);
    while (d >= 0 && !similarEnough(similarityFromDistance(d, len, 0))) --d;
    return d;
}

double FuzzyMatcher::similarity(std::string_view name) const {
    // Names are short: prepared on the stack, a very long one on the heap.
    unsigned char stackBuf[512];
    std::vector<unsigned char> heap;
    unsigned char* buf = stackBuf;
    if (name.size() > sizeof stackBuf) {
        heap.resize(name.size());
        buf = heap.data();
    }
    size_t n = prepare(name, buf);
    return similarityFromDistance(distance(buf, n, -1), n, term_.size());
}

bool FuzzyMatcher::accepts(std::string_view name) const {
    unsigned char stackBuf[512];
    if (name.size() > sizeof stackBuf) return similarEnough(similarity(name));
    const size_t n = prepare(name, stackBuf);
    const size_t m = term_.size();
    const size_t longer = std::max(n, m);
    if (longer == 0) return false;  // two empty texts: not a number, not similar
    if (longer >= limits_.size())
        return similarEnough(similarityFromDistance(distance(stackBuf, n, -1), n, m));
    // With lengths 10 and 4 the limit is 5 and the lengths differ by 6, so the name is refused
    // without computing a distance.
    const int32_t limit = limits_[longer];
    // The distance is at least the difference of the lengths.
    if (static_cast<int32_t>(n > m ? n - m : m - n) > limit) return false;
    return distance(stackBuf, n, limit) <= limit;
}

}  // namespace tolvik
