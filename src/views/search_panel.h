// The Search tab (SearchTabMain): the query row (query box and search type), the search side (Search
// button, the filters' roll-outs, the search-selection list with All / None / Invert) and the results
// side, split by SplitterSearch. Presses leave as signals; readOptions() gathers a run's options.
#pragma once
#include <QWidget>

class QComboBox;
class QLineEdit;
class QLabel;
class QPushButton;
class QSplitter;

namespace tolvik {

class Captions;
class DatabaseListModel;
class DatabaseListView;
class HoverHelp;
class ResultsPane;
class SearchFilters;
struct SearchOptions;
struct TypeaheadControls;
class TolvikState;

class SearchPanel : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kSideMin = 336;
    static constexpr int kSideMax = 450;

    SearchPanel(TolvikState& state, DatabaseListModel* selection, QWidget* parent = nullptr);

    ResultsPane* results() const { return results_; }
    DatabaseListView* selectionList() const { return list_; }
    // Reads the query row and the filters for a Search press (an empty size box shows 0 first); returns
    // the caption key of a notice when a size box is wrong, which then has the focus.
    const char* readOptions(SearchOptions& o);
    // The same options as they stand, changing no control (search as you type reads them so).
    const char* currentOptions(SearchOptions& o, QLineEdit** badBox = nullptr) const;
    // The Search button's caption follows the run.
    void setSearching(bool on, const Captions& c);
    void setCaptions(const Captions& c, bool searching);
    void registerHoverHelp(HoverHelp& h);
    void setGridLines(bool on);
    // The width of the search side, and the splitter set for a side of `side` pixels (kept in bounds).
    int sideWidth() const;
    void setSideWidth(int side, int total);
    // The query box takes the keyboard with its text selected, ready for typing.
    void focusQuery();
    // The controls search as you type reads and writes: the query row, the filters and the figures.
    TypeaheadControls typeaheadControls() const;

  Q_SIGNALS:
    // The Search button, or Enter in the query box or the content box.
    void searchPressed();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildQueryRow();
    QWidget* buildSide(DatabaseListModel* selection);
    void chainTabOrder();
    void layoutSelectButtons();

    TolvikState& state_;
    QWidget* queryRow_ = nullptr;
    QComboBox* query_ = nullptr;
    QComboBox* mode_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QWidget* side_ = nullptr;
    QPushButton* search_ = nullptr;
    SearchFilters* filters_ = nullptr;
    QLabel* listTitle_ = nullptr;
    DatabaseListView* list_ = nullptr;
    QWidget* selectButtons_ = nullptr;
    QPushButton* all_ = nullptr;
    QPushButton* none_ = nullptr;
    QPushButton* invert_ = nullptr;
    ResultsPane* results_ = nullptr;
};

}  // namespace tolvik
