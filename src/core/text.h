// Small byte-text helpers shared by every layer (header-only, so the lowest layers can use them too):
// trimming blanks and control characters, splitting a text into lines at LF, CR LF or CR, replacing
// every occurrence of a text, checking UTF-8, and the two markers of the program's file formats.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tolvik {

// First line of the catalogue and of every item file.
inline constexpr std::string_view kDatabaseHeader = ";Databases - NOT EDIT - v.2020";
// Joins the fields of database-file lines and the folders of a stored folder list (vSeparatorFields).
inline constexpr std::string_view kFieldSeparator = "[///]";
inline constexpr size_t kSepLen = kFieldSeparator.size();  // its length in bytes

// `text` with every occurrence of `from` replaced by `to`, left to right, never searching replaced
// text again. An empty `from` changes nothing.
inline std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    if (from.empty()) return std::string(text);
    size_t pos = 0;
    for (size_t hit; (hit = text.find(from, pos)) != std::string_view::npos; pos = hit + from.size()) {
        out.append(text.substr(pos, hit - pos));
        out.append(to);
    }
    out.append(text.substr(pos));
    return out;
}

// Blanks, tabs and the other control characters (bytes up to and including the blank) removed at
// both ends.
inline std::string_view trimView(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

// The lines of a text, ended by LF, CR LF or CR; a final line ending does not start another line.
inline std::vector<std::string_view> splitTextLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// True when every byte sequence is valid UTF-8. With `allowCutEnd`, an incomplete sequence at the
// very end counts as valid (the text is the head of a longer one).
inline bool isValidUtf8(std::string_view bytes, bool allowCutEnd = false) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        unsigned lo = 0x80, hi = 0xBF;  // range of the second byte
        if (c >= 0xC2 && c <= 0xDF)
            len = 2;
        else if (c == 0xE0)
            len = 3, lo = 0xA0;
        else if (c >= 0xE1 && c <= 0xEC)
            len = 3;
        else if (c == 0xED)
            len = 3, hi = 0x9F;  // no surrogates
        else if (c >= 0xEE && c <= 0xEF)
            len = 3;
        else if (c == 0xF0)
            len = 4, lo = 0x90;
        else if (c >= 0xF1 && c <= 0xF3)
            len = 4;
        else if (c == 0xF4)
            len = 4, hi = 0x8F;
        else
            return false;
        for (size_t k = 1; k < len; ++k) {
            if (i + k >= n) return allowCutEnd;
            unsigned char b = s[i + k];
            if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return false;
        }
        i += len;
    }
    return true;
}

// Equal byte for byte, ASCII letters compared without case (volume identifiers and mount points).
inline bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace tolvik
