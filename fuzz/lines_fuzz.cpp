// Item and path line splitting, the older generation's line conversion and UTF-16 decoding.
#include <cstdint>
#include <string>
#include <string_view>

#include "archive/import_databases.h"
#include "archive/utf16_text.h"
#include "fuzz_support.h"
#include "index/database_files.h"
#include "search/text_encoding.h"

using namespace tolvik;

namespace {

// True when the bytes of `part` lie within those of `whole`, judged by address and not by content,
// so a view of an equal text elsewhere fails. An empty view passes first, because a default one
// has a null pointer that lies in no line.
bool inside(std::string_view part, std::string_view whole) {
    return part.empty() ||
           (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);

    for (std::string_view line : fuzz::lines(in)) {
        ItemLine item;
        if (splitItemLine(line, item)) {
            if (!inside(item.folder, line) || !inside(item.name, line) || !inside(item.size, line) ||
                !inside(item.time, line))
                fuzz::fail("splitItemLine gave a view outside its line");
        }
        std::string_view number, folder;
        if (splitPathLine(line, number, folder)) {
            if (!inside(number, line) || !inside(folder, line))
                fuzz::fail("splitPathLine view outside its line");
        }
        // The line's own length serves as the number, so the expected start is known: a line of 5
        // bytes must come back beginning with "5" and the separator. rfind from position 0 tests
        // the start only.
        std::string converted = convertV5PathLine(static_cast<int64_t>(line.size()), line, kFieldSeparator);
        if (converted.rfind(std::to_string(line.size()) + std::string(kFieldSeparator), 0) != 0)
            fuzz::fail("convertV5PathLine lost its number");
        std::string out;
        if (convertV5ItemLine(line, kFieldSeparator, out)) {
            if (out.find(kFieldSeparator) == std::string::npos)
                fuzz::fail("convertV5ItemLine gave no separator");
        }
    }

    std::string utf8;
    // Arbitrary bytes may be refused; only an accepted text has to be valid UTF-8 and split
    // cleanly.
    if (decodeUtf16(in, utf8)) {
        if (!isValidUtf8(utf8)) fuzz::fail("decodeUtf16 gave invalid UTF-8");
        for (std::string_view l : splitTextLines(utf8))
            if (l.find('\n') != std::string_view::npos)
                fuzz::fail("splitTextLines left a line end in a line");
    }
    // This time the raw input is split, so the splitter also meets bytes that are not valid UTF-8.
    for (std::string_view l : splitTextLines(in))
        if (!inside(l, in)) fuzz::fail("splitTextLines view outside its text");
    return 0;
}
