// Names printed to a terminal: control characters (and the C1 controls of UTF-8) shown escaped, as
// ls does, so a name cannot move the cursor or recolour the screen; pipes and files get the bytes unchanged.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

namespace tolvik {

// `text` with every control byte written as a C escape ("\n", "\t", "\033" …), every C1 control
// (U+0080 to U+009F) as the octal escapes of its two bytes, and "\" as "\\". Everything else unchanged.
std::string escapeControlCharacters(std::string_view text);

// True when the stream is a terminal (asked once per stream and remembered).
bool isTerminal(std::FILE* stream);

// escapeControlCharacters(text) when `stream` is a terminal, else the text unchanged.
std::string forTerminal(std::string_view text, std::FILE* stream = stdout);

}  // namespace tolvik
