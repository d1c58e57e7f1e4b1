// Encoding guess of a byte string (byte-order marks, UTF-8 validity, else ISO-8859-1) and conversion
// between named encodings with iconv. Used by the content filter.
#pragma once
#include <string>
#include <string_view>

#include "core/text.h"

namespace tolvik {

// isValidUtf8 (the one UTF-8 check) is in core/text.h.

// "UTF-8" (with or without byte-order mark), "UTF-16LE", "UTF-16BE" (by byte-order mark), "UTF-8"
// when the bytes are valid UTF-8, otherwise "ISO-8859-1". `isHead`: the bytes are the start of a
// longer text, so a sequence cut at the end does not count against UTF-8.
std::string guessEncoding(std::string_view bytes, bool isHead = false);

// Converts `text` from one named encoding to another. False (and `out` empty) when a character
// cannot be represented or the text is not in the source encoding.
bool convertEncoding(std::string_view text, const std::string& from, const std::string& to, std::string& out);

}  // namespace tolvik
