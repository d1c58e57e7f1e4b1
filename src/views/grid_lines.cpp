/*
 * Draws cells the standard way and adds a right and a bottom line to each while the option is on.
 * The free functions find a view's delegate by its type, so the on/off state lives in the delegate
 * alone.
 */
#include "views/grid_lines.h"

#include <QAbstractItemView>
#include <QPainter>

namespace tolvik {

QSize GridLinesDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    // The tallest of three wins: a font 24 high gives at least 28, while one 15 high gives 19, so
    // kRowHeight decides unless the standard hint is larger.
    s.setHeight(std::max({s.height(), kRowHeight, option.fontMetrics.height() + 4}));
    return s;
}

void GridLinesDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    if (!gridLines_) return;
    painter->save();
    // Between the base colour and the text colour: visible on both row colours and on a dark theme.
    const QColor base = option.palette.color(QPalette::Base);
    const QColor text = option.palette.color(QPalette::Text);
    // Four parts base to one part text: white 255 with black 0 gives 204, a dark base 30 with text
    // 230 gives 70.
    painter->setPen(QColor((base.red() * 4 + text.red()) / 5, (base.green() * 4 + text.green()) / 5,
                           (base.blue() * 4 + text.blue()) / 5));
    const QRect r = option.rect;
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->drawLine(r.topRight(), r.bottomRight());
    painter->restore();
}

GridLinesDelegate* installGridLines(QAbstractItemView* view) {
    if (auto* d = qobject_cast<GridLinesDelegate*>(view->itemDelegate())) return d;
    auto* d = new GridLinesDelegate(view);
    // The view does not take ownership of a delegate; the parent given above deletes it.
    view->setItemDelegate(d);
    return d;
}

void setGridLines(QAbstractItemView* view, bool on) {
    installGridLines(view)->setGridLines(on);
    view->viewport()->update();
}

bool gridLinesShown(const QAbstractItemView* view) {
    const auto* d = qobject_cast<const GridLinesDelegate*>(view->itemDelegate());
    return d && d->gridLines();
}

}  // namespace tolvik
