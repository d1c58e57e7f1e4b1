// The results list of the Search tab as a Qt table over the search's ResultTable: cell texts are made
// when a cell is asked for (the " #" column from the row's position), nothing is stored per row, sorts
// are the table's stable column sorts, and a run's rows appear all at once when the run ends.
#pragma once
#include <QItemSelection>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "search/result_table.h"
#include "search/search_run.h"
#include "views/file_table_model.h"

namespace tolvik {

class Captions;
class ConnectionMarks;
class TolvikState;

// Count and byte total of the selected rows; a row selected in several ranges counts once.
struct SelectionTotals {
    int64_t rows = 0;
    int64_t bytes = 0;  // sum of the stored sizes
};
SelectionTotals selectionTotals(const ResultTable& table, const QItemSelection& selection);

// The selected rows from the top of the list down, each once.
std::vector<int> selectedRowsTopDown(const QItemSelection& selection);

// Panel texts: " Selected: " + "#,##0"; " Size: " + FormatSize of the total, "0 Bytes" below 1.
QString selectedPanelText(const Captions& captions, int64_t rows);
QString sizePanelText(const Captions& captions, int64_t bytes);

class ResultsModel : public FileTableModel {
    Q_OBJECT
  public:
    explicit ResultsModel(TolvikState& state, QObject* parent = nullptr);
    ~ResultsModel() override;

    // The search run's sink for this list. The list is emptied at the run's first report (a click that
    // starts no run leaves it alone); rows go into the table unseen and appear, sorted by extension,
    // when the run ends or is stopped. Everything is also passed on to `also`, when given.
    class Fill : public ResultSink {
      public:
        explicit Fill(ResultsModel& model, ResultSink* also = nullptr) : model_(model), also_(also) {}
        void add(const FoundItem& item) override;
        void rowStatusChanged(size_t row) override;
        void contentFile(const std::string& path) override;
        void problem(const std::string& message) override;
        void finished(const SearchSummary& summary) override;

      private:
        void begin();
        ResultsModel& model_;
        ResultSink* also_;
        bool begun_ = false;
    };

    // A run on a worker: startRun() empties the list as the run's first report does; the worker fills
    // a table of its own (newRunTable()), sorted by its finished(), and takeRows() shows it when the
    // run has ended. The table is handed over whole, never shared while it grows.
    void startRun() { beginFill(); }
    std::unique_ptr<ResultTable> newRunTable() const;
    void takeRows(std::unique_ptr<ResultTable> table);

    const ResultTable& table() const { return *table_; }
    bool filling() const { return filling_; }
    // Empties the list (a new table, so a language change reaches the next run's folder texts).
    void clear();
    // Replaces the folder of each of `rows` by `rewrite` of it (the change-path dialog); rows whose
    // folder comes back unchanged keep it. Nothing else changes, the database files least of all.
    void rewriteFolders(const std::vector<int>& rows,
                        const std::function<std::string(std::string_view)>& rewrite);

    // Icons follow the show-icons setting; a run takes it at its start.
    // Row icons and the title image of column 0 follow it.
    void setShowIcons(bool on);
    // The titles, with each column's title image (column 0's only while icons are shown).
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool showIcons() const { return showIcons_; }

    // A left click on a column title: a sortable column (1-6) that is not the sort column becomes it,
    // ascending; the sort column again flips the direction; then the rows are sorted. Other columns do
    // nothing and return false. Column 1 carries the ascending mark from the start.
    bool headerClicked(int column);
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }

    // Header titles and the accessible name are read from the captions: call after a language change.
    void captionsChanged();

    // Rows of a database whose disk is not connected are shown in the disabled text colour, each cell
    // with the tooltip "Not connected: FOLDER"; repainted when the marks change.
    void setConnectionMarks(const ConnectionMarks* marks);
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    QString cellText(int row, int column) const override;
    QString filePath(int row) const;        // Folder + Name
    QString folderPath(int row) const;      // Folder
    int iconIndex(int row) const override;  // kNoFileIcon while icons are off

    int rowCount(const QModelIndex& parent = {}) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Drag data of the rows of `indexes`, in list order (views/results_actions.h); rows are only copied.
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    // Stable sort by a column; columns that do not sort (0, 7-10) leave the order as it is. Persistent
    // indexes (the selection, the current cell) follow their rows.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  private:
    void beginFill();
    void endFill(const SearchSummary& summary);

    TolvikState& state_;
    std::unique_ptr<ResultTable> table_;
    bool filling_ = false;
    bool showIcons_ = true;
    const ConnectionMarks* marks_ = nullptr;
    // The sort mark after a search's rows arrive: Extension, ascending, the order they come in.
    void markExtensionOrder();
    int sortColumn_ = static_cast<int>(Column::Name);
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

}  // namespace tolvik
