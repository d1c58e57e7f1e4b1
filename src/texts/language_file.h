// Reading of a language file's text into the caption variables. Never fails: lines that name no known
// key are skipped, short lines give empty texts, and only the keys the text names change.
#pragma once
#include <string_view>

#include "texts/captions.h"

namespace tolvik {

// Applies every line of a language file (UTF-8, LF or CR LF ends, a byte-order mark at the start
// skipped). A line is trimmed; characters 1-8 are the key (case matters), 9-10 separators, 11 up to the
// next-to-last the text (trimmed; a padded key gets one blank each side), the last a closing character.
// A later line for a key wins. Returns the number of lines that set a caption.
int applyLanguageText(Captions& captions, std::string_view fileText);

}  // namespace tolvik
