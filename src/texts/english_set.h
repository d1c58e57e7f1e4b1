// The built-in English texts of every caption key, in table order.
#pragma once
#include <string_view>
#include <utility>
#include <vector>

namespace tolvik {

struct CaptionDefault {
    std::string_view key;
    std::string_view text;
};

const std::vector<CaptionDefault>& englishSet();

}  // namespace tolvik
