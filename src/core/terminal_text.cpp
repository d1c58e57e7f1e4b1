/*
 * Makes text harmless to a terminal's state while leaving it unchanged for pipes and files.
 * forTerminal asks isTerminal about the stream and, for a terminal, passes the text through
 * escapeControlCharacters.
 */
#include "core/terminal_text.h"

#include <unistd.h>

namespace tolvik {

namespace {

// Three digits always, so a digit that follows in the text cannot be read as part of the escape:
// 0x1B gives \033.
void appendOctal(std::string& out, unsigned char c) {
    out += '\\';
    out += static_cast<char>('0' + ((c >> 6) & 7));
    out += static_cast<char>('0' + ((c >> 3) & 7));
    out += static_cast<char>('0' + (c & 7));
}

}  // namespace

std::string escapeControlCharacters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // C1 controls are C2 followed by 80 to 9F in UTF-8. Both bytes are consumed together:
        // U+009B becomes \302\233.
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            appendOctal(out, c);
            appendOctal(out, static_cast<unsigned char>(text[++i]));
            continue;
        }
        // Bytes from 0x80 up pass, keeping accented letters whole. The backslash is held back to
        // be doubled, so a real one differs from an escape.
        if (c >= 0x20 && c != 0x7F && c != '\\') {
            out += static_cast<char>(c);
            continue;
        }
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\a':
                out += "\\a";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\v':
                out += "\\v";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                appendOctal(out, c);
        }
    }
    return out;
}

bool isTerminal(std::FILE* stream) {
    // Both answers are fixed at the first call, whichever stream it asks about; a later
    // redirection goes unnoticed.
    static const bool out = ::isatty(STDOUT_FILENO) == 1;
    static const bool err = ::isatty(STDERR_FILENO) == 1;
    if (stream == stdout) return out;
    if (stream == stderr) return err;
    return ::isatty(::fileno(stream)) == 1;
}

std::string forTerminal(std::string_view text, std::FILE* stream) {
    return isTerminal(stream) ? escapeControlCharacters(text) : std::string(text);
}

}  // namespace tolvik
