// Text as a JSON string: the one escaping that the command line's outputs and the result export share;
// whatever the bytes, the string written is valid UTF-8 JSON.
#pragma once
#include <string>
#include <string_view>

namespace tolvik {

// `value` as a JSON string; bytes that are not UTF-8 become U+FFFD.
void appendJsonString(std::string& out, std::string_view value);

}  // namespace tolvik
