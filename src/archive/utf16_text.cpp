#include "archive/utf16_text.h"

#include <iconv.h>

#include <cerrno>

#include "core/line_file.h"

namespace tolvik {

Status decodeUtf16(std::string_view bytes, std::string& utf8) {
    utf8.clear();
    const char* encoding = "UTF-16LE";
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        bytes.remove_prefix(2);
    } else if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
               static_cast<unsigned char>(bytes[1]) == 0xFF) {
        encoding = "UTF-16BE";
        bytes.remove_prefix(2);
    } else {
        size_t zeroEven = 0, zeroOdd = 0;
        size_t probe = std::min<size_t>(bytes.size(), 4096);
        for (size_t i = 0; i < probe; ++i)
            if (bytes[i] == '\0') ++(i % 2 ? zeroOdd : zeroEven);
        if (zeroEven > zeroOdd) encoding = "UTF-16BE";
    }
    if (bytes.size() % 2 != 0) return Status::error("not UTF-16 text (odd number of bytes)");
    if (bytes.empty()) return Status::success();

    iconv_t cd = ::iconv_open("UTF-8", encoding);
    if (cd == reinterpret_cast<iconv_t>(-1)) return Status::error("no UTF-16 converter on this system");
    utf8.resize(bytes.size() * 2 + 16);  // every UTF-16 unit becomes at most 3 bytes, a pair 4
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* out = utf8.data();
    size_t outLeft = utf8.size();
    size_t r = ::iconv(cd, &in, &inLeft, &out, &outLeft);
    int err = errno;
    ::iconv_close(cd);
    if (r == static_cast<size_t>(-1)) {
        utf8.clear();
        return Status::error(err == EINVAL ? "not UTF-16 text (cut inside a character)"
                                           : "not UTF-16 text (broken character)");
    }
    utf8.resize(utf8.size() - outLeft);
    return Status::success();
}

Status convertUtf16FileToUtf8(const std::string& path) {
    std::string bytes, text;
    Status s = readWholeFile(path, bytes);
    if (!s) return s;
    s = decodeUtf16(bytes, text);
    if (!s) return Status::error(path + ": " + s.message);
    bytes.clear();
    bytes.shrink_to_fit();
    std::string out;
    out.reserve(text.size() + 1);
    for (auto line : splitTextLines(text)) {
        out.append(line);
        out.push_back('\n');
    }
    return writeFileAtomic(path, out);
}

}  // namespace tolvik
