// The Index Menu tab (IndexTabMain): the button row (New, Edit, Delete, Import, Export, Index, Statistics)
// whose presses leave as signals, the index list with its status row (Indexed, Item, Time, Database), and the
// tree preview's frame (its switch, title and indicator) under SplitterIndexHor.
#pragma once
#include <QWidget>

class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class QSplitter;
class QTreeView;

namespace tolvik {

class Captions;
class DatabaseListModel;
class DatabaseListView;
class HoverHelp;
class IndicatorShape;
class TreePreview;
struct IndexPanels;
class TolvikState;

class IndexPanel : public QWidget {
    Q_OBJECT
  public:
    IndexPanel(TolvikState& state, DatabaseListModel* list, QWidget* parent = nullptr);

    DatabaseListView* list() const { return list_; }
    TreePreview* treePreview() const { return preview_; }
    bool treePreviewOn() const;
    void setTreePreviewOn(bool on);

    // The Index button's caption follows the run.
    void setIndexing(bool on, const Captions& c);
    // The status row: the run's figures while it works (`panels`), the captions alone when null.
    void showRunPanels(const IndexPanels* panels, const Captions& c);
    void setCaptions(const Captions& c, bool indexing);
    void registerHoverHelp(HoverHelp& h);
    void setGridLines(bool on);

  Q_SIGNALS:
    void newPressed();
    void editPressed();
    void deletePressed();
    void importPressed();
    void exportPressed();
    void indexPressed();
    void statisticsPressed();
    // The History button beside the tree preview, or History in the list's context menu: the history of
    // the focused database's index runs.
    void historyPressed();
    // Verify in the list's context menu: read the focused database's files again against their
    // fingerprints (offered while no index run works).
    void verifyPressed();
    // A header click while the index run works: the list keeps its order.
    void sortRefused();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* buildButtons();
    QWidget* buildList(DatabaseListModel* model);
    QWidget* buildTreeFrame();
    void connectPreview(QSplitter* treeSplit);
    void layoutStatus();

    TolvikState& state_;
    QWidget* buttons_ = nullptr;
    QPushButton* new_ = nullptr;
    QPushButton* edit_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* import_ = nullptr;
    QPushButton* export_ = nullptr;
    QPushButton* index_ = nullptr;
    QPushButton* statistics_ = nullptr;
    QWidget* divide_ = nullptr;
    QSplitter* splitter_ = nullptr;
    DatabaseListView* list_ = nullptr;
    QWidget* status_ = nullptr;
    QLabel* indexed_ = nullptr;
    QLabel* file_ = nullptr;
    QLabel* time_ = nullptr;
    QLabel* database_ = nullptr;
    QWidget* treeFrame_ = nullptr;
    QCheckBox* treeSwitch_ = nullptr;
    QPushButton* history_ = nullptr;
    QAction* historyAction_ = nullptr;
    QAction* verifyAction_ = nullptr;
    QLabel* treeTitle_ = nullptr;
    IndicatorShape* treeBusy_ = nullptr;
    QTreeView* folders_ = nullptr;
    QTreeView* items_ = nullptr;
    TreePreview* preview_ = nullptr;
};

}  // namespace tolvik
