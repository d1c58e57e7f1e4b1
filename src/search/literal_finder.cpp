/*
 * Searches a block of bytes for a literal by testing its first and last byte at many positions at
 * once and comparing the rest only where both fit. find() picks the widest path the processor
 * offers; each path hands the end of the block, too short for its step, to the next narrower one,
 * down to a byte loop. All of them return the lowest matching position.
 */
#include "search/literal_finder.h"

#include <immintrin.h>

#include <cstring>

#include "search/wildcard.h"

namespace tolvik {

LiteralFinder::LiteralFinder(std::string literal, bool folded) : lit_(std::move(literal)), folded_(folded) {
    if (lit_.empty()) return;
    first_ = static_cast<unsigned char>(lit_.front());
    last_ = static_cast<unsigned char>(lit_.back());
    // For a letter, OR-ing 0x20 maps exactly A-Z and a-z of that letter onto the small one, so the
    // compare of the two end bytes is exact, not only a filter.
    auto isLower = [](unsigned char c) { return c >= 'a' && c <= 'z'; };
    // Limited to letters because the bit would confuse others: "[" (0x5B) with 0x20 set becomes
    // "{" (0x7B).
    orFirst_ = folded && isLower(first_) ? 0x20 : 0;
    orLast_ = folded && isLower(last_) ? 0x20 : 0;
    __builtin_cpu_init();
#ifdef TOLVIK_FORCE_SSE2
    avx2_ = false;  // the build asks for the SSE2 path, so that it is tested on an AVX2 machine too
#else
    avx2_ = __builtin_cpu_supports("avx2");
#endif
}

bool LiteralFinder::equalAt(const char* p) const {
    const size_t m = lit_.size();
    if (!folded_) return std::memcmp(p, lit_.data(), m) == 0;
    // The callers have already matched both end bytes, so only the inner ones are folded and
    // compared; a literal of one or two bytes needs no step here.
    for (size_t i = 1; i + 1 < m; ++i)
        if (kFoldAscii[static_cast<unsigned char>(p[i])] != static_cast<unsigned char>(lit_[i])) return false;
    return true;
}

const char* LiteralFinder::findScalar(const char* p, size_t n) const {
    const size_t m = lit_.size();
    if (n < m) return nullptr;
    for (size_t i = 0; i + m <= n; ++i) {
        if ((static_cast<unsigned char>(p[i]) | orFirst_) != first_) continue;
        if ((static_cast<unsigned char>(p[i + m - 1]) | orLast_) != last_) continue;
        if (equalAt(p + i)) return p + i;
    }
    return nullptr;
}

const char* findSse2(const LiteralFinder& f, const char* p, size_t n) {
    const size_t m = f.lit_.size();
    const __m128i vf = _mm_set1_epi8(static_cast<char>(f.first_)),
                  vl = _mm_set1_epi8(static_cast<char>(f.last_));
    const __m128i of = _mm_set1_epi8(static_cast<char>(f.orFirst_)),
                  ol = _mm_set1_epi8(static_cast<char>(f.orLast_));
    size_t i = 0;
    // Both loads must stay inside the block, and the second reaches furthest. With m = 5 and n =
    // 40, blocks start at 0 and 16, and the byte loop takes over at 32.
    for (; i + m - 1 + 16 <= n; i += 16) {
        __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), of);
        __m128i b = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + m - 1)), ol);
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, vf), _mm_cmpeq_epi8(b, vl))));
        // Bit k stands for position i + k. Taking the lowest bit first makes the first hit the
        // earliest one.
        while (mask) {
            unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
            if (f.equalAt(p + i + bit)) return p + i + bit;
            // Clears the lowest set bit, the candidate that just failed.
            mask &= mask - 1;
        }
    }
    return f.findScalar(p + i, n - i);
}

// The attribute allows AVX2 instructions in this function alone, so it may be called only when
// avx2_ is set.
__attribute__((target("avx2"))) const char* findAvx2(const LiteralFinder& f, const char* p, size_t n) {
    const size_t m = f.lit_.size();
    const __m256i vf = _mm256_set1_epi8(static_cast<char>(f.first_)),
                  vl = _mm256_set1_epi8(static_cast<char>(f.last_));
    const __m256i of = _mm256_set1_epi8(static_cast<char>(f.orFirst_)),
                  ol = _mm256_set1_epi8(static_cast<char>(f.orLast_));
    size_t i = 0;
    for (; i + m - 1 + 32 <= n; i += 32) {
        __m256i a = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)), of);
        __m256i b = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + m - 1)), ol);
        unsigned mask = static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, vf), _mm256_cmpeq_epi8(b, vl))));
        while (mask) {
            unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
            if (f.equalAt(p + i + bit)) return p + i + bit;
            mask &= mask - 1;
        }
    }
    // Fewer than m + 31 bytes remain, enough for at most one 16-position step before the byte
    // loop.
    return findSse2(f, p + i, n - i);
}

const char* LiteralFinder::find(const char* p, size_t n) const {
    // An empty literal is found at once at the start, even in an empty block; the paths below rely
    // on at least one byte.
    if (lit_.empty()) return p;
    if (n < lit_.size()) return nullptr;
    return avx2_ ? findAvx2(*this, p, n) : findSse2(*this, p, n);
}

}  // namespace tolvik
