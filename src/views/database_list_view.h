// The view of a database list (the index list and the search-selection list): fixed tick column, rows
// of one height, Space ticks the current row, a header click sorts the rows themselves (twice: the other
// way) and the sort mark moves only when the sort happens.
#pragma once
#include <QTreeView>

namespace tolvik {

class DatabaseListModel;

class DatabaseListView : public QTreeView {
    Q_OBJECT
  public:
    // `sortColumn` is the column the rows are first shown sorted by (ascending).
    DatabaseListView(DatabaseListModel* model, const char* objectName, int sortColumn, QWidget* parent);

    DatabaseListModel* listModel() const { return model_; }
    // The row with the keyboard focus while a row is selected, else -1.
    int focusedSelectedRow() const;
    // A click on the title of `column` (the header's own signal lands here).
    void headerClicked(int column);

  Q_SIGNALS:
    // The model refused to sort because the list's run works.
    void sortRefused();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    DatabaseListModel* model_ = nullptr;
    int sortColumn_;
    bool ascending_ = true;
};

// A title longer than its column (another language) widens the column; narrower titles keep widths.
void widenColumnsToTitles(QTreeView* view);

}  // namespace tolvik
