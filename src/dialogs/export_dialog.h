// The Export dialog: a ticked copy of the index list (ticking marks "Queued", sortable by column),
// the archive written by the core's export, its log, and no closing while an export runs.
#pragma once
#include <QAbstractTableModel>
#include <QDialog>
#include <functional>
#include <vector>

#include "core/database_entry.h"
#include "store/database_lists.h"
#include "store/state.h"

class QPlainTextEdit;
class QPushButton;
class QTreeView;

namespace tolvik {

// VSTExportDB's rows: the index list's columns (column 0 the tick box) and its ListRole texts.
class ExportListModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    static constexpr int kColumns = kIndexColumnCount;  // the index list's columns
    explicit ExportListModel(const TolvikState& state, QObject* parent = nullptr);

    void setRows(const std::vector<IndexRow>& indexList);  // copies, nothing ticked
    // Ticked rows in list order.
    std::vector<DatabaseEntry> tickedEntries() const;
    const std::vector<IndexRow>& rows() const { return rows_; }
    // Column titles from the captions in force.
    void retranslate();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Stable; two rows equal on the column keep their order.
    void sort(int column, Qt::SortOrder order) override;

    // Negative, zero or positive as a sorts before, with or after b on `column` in ascending order.
    static int compareRows(const DatabaseEntry& a, const DatabaseEntry& b, int column);

  private:
    const TolvikState& s_;
    std::vector<IndexRow> rows_;
};

class WorkerJob;

class TExportDBMain : public QDialog {
    Q_OBJECT
  public:
    explicit TExportDBMain(TolvikState& state, QWidget* parent = nullptr);
    void retranslate();

    // SaveDialogExport: the archive's file name, or empty when the user cancels.
    std::function<QString(QWidget* parent)> chooseExportFile;

    // Fills the list from the index list (nothing ticked).
    void setIndexRows(const std::vector<IndexRow>& indexList);
    // Idle, log cleared, greeting written.
    void FormShow();
    // Starts the export on a worker: nothing without a ticked row, while busy or when the file choice
    // is cancelled.
    void BitBtnOkClick();
    // Returns when the export in progress has ended (at once when none runs), running the events.
    void waitForExport();
    void BitBtnCancelClick();
    bool idle() const { return idle_; }
    ExportListModel* model() const { return model_; }

  Q_SIGNALS:
    void exportFinished();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

  private:
    void buildList();
    void appendLog(const QString& line);

    TolvikState& s_;
    bool idle_ = true;
    WorkerJob* worker_;
    ExportListModel* model_;
    QTreeView* VSTExportDB;
    QPlainTextEdit* MemoLog;
    QPushButton* BitBtnOk;
    QPushButton* BitBtnCancel;
};

}  // namespace tolvik
