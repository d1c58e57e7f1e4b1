// Finds a literal in a block of bytes, optionally with A-Z folded, many bytes at a time: the first
// and last bytes of the literal are compared over 16 (or 32) positions at once, the rest only there.
#pragma once
#include <cstddef>
#include <string>

namespace tolvik {

class LiteralFinder {
  public:
    LiteralFinder() = default;
    // `literal` is already folded (a-z, never A-Z) when `folded` is true.
    LiteralFinder(std::string literal, bool folded);

    // First occurrence in [p, p + n), or nullptr.
    const char* find(const char* p, size_t n) const;
    bool empty() const { return lit_.empty(); }
    bool holdsLineFeed() const { return lit_.find('\n') != std::string::npos; }

  private:
    bool equalAt(const char* p) const;
    const char* findScalar(const char* p, size_t n) const;
    std::string lit_;
    bool folded_ = false;
    unsigned char first_ = 0, last_ = 0, orFirst_ = 0, orLast_ = 0;
    bool avx2_ = false;
    friend const char* findAvx2(const LiteralFinder&, const char*, size_t);
    friend const char* findSse2(const LiteralFinder&, const char*, size_t);
};

}  // namespace tolvik
