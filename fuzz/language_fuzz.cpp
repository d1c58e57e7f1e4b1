// The language-file loader: the input is a language file's text. Applying it twice gives the same
// captions, and every caption is valid to fetch.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "texts/language_file.h"

using namespace tolvik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Captions a, b;
    const int n = applyLanguageText(a, text);
    if (n < 0) fuzz::fail("a negative count of lines applied");
    applyLanguageText(b, text);
    applyLanguageText(b, text);
    for (std::string_view key : Captions::keys())
        if (a.get(key) != b.get(key)) fuzz::fail("applying the same text twice changes a caption");
    return 0;
}
