/*
 * Moves column layouts, window geometry and the font between the settings and the live widgets.
 * Applying and collecting columns both walk the table built by columnMaps, so a width or place
 * goes back under the key it came from. The maps hold spans into a Settings object, not copies, so
 * collecting writes straight through them. Geometry is fitted to a screen by placeOnScreen on the
 * way in and read from the window on the way out.
 */
#include "views/window_settings.h"

#include <QApplication>
#include <QHeaderView>
#include <QMainWindow>
#include <QScreen>
#include <QTreeView>
#include <algorithm>
#include <array>
#include <span>

#include "store/column_places.h"
#include "store/database_lists.h"
#include "store/state.h"
#include "views/results_model.h"
#include "views/window_placement.h"

namespace tolvik {
namespace {

// Each list's stored widths and places: the width of settings key i is that of the view's column
// widthColumn(i); the places count over the list's stored column set.
struct ColumnMap {
    QTreeView* view;
    std::span<int32_t> widths, positions;
    StoredColumns stored;
    bool results;

    // For the two other lists key 0 is view column 1 and key 1 is column 2, so view column 0 has
    // no stored width.
    int widthColumn(size_t i) const { return results ? kStoredResultsColumnOf[i] : static_cast<int>(i) + 1; }
};

StoredColumns resultColumns() {
    StoredColumns set{kFileColumnCount, {}, {}};
    for (int c = 0; c < kFileColumnCount; ++c) set.viewOf.push_back(c);
    set.keyed.assign(kStoredResultsColumnOf.begin(), kStoredResultsColumnOf.end());
    return set;
}

// The spans point into `s`, so the maps must not be used after it is gone.
std::array<ColumnMap, 3> columnMaps(const WindowLists& lists, Settings& s) {
    return {{
        {lists.results, s.results.widths, s.results.positions, resultColumns(), true},
        {lists.selection, s.selectDb.widths, s.selectDb.positions, storedSearchColumns(), false},
        {lists.index, s.indexDb.widths, s.indexDb.positions, storedIndexColumns(), false},
    }};
}

}  // namespace

// `s` is taken by value because the widening below writes into it: the caller's settings keep the
// default width, so the next call still recognises it as the default.
void applyColumnLayouts(const WindowLists& lists, Settings s, int modifiedWidth) {
    // The default width of the Modified column is too narrow for a whole date and time in many locales:
    // while it holds the default, the column shows whole dates; a width the user chose stays.
    const auto storedModified = std::find(kStoredResultsColumnOf.begin(), kStoredResultsColumnOf.end(),
                                          static_cast<int>(Column::Modified));
    const size_t modified = static_cast<size_t>(storedModified - kStoredResultsColumnOf.begin());
    if (s.results.widths[modified] == kDefaultResultsLayout.widths[modified])
        s.results.widths[modified] = std::max(s.results.widths[modified], modifiedWidth);
    for (const ColumnMap& map : columnMaps(lists, s)) {
        QHeaderView* h = map.view->header();
        for (size_t i = 0; i < map.widths.size(); ++i) {
            const int column = map.widthColumn(i);
            // A stored width of zero or less leaves the column as wide as it is.
            if (column < h->count() && map.widths[i] > 0) h->resizeSection(column, map.widths[i]);
        }
        const std::vector<int> order = viewOrder(map.stored, storedOrder(map.stored, map.positions));
        // Places are filled from the left, and each column's visual index is looked up afresh
        // because every move shifts others. With order {0, 2, 1} on an unmoved header, place 1
        // pulls column 2 from visual index 2 to 1, which pushes column 1 to its place 2.
        for (size_t place = 0; place < order.size(); ++place)
            if (order[place] < h->count())
                h->moveSection(h->visualIndex(order[place]), static_cast<int>(place));
    }
}

void collectColumnLayouts(const WindowLists& lists, Settings& s) {
    for (const ColumnMap& map : columnMaps(lists, s)) {
        QHeaderView* h = map.view->header();
        for (size_t i = 0; i < map.widths.size(); ++i) {
            const int column = map.widthColumn(i);
            if (column < h->count()) map.widths[i] = h->sectionSize(column);
        }
        // The places of the columns the view no longer has are those the settings held (read or default).
        const std::vector<int> base = storedOrder(map.stored, map.positions);
        std::vector<int> shown;
        for (int place = 0; place < h->count(); ++place) shown.push_back(h->logicalIndex(place));
        // `base` has to be worked out before this call, which gets the same positions to write to.
        storePlaces(map.stored, base, shown, map.positions);
    }
}

void placeWindow(QMainWindow& window, const Settings& s) {
    const QRect stored(s.left, s.top, s.width, s.height);
    // The stored centre picks the screen; when it lies on none, the primary screen is used, and
    // without any screen the empty rectangle leaves the stored values unfitted.
    QScreen* screen = QGuiApplication::screenAt(stored.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect placed = placeOnScreen(stored, screen ? screen->availableGeometry() : QRect(),
                                       window.minimumSize(), s.centred);
    if (!s.centred) {
        window.setGeometry(placed);
        return;
    }
    // Centring goes by the frame, since move() places the frame's corner while resize() sets the
    // size without it.
    window.resize(placed.size());
    QRect r = window.frameGeometry();
    r.moveCenter(placed.center());
    window.move(r.topLeft());
}

void collectWindowPlace(const QMainWindow& window, bool inTray, Settings& s) {
    const Qt::WindowStates state = window.windowState();
    // Saved before the switch overwrites it, for a window that was never shown.
    const WindowState stored = s.windowState;
    switch (state & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) {
        case Qt::WindowMinimized:
            s.windowState = WindowState::Minimized;
            break;
        case Qt::WindowMaximized:
            s.windowState = WindowState::Maximized;
            break;
        case Qt::WindowFullScreen:
            s.windowState = WindowState::FullScreen;
            break;
        default:
            s.windowState = WindowState::Normal;
            break;
    }
    if (!window.isVisible() && !inTray && state == Qt::WindowNoState) s.windowState = stored;  // never shown
    if (inTray) s.windowState = WindowState::Minimized;
    // A maximised window saves the size it would return to: 800 by 600, say, not the whole screen.
    // An invalid rectangle leaves the former values in `s`.
    const QRect g = (state == Qt::WindowNoState) ? window.geometry() : window.normalGeometry();
    if (g.isValid()) {
        s.width = g.width();
        s.height = g.height();
        s.top = g.top();
        s.left = g.left();
    }
}

void applyStateFont(const DisplayOptions& state) {
    bool sizeOk = false;
    // Text such as "12pt" fails to convert, and like "0" or "100" it leaves the current size
    // alone.
    const int points = QString::fromStdString(state.vFontSize).trimmed().toInt(&sizeOk);
    QFont f = QApplication::font();
    if (!state.vFontName.empty()) f.setFamily(QString::fromStdString(state.vFontName));
    if (sizeOk && points > 0 && points < 100) f.setPointSize(points);
    QApplication::setFont(f);
}

}  // namespace tolvik
