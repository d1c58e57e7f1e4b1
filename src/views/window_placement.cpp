#include "views/window_placement.h"

#include <algorithm>

namespace tolvik {

QRect placeOnScreen(const QRect& stored, const QRect& available, const QSize& minimum, bool centred) {
    if (available.isEmpty()) return stored;
    const int w = std::max(std::min(stored.width(), available.width()), minimum.width());
    const int h = std::max(std::min(stored.height(), available.height()), minimum.height());
    QRect r(stored.topLeft(), QSize(w, h));
    if (centred) {
        r.moveCenter(available.center());
    } else {
        // Inside the free area; a window larger than it (its minimum) keeps its top-left corner on it.
        r.moveLeft(std::max(available.left(), std::min(r.left(), available.right() + 1 - w)));
        r.moveTop(std::max(available.top(), std::min(r.top(), available.bottom() + 1 - h)));
    }
    return r;
}

}  // namespace tolvik
