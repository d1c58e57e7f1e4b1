/*
 * Cuts a language text into lines and stores the text of each known key, working through a view
 * that shrinks from the front.
 */
#include "texts/language_file.h"

#include <string>

#include "core/text.h"

namespace tolvik {

namespace {

constexpr size_t kKeyLength = 8;
constexpr size_t kTextStart = 10;  // character 11

}  // namespace

int applyLanguageText(Captions& captions, std::string_view text) {
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (text.substr(0, bom.size()) == bom) text.remove_prefix(bom.size());
    int applied = 0;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = trimView(text.substr(0, nl));
        // The last line may lack a line feed; npos + 1 would wrap to 0 and the loop would never
        // end.
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (line.size() < kKeyLength) continue;
        std::string_view key = line.substr(0, kKeyLength);
        if (!Captions::isKey(key)) continue;
        std::string value;
        // A 14-character line gives the 3 characters from index 10; with 11 or fewer the text is
        // empty.
        if (line.size() > kTextStart + 1)
            value = trimView(line.substr(kTextStart, line.size() - kTextStart - 1));
        if (Captions::isPadded(key)) value = " " + value + " ";
        captions.set(key, std::move(value));
        ++applied;
    }
    return applied;
}

}  // namespace tolvik
