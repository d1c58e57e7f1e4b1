/*
 * Sets up the tree view as a flat, single-selection list and turns header clicks and the Space key
 * into calls on its DatabaseListModel. The view keeps the column and direction of the last sort
 * that happened, and the header's mark is made to follow these rather than the click. Sorting is
 * done by the model, which may refuse; sortRefused then tells the outside.
 */
#include "views/database_list_view.h"

#include <QHeaderView>
#include <QKeyEvent>

#include "views/database_list_models.h"
#include "views/grid_lines.h"

namespace tolvik {

DatabaseListView::DatabaseListView(DatabaseListModel* model, const char* objectName, int sortColumn,
                                   QWidget* parent)
    : QTreeView(parent), model_(model), sortColumn_(sortColumn) {
    setObjectName(QLatin1String(objectName));
    setModel(model);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // Lets the tree measure one row for all, which holds because the style sheet below gives every
    // item the same height.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAlternatingRowColors(true);
    setTextElideMode(Qt::ElideMiddle);  // folders keep both ends
    setStyleSheet(QStringLiteral("QTreeView::item { height: 21px; }"));
    QHeaderView* h = header();
    h->setSectionsMovable(true);
    h->setFirstSectionMovable(false);
    h->setSectionsClickable(true);
    h->setSortIndicatorShown(true);
    h->setStretchLastSection(false);
    h->setMinimumHeight(24);
    h->setSectionResizeMode(0, QHeaderView::Fixed);
    h->resizeSection(0, 25);
    // Only draws the mark: the view's own sorting is not enabled, so the rows must already be in
    // this order.
    h->setSortIndicator(sortColumn_, Qt::AscendingOrder);
    installGridLines(this);
    connect(h, &QHeaderView::sectionClicked, this, &DatabaseListView::headerClicked);
}

int DatabaseListView::focusedSelectedRow() const {
    QItemSelectionModel* sel = selectionModel();
    const QModelIndex current = currentIndex();
    // The current index can remain after the selection is cleared, so both are tested.
    return sel && sel->hasSelection() && current.isValid() ? current.row() : -1;
}

void DatabaseListView::headerClicked(int column) {
    QHeaderView* h = header();
    // The header flipped its own mark already: put back ours, and change it only when the sort happens.
    h->setSortIndicator(sortColumn_, ascending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
    if (column == 0) return;
    // Sorted by column 2 ascending, a click on 2 asks for descending and the next for ascending
    // again; a click on column 3 starts ascending.
    const bool ascending = column == sortColumn_ ? !ascending_ : true;
    // After a refusal sortColumn_ and ascending_ stay as they were, so the next click on the same
    // title asks for the same sort again.
    if (!model_->sortRows(column, ascending)) {
        Q_EMIT sortRefused();
        return;
    }
    sortColumn_ = column;
    ascending_ = ascending;
    h->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void DatabaseListView::keyPressEvent(QKeyEvent* event) {
    // Space ticks the current row, whichever cell has the focus.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        const QModelIndex current = currentIndex();
        if (current.isValid()) model_->setTicked(current.row(), !model_->ticked(current.row()));
        // Accepted even without a current row, and kept from the base class, whose own Space
        // handling could act on the row a second time.
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void widenColumnsToTitles(QTreeView* view) {
    QHeaderView* h = view->header();
    // Starts at 1 because the tick column is fixed. Hidden columns report size 0 and would look
    // too narrow. A 60 pixel column whose title needs 85 grows to 85; one of 120 stays.
    for (int c = 1; c < h->count(); ++c)
        if (!h->isSectionHidden(c) && h->sectionSize(c) < h->sectionSizeHint(c))
            h->resizeSection(c, h->sectionSizeHint(c));
}

}  // namespace tolvik
