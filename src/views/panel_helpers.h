// Caption lookup for the window's panels: the text of a caption key in the language loaded now, as Qt
// shows it. Header only.
#pragma once
#include <QString>
#include <string_view>

#include "texts/captions.h"

namespace tolvik {

inline QString captionText(const Captions& captions, std::string_view key) {
    const std::string& text = captions.get(key);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace tolvik
