// The content filter: input byte 1 holds the flags (bit 0 case-sensitive, bit 1 whole words), the rest
// of the first line is the content query, everything after it the file's bytes. The answer must not
// depend on the size of the pieces the file is read in.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "search/content_filter.h"
#include "search/text_encoding.h"

using namespace tolvik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 16384) return 0;
    const bool sensitive = data[0] & 1, whole = data[0] & 2;
    const std::string_view in(reinterpret_cast<const char*>(data + 1), size - 1);
    auto [text, bytes] = fuzz::cutFirstLine(in);

    // The encoding helpers on their own.
    std::string out;
    const std::string enc = guessEncoding(bytes);
    if (convertEncoding(bytes, enc, "UTF-8", out) && !isValidUtf8(out))
        fuzz::fail("conversion to UTF-8 is not UTF-8");
    isValidUtf8(bytes, true);

    static const std::string file = fuzz::freshFolder("content") + "file.txt";
    fuzz::writeFile(file, bytes);
    const ContentQuery q = compileContentQuery(text);
    ContentFilter small(q, sensitive, whole, 16);
    ContentFilter large(q, sensitive, whole, 1 << 20);
    const bool a = small.test(file), b = large.test(file);
    if (a != b) fuzz::fail("the content test depends on the piece size");
    if (small.test(file) != a) fuzz::fail("a second test of the same file differs");
    return 0;
}
