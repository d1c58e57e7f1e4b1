// The window's part of the settings file: the column widths and orders of the three lists (one table
// maps each list's stored columns to its view's), the window's place, size and state, and the font.
#pragma once
#include "store/settings.h"

class QMainWindow;
class QTreeView;

namespace tolvik {

class TolvikState;

struct WindowLists {
    QTreeView* results;
    QTreeView* selection;
    QTreeView* index;
};

// Applies the stored widths and orders (the tick column stays first). While the Modified column of the
// results holds its default width, it gets at least `modifiedWidth`, so a whole date fits.
void applyColumnLayouts(const WindowLists& lists, Settings s, int modifiedWidth);
// Reads the widths and orders back into `s`.
void collectColumnLayouts(const WindowLists& lists, Settings& s);

// Places and sizes the window as stored, fitted to the screen it opens on (out of bounds: not applied).
void placeWindow(QMainWindow& window, const Settings& s);
// The window's state, size and place into `s`; `inTray` counts as minimised.
void collectWindowPlace(const QMainWindow& window, bool inTray, Settings& s);

// The font the state names (family, and a size between 1 and 99 points) for the whole program.
void applyStateFont(const DisplayOptions& state);

}  // namespace tolvik
