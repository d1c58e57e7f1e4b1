// Similarity of two texts as a number from 0 (unlike) to 1 (equal): measures (TSimilarityAlgorithm,
// TLevenshtein) and a combiner taking their mean (TSimilarityArithmeticLink); plus the fast Fuzzy test.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tolvik {

// A measure working on two texts, with an optional preparation of both.
class TSimilarityAlgorithm {
  public:
    // Preparation steps, applied in this order by DoPrepare.
    static constexpr uint32_t kUpperCase = 1;      // a-z -> A-Z, no other byte
    static constexpr uint32_t kRemoveBlanks = 2;   // every " "
    static constexpr uint32_t kRemoveHyphens = 4;  // every "-"
    static constexpr uint32_t kRemoveDots = 8;     // every "."

    TSimilarityAlgorithm() = default;
    virtual ~TSimilarityAlgorithm() = default;

    uint32_t Options = kUpperCase | kRemoveBlanks | kRemoveHyphens | kRemoveDots;
    std::string FirstText;
    std::string SecondText;
    bool Prepare = true;

    virtual std::string NewUpperCase(std::string_view text) const;
    virtual std::string CutChar(std::string_view text, std::string_view remove) const;
    virtual double CalcSimilarity(const std::string& a, const std::string& b) = 0;

    void DoPrepare();
    double GetSimilarity();
};

// Similarity from the edit distance: 1 - distance / longer length, on bytes. Two empty texts give NaN.
class TLevenshtein : public TSimilarityAlgorithm {
  public:
    double CalcSimilarity(const std::string& a, const std::string& b) override;
    static int32_t Minimum(int32_t a, int32_t b, int32_t c);

    // (n+1) rows of (m+1) cells, kept between calls and resized on each.
    std::vector<std::vector<int32_t>> Matrix;
};

class TSimilarityItem {
  public:
    std::unique_ptr<TSimilarityAlgorithm> Algorithm;  // owned; put in by the user after Add
    double Weight = 1.0;                              // takes no part in the mean
};

class TSimilarityCollection {
  public:
    TSimilarityCollection() = default;
    virtual ~TSimilarityCollection() = default;
    virtual TSimilarityItem& GetItem(size_t index);
    virtual void SetItem(size_t index, std::unique_ptr<TSimilarityItem> item);
    virtual TSimilarityItem& Add();
    size_t Count() const { return items_.size(); }
    void Clear() { items_.clear(); }

  private:
    std::vector<std::unique_ptr<TSimilarityItem>> items_;
};

// Combines the measures of its collection into one result.
class TSimilarityAbstract {
  public:
    TSimilarityAbstract() : Items(std::make_unique<TSimilarityCollection>()) {}
    virtual ~TSimilarityAbstract();
    virtual double CalcTotalResult() = 0;

    std::unique_ptr<TSimilarityCollection> Items;
    std::string FirstText;
    std::string SecondText;
};

// The mean of the measures' similarities (0 when there are none); Weight is ignored.
class TSimilarityArithmeticLink : public TSimilarityAbstract {
  public:
    double CalcTotalResult() override;
};

// Fuzzy test of a similarity: times 100, rounded to nearest with halves to even, at least 50.
// NaN (two empty texts) is not similar.
bool similarEnough(double similarity);

// The Fuzzy test of names against one query term, answering exactly as a TSimilarityArithmeticLink
// holding one default TLevenshtein with FirstText = name and SecondText = term. The term is prepared
// once; the distance is the bit-parallel edit distance for terms up to 64 bytes (one reused row
// otherwise), so a name costs time linear in its length and allocates nothing.
class FuzzyMatcher {
  public:
    FuzzyMatcher() = default;
    explicit FuzzyMatcher(std::string_view term);
    bool accepts(std::string_view name) const;
    double similarity(std::string_view name) const;

  private:
    // Edit distance of the prepared name a[0..n) and the term; with `limit` >= 0 it may stop early and
    // return any value above `limit` once the distance is certain to exceed it.
    int32_t distance(const unsigned char* a, size_t n, int32_t limit) const;
    size_t prepare(std::string_view name, unsigned char* out) const;
    // The greatest distance that still passes the Fuzzy test for a longer length of `len`.
    int32_t maxPassingDistance(size_t len) const;
    std::string term_;  // prepared
    uint64_t peq_[256] = {};
    std::vector<int32_t> limits_;  // maxPassingDistance by longer length
    mutable std::vector<int32_t> row_;
};

}  // namespace tolvik
