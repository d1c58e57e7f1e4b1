#include "core/terminal_text.h"

#include <gtest/gtest.h>

namespace tolvik {
namespace {

// Names holding escape sequences must not drive a terminal (issue: they were printed raw).
TEST(TerminalText, ControlCharactersComeOutEscaped) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain name.txt", "plain name.txt"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
        {"\x1B[31mred\x1B[0m", "\\033[31mred\\033[0m"},
        {std::string("nul\0x", 5), "nul\\000x"},
        {"del\x7F", "del\\177"},
        {"back\\slash", "back\\\\slash"},
        {"c1 \xC2\x9B"
         "2J",
         "c1 \\302\\2332J"},               // U+009B, the one-byte CSI
        {"\xC2\xA0nbsp", "\xC2\xA0nbsp"},  // U+00A0 is printable
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(escapeControlCharacters(c.in), c.out);
    }
}

}  // namespace
}  // namespace tolvik
