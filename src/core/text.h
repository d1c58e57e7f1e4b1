// Small byte-text helpers shared by every layer (header-only, so the lowest layers can use them too):
// trimming blanks and control characters, splitting a text into lines at LF, CR LF or CR.
#pragma once
#include <string_view>
#include <vector>

namespace tolvik {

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

}  // namespace tolvik
