// The history of one database's index runs: the runs with their counts, and under them the entries the
// chosen run (or every run from it on) added, removed, modified or moved, in a list that sorts, filters by
// kind of change, copies paths and exports. Reads the history file only; never changes it.
#pragma once
#include <QAbstractTableModel>
#include <QDialog>
#include <QSortFilterProxyModel>
#include <vector>

#include "history/run_history.h"
#include "texts/captions.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeView;

namespace tolvik {

class HistoryRunsModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { Run, Time, Entries, Added, Removed, Modified, Moved, Gained, Lost, Note, ColumnCount };
    explicit HistoryRunsModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    void setRuns(std::vector<RunSummary> runs);
    void setTitles(QStringList titles, QString firstIndex, QString notListed);
    const std::vector<RunSummary>& runs() const { return runs_; }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    std::vector<RunSummary> runs_;
    QStringList titles_;
    QString firstIndex_, notListed_;
};

// One changed entry as the list keeps it.
struct ChangeRow {
    int64_t run = 0;
    Change change = Change::Added;
    char kind = 'a';
    int64_t size = 0, time = 0, oldSize = 0, oldTime = 0;
    QString path, oldPath;
    std::string rawPath, rawOldPath;  // the bytes, for an export
};

class HistoryChangesModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { ChangeColumn, Path, Size, Time, Before, Run, ColumnCount };
    static constexpr int kSortRole = Qt::UserRole + 1;
    explicit HistoryChangesModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    void setRows(std::vector<ChangeRow> rows);
    void setTitles(QStringList titles, QStringList changeWords);
    const ChangeRow& row(int r) const { return rows_[static_cast<size_t>(r)]; }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // The cell an export writes: a path's own bytes, numbers plain, times as shown.
    std::string exportText(int row, int column) const;

  private:
    std::vector<ChangeRow> rows_;
    QStringList titles_, words_;
};

// Shows the kinds of change whose bit (changeBit) is set.
class ChangeKindFilter : public QSortFilterProxyModel {
    Q_OBJECT
  public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setKinds(unsigned kinds);

  protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

  private:
    unsigned kinds_ = 15;
};

class HistoryDialog : public QDialog {
    Q_OBJECT
  public:
    // `request` names the database (folder, RealName, title); the dialog reads its history at once.
    HistoryDialog(const Captions& captions, HistoryRequest request, QWidget* parent = nullptr);

    QTreeView* runsView() const { return runsView_; }
    QTreeView* changesView() const { return changesView_; }
    HistoryChangesModel* changes() const { return changes_; }
    ChangeKindFilter* filter() const { return filter_; }
    QCheckBox* sinceBox() const { return since_; }
    QCheckBox* kindBox(Change change) const;
    // What reading the history said when it failed (empty when it read).
    const QString& problem() const { return problem_; }

    // The selected changes' paths, one a line, in the list's order (Ctrl+C and the button).
    QString selectedPaths() const;
    void copyPaths();
    // Writes the shown changes, in the list's order, as tab-separated lines with a header line.
    Status exportTo(const QString& path) const;

  private:
    void loadRuns();
    void loadChanges();
    void applyKinds();
    void exportClicked();

    const Captions& captions_;
    HistoryRequest request_;
    HistoryRunsModel* runs_;
    HistoryChangesModel* changes_;
    ChangeKindFilter* filter_;
    QTreeView* runsView_;
    QTreeView* changesView_;
    QCheckBox* since_;
    QCheckBox* kinds_[4];
    QLabel* changesLabel_;
    QPushButton* copy_;
    QPushButton* export_;
    QPushButton* close_;
    QString problem_;
};

}  // namespace tolvik
