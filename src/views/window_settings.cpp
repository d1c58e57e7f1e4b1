#include "views/window_settings.h"

#include <QApplication>
#include <QHeaderView>
#include <QMainWindow>
#include <QScreen>
#include <QTreeView>
#include <array>
#include <span>

#include "store/database_lists.h"
#include "store/state.h"
#include "views/results_model.h"
#include "views/window_placement.h"

namespace tolvik {
namespace {

// Where each stored column of a list lives in its view.
struct ColumnMap {
    QTreeView* view;
    std::span<int32_t> widths, positions;
    int (*columnOf)(int stored);
};

std::array<ColumnMap, 3> columnMaps(const WindowLists& lists, Settings& s) {
    return {{
        {lists.results, s.results.widths, s.results.positions, [](int i) { return i + 1; }},
        {lists.selection, s.selectDb.widths, s.selectDb.positions, [](int i) { return i + 1; }},
        {lists.index, s.indexDb.widths, s.indexDb.positions,
         [](int i) { return static_cast<int>(kShownIndexColumns[static_cast<size_t>(i)]); }},
    }};
}

}  // namespace

void applyColumnLayouts(const WindowLists& lists, Settings s, int modifiedWidth) {
    // The default width of the Modified column is too narrow for a whole date and time in many locales:
    // while it holds the default, the column shows whole dates; a width the user chose stays.
    const size_t modified = static_cast<size_t>(Column::Modified) - 1;
    if (s.results.widths[modified] == Settings{}.results.widths[modified])
        s.results.widths[modified] = std::max(s.results.widths[modified], modifiedWidth);
    for (const ColumnMap& map : columnMaps(lists, s)) {
        QHeaderView* h = map.view->header();
        for (size_t i = 0; i < map.widths.size(); ++i) {
            const int column = map.columnOf(static_cast<int>(i));
            if (column < h->count() && map.widths[i] > 0) h->resizeSection(column, map.widths[i]);
        }
        for (size_t i = 0; i < map.positions.size(); ++i) {
            const int column = map.columnOf(static_cast<int>(i));
            const int to = map.positions[i];
            if (column >= h->count() || to < 1 || to >= h->count()) continue;  // the tick column stays first
            h->moveSection(h->visualIndex(column), to);
        }
    }
}

void collectColumnLayouts(const WindowLists& lists, Settings& s) {
    for (const ColumnMap& map : columnMaps(lists, s)) {
        QHeaderView* h = map.view->header();
        for (size_t i = 0; i < map.widths.size(); ++i) {
            const int column = map.columnOf(static_cast<int>(i));
            if (column >= h->count()) continue;
            map.widths[i] = h->sectionSize(column);
            map.positions[i] = h->visualIndex(column);
        }
    }
}

void placeWindow(QMainWindow& window, const Settings& s) {
    const QRect stored(s.left, s.top, s.width, s.height);
    QScreen* screen = QGuiApplication::screenAt(stored.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect placed = placeOnScreen(stored, screen ? screen->availableGeometry() : QRect(),
                                       window.minimumSize(), s.centred);
    if (!s.centred) {
        window.setGeometry(placed);
        return;
    }
    window.resize(placed.size());
    QRect r = window.frameGeometry();
    r.moveCenter(placed.center());
    window.move(r.topLeft());
}

void collectWindowPlace(const QMainWindow& window, bool inTray, Settings& s) {
    const Qt::WindowStates state = window.windowState();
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
    const int points = QString::fromStdString(state.vFontSize).trimmed().toInt(&sizeOk);
    QFont f = QApplication::font();
    if (!state.vFontName.empty()) f.setFamily(QString::fromStdString(state.vFontName));
    if (sizeOk && points > 0 && points < 100) f.setPointSize(points);
    QApplication::setFont(f);
}

}  // namespace tolvik
