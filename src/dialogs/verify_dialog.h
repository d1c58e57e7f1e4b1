// Verifying one database from the window: its fingerprinted files are read again on a worker, with the
// bytes read shown and a Stop button; the files that are not as the last index run saw them go into a
// list that sorts, copies paths and exports. The database is never changed.
#pragma once
#include <QAbstractTableModel>
#include <QDialog>
#include <memory>
#include <vector>

#include "core/result.h"
#include "core/run_progress.h"
#include "index/verify.h"
#include "texts/captions.h"

class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QTimer;
class QTreeView;

namespace tolvik {

class WorkerJob;

class VerifyRowsModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { State, Path, Size, Time, NowSize, NowTime, ColumnCount };
    static constexpr int kSortRole = Qt::UserRole + 1;
    explicit VerifyRowsModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    void setRows(std::vector<VerifyItem> rows);
    // Column titles, and the words of the states in VerifyState's order.
    void setTitles(QStringList titles, QStringList stateWords);
    const VerifyItem& row(int r) const { return rows_[static_cast<size_t>(r)]; }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // The cell an export writes: the path's own bytes, numbers plain, times as shown.
    std::string exportText(int row, int column) const;

  private:
    std::vector<VerifyItem> rows_;
    QStringList titles_, words_;
};

class VerifyDialog : public QDialog {
    Q_OBJECT
  public:
    // `request` names the database; start() begins the reading.
    VerifyDialog(const Captions& captions, VerifyRequest request, QWidget* parent = nullptr);
    ~VerifyDialog() override;

    void start();
    bool running() const;
    void stop();

    QTreeView* view() const { return view_; }
    VerifyRowsModel* rows() const { return rows_; }
    QLabel* status() const { return status_; }
    QPushButton* stopButton() const { return stop_; }
    const VerifyCounts& counts() const { return counts_; }

    // The selected files' paths, one a line, in the list's order (Ctrl+C and the button).
    QString selectedPaths() const;
    void copyPaths();
    // Writes the listed files, in the list's order, as tab-separated lines with a header line.
    Status exportTo(const QString& path) const;

  Q_SIGNALS:
    void verifyEnded();

  protected:
    void reject() override;  // Escape and the window's close button stop the reading first

  private:
    void showProgress();
    void ended();
    void exportClicked();

    const Captions& captions_;
    VerifyRequest request_;
    VerifyRowsModel* rows_;
    QSortFilterProxyModel* sorted_;
    QTreeView* view_;
    QLabel* status_;
    QPushButton* stop_;
    QPushButton* copy_;
    QPushButton* export_;
    QPushButton* close_;
    QTimer* timer_;
    WorkerJob* job_;
    // What the worker hands over when it ends (read on the window's thread only after that).
    struct Outcome {
        IndexProgress progress;
        std::vector<VerifyItem> items;
        VerifyCounts counts;
        Status status;
        bool stopped = false;
    };
    std::shared_ptr<Outcome> outcome_;
    VerifyCounts counts_;
};

}  // namespace tolvik
