/*
 * Names the likely encoding of a byte string and converts text between named encodings. The guess
 * always yields an answer, since ISO-8859-1 takes whatever the earlier tests refuse; it does not
 * strip a byte-order mark it recognises. Conversion builds its result in a local buffer and hands
 * it over only after complete success.
 */
#include "search/text_encoding.h"

#include <iconv.h>

#include <cerrno>

namespace tolvik {

std::string guessEncoding(std::string_view bytes, bool isHead) {
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return "UTF-8";
    if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE") return "UTF-16LE";
    if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFE\xFF") return "UTF-16BE";
    if (isValidUtf8(bytes, isHead)) return "UTF-8";
    return "ISO-8859-1";
}

bool convertEncoding(std::string_view text, const std::string& from, const std::string& to,
                     std::string& out) {
    out.clear();
    // Same encoding on both sides: the text is copied, but only when it really is in that encoding.
    if (from == to && from == "UTF-8") {
        if (!isValidUtf8(text)) return false;
        out.assign(text);
        return true;
    }
    if (from == to && from == "ISO-8859-1") {  // every byte is a character
        out.assign(text);
        return true;
    }
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string result(text.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* o = result.data();
    size_t outLeft = result.size();
    bool ok = true;
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &o, &outLeft) == static_cast<size_t>(-1)) {
            // iconv has already moved in and inLeft past what it converted, so the loop resumes
            // there. The output pointer is rebuilt from the used count because resize may move the
            // buffer.
            if (errno == E2BIG) {
                size_t used = result.size() - outLeft;
                result.resize(result.size() * 2);
                o = result.data() + used;
                outLeft = result.size() - used;
                continue;
            }
            ok = false;
            break;
        }
    }
    // A call without input writes any closing shift sequence a stateful target encoding needs.
    if (ok && iconv(cd, nullptr, nullptr, &o, &outLeft) == static_cast<size_t>(-1)) ok = false;
    iconv_close(cd);
    if (!ok) return false;
    result.resize(result.size() - outLeft);
    out = std::move(result);
    return true;
}

}  // namespace tolvik
