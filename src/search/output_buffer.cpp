#include "search/output_buffer.h"

#include <emmintrin.h>

namespace tolvik {

namespace {

inline char tsvEscape(char c) { return c == '\\' ? '\\' : c == '\t' ? 't' : c == '\r' ? 'r' : 'n'; }

// Sixteen bytes at q, escaped for a tsv cell into p (room for 32): the end of what was written, and in
// `used` how many of the sixteen bytes it took (all, or up to and with the first one escaped).
inline char* escape16(char* p, const char* q, unsigned valid, unsigned& used) {
    const __m128i backslash = _mm_set1_epi8('\\'), tab = _mm_set1_epi8('\t'), cr = _mm_set1_epi8('\r'),
                  lf = _mm_set1_epi8('\n');
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, backslash), _mm_cmpeq_epi8(v, tab)),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit)) & ((1u << valid) - 1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    if (mask == 0) {
        used = valid;
        return p + valid;
    }
    const unsigned k = static_cast<unsigned>(__builtin_ctz(mask));
    p[k] = '\\';
    p[k + 1] = tsvEscape(q[k]);
    used = k + 1;
    return p + k + 2;
}

}  // namespace

void putTsvCell(Output& out, std::string_view s) {
    char* p = out.room(2 * s.size() + 32);
    const char* q = s.data();
    size_t left = s.size();
    unsigned used;
    while (left >= 16) {
        p = escape16(p, q, 16, used);
        q += used;
        left -= used;
    }
    if (left > 0) {
        // The last bytes go through a copy of their own: reading on past the text could cross into a
        // page that is not there.
        char tail[32] = {};  // each look reads sixteen bytes from a place among the first sixteen
        std::memcpy(tail, q, left);
        const char* t = tail;
        while (left > 0) {
            p = escape16(p, t, static_cast<unsigned>(left), used);
            t += used;
            left -= used;
        }
    }
    out.commit(p);
}

std::string tsvEscaped(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == '\\' || c == '\t' || c == '\r' || c == '\n') {
            out += '\\';
            out += tsvEscape(c);
        } else {
            out += c;
        }
    }
    return out;
}

void putDecimal(Output& out, int64_t v) {
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    char* p = out.room(24);
    uint64_t u = static_cast<uint64_t>(v);
    if (v < 0) {
        *p++ = '-';
        u = 0 - u;
    }
    unsigned digits = 1;  // counted first, so the digits go straight to their places
    for (uint64_t t = u; t >= 10; t /= 10) ++digits;
    char* const end = p + digits;
    char* b = end;
    while (u >= 100) {  // two digits a step
        const unsigned r = static_cast<unsigned>(u % 100);
        u /= 100;
        *--b = kPairs[2 * r + 1];
        *--b = kPairs[2 * r];
    }
    if (u >= 10) {
        *--b = kPairs[2 * u + 1];
        *--b = kPairs[2 * u];
    } else {
        *--b = static_cast<char>('0' + u);
    }
    out.commit(end);
}

}  // namespace tolvik
