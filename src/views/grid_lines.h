// Grid lines of the window's lists: a delegate that draws each cell's right and bottom border while the
// option is on, and keeps rows at least the lists' row height whatever the font.
#pragma once
#include <QStyledItemDelegate>

class QAbstractItemView;

namespace tolvik {

class GridLinesDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    static constexpr int kRowHeight = 21;

    explicit GridLinesDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

    void setGridLines(bool on) { gridLines_ = on; }
    bool gridLines() const { return gridLines_; }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

  private:
    bool gridLines_ = true;
};

// Gives `view` a grid-line delegate (on) unless it has one; returns it.
GridLinesDelegate* installGridLines(QAbstractItemView* view);
// Switches the grid lines of `view` (installing the delegate when missing) and repaints it.
void setGridLines(QAbstractItemView* view, bool on);
// True when `view` draws grid lines.
bool gridLinesShown(const QAbstractItemView* view);

}  // namespace tolvik
