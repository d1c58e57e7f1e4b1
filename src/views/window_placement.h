// Where the main window opens: the size and place the settings file stores, fitted to the screen, so a
// stored value out of all bounds never gives a window off every screen or larger than it.
#pragma once
#include <QRect>
#include <QSize>

namespace tolvik {

// `stored` fitted to `available` (a screen's free area): never larger than it (nor smaller than
// `minimum`), and inside it; `centred` places it in the middle instead. An empty `available` (no screen
// known) leaves the size and place as stored.
QRect placeOnScreen(const QRect& stored, const QRect& available, const QSize& minimum, bool centred);

}  // namespace tolvik
