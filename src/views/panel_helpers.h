// Small helpers the window's panels share: the text of a caption key in the language loaded now, as
// Qt shows it, and a widget given its object name as it is built. Header only.
#pragma once
#include <QString>
#include <string_view>

#include "texts/captions.h"

namespace tolvik {

inline QString captionText(const Captions& captions, std::string_view key) {
    const std::string& text = captions.get(key);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// `w`, named `name` (the names tests and the settings find controls by).
template <class W>
W* named(W* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

}  // namespace tolvik
