/*
 * Appends a quoted JSON literal to the caller's text in a single pass over the bytes. ASCII and
 * well-formed UTF-8 are copied, quotes, backslashes and control characters are escaped, and each
 * byte that starts no valid sequence is replaced.
 */
#include "core/json_text.h"

namespace tolvik {

void appendJsonString(std::string& out, std::string_view s) {
    out += '"';
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    for (size_t i = 0; i < n;) {
        unsigned char c = p[i];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
            ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else {
            // C0 and C1 could only start overlong forms and 80 to BF only continue a sequence, so
            // they get length 0.
            size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
            bool ok = len > 0 && i + len <= n && c <= 0xF4;
            for (size_t k = 1; ok && k < len; ++k) ok = (p[i + k] & 0xC0) == 0x80;
            if (ok && len == 3) {
                // E0 followed by less than A0 is overlong, and ED followed by more than 9F is a
                // surrogate.
                unsigned second = p[i + 1];
                ok = !(c == 0xE0 && second < 0xA0) && !(c == 0xED && second > 0x9F);
            }
            if (ok && len == 4) {
                // These bounds keep the code point within U+10000 to U+10FFFF.
                unsigned second = p[i + 1];
                ok = !(c == 0xF0 && second < 0x90) && !(c == 0xF4 && second > 0x8F);
            }
            if (ok) {
                out.append(s.substr(i, len));
                i += len;
            } else {
                out += "\xEF\xBF\xBD";
                // Only one byte is skipped, so the next is judged afresh: E2 82 41 gives two
                // replacement characters and then "A".
                ++i;
            }
        }
    }
    out += '"';
}

}  // namespace tolvik
