// The older generation's text files are UTF-16 (either byte order, with or without a byte-order
// mark); these turn them into the UTF-8 lines the program uses everywhere else.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/text.h"

namespace tolvik {

// Decodes UTF-16 bytes to UTF-8. A leading byte-order mark picks the byte order and is dropped;
// without one, the byte order is guessed from where the zero bytes of ASCII text fall (little-endian
// when undecided). Fails for an odd byte count or a broken surrogate pair.
Status decodeUtf16(std::string_view bytes, std::string& utf8);

// Reads a UTF-16 file and writes it back in place as UTF-8 lines, each ended by LF (CR LF and CR
// ends become LF). Streams in blocks: memory does not depend on the file's size.
Status convertUtf16FileToUtf8(const std::string& path);

}  // namespace tolvik
