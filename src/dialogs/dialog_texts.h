// Small conversions between the core's UTF-8 texts and Qt's, and caption lookup for the dialogs.
// Header only; used by every dialog.
#pragma once
#include <QString>
#include <string>
#include <string_view>

#include "texts/captions.h"

namespace tolvik {

inline QString qtext(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
inline std::string utf8(const QString& s) { return s.toUtf8().toStdString(); }
inline QString captionText(const Captions& captions, std::string_view key) {
    return qtext(captions.get(key));
}

}  // namespace tolvik
