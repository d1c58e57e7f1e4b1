// The Statistics window: where the space of the chosen databases goes, as a treemap of folder sizes,
// bars of bytes and files by kind and by year of modification, and the largest files and folders. The
// sums are read on a worker with a stop token and a progress line; the window never waits for them. When a
// database keeps a history of its index runs, a line shows its entries and bytes after each run.
#pragma once
#include <QWidget>
#include <memory>

#include "history/history_line.h"
#include "stats/catalogue_stats.h"

class QChartView;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QHBoxLayout;

namespace tolvik {

class Captions;
class TreemapWidget;
class WorkerJob;

class StatisticsWindow : public QWidget {
    Q_OBJECT
  public:
    // `request` names the databases (folder, RealName and title); the window asks for every sum itself.
    StatisticsWindow(const Captions& captions, StatsRequest request, QWidget* parent = nullptr);
    ~StatisticsWindow() override;

    // Starts reading (called once shown).
    void start();
    bool busy() const;
    TreemapWidget* treemap() const { return treemap_; }
    QTreeWidget* largest() const { return largest_; }
    QTabWidget* pages() const { return pages_; }
    const StatsResult* result() const { return result_.get(); }
    // The points over the runs, one list per database of the request (empty without a history), and the
    // chart that draws the one chosen (null while no database has a history).
    const std::vector<std::vector<HistoryPoint>>& runLines() const { return runLines_; }
    QChartView* runsChart() const { return runsChart_; }
    QComboBox* runsDatabase() const { return runsDatabase_; }

  Q_SIGNALS:
    void finished();

  private:
    void showResult(std::shared_ptr<const StatsResult> result);
    void showProgress();
    void rebuildPathBar();
    void fillCharts();
    void fillLargest();
    void showRuns();
    void fillRunsChart();
    void openLargest(QTreeWidgetItem* item, int column);
    QString text(const char* key) const;
    QStringList kindNames() const;

    const Captions& captions_;
    StatsRequest request_;
    std::shared_ptr<const StatsResult> result_;
    std::shared_ptr<StatsProgress> progress_;
    WorkerJob* job_ = nullptr;
    QTimer* tick_ = nullptr;
    QLabel* progressLine_ = nullptr;
    QPushButton* stop_ = nullptr;
    QTabWidget* pages_ = nullptr;
    QWidget* pathBar_ = nullptr;
    QHBoxLayout* pathLayout_ = nullptr;
    TreemapWidget* treemap_ = nullptr;
    QLabel* hoverLine_ = nullptr;
    QChartView* kindBytes_ = nullptr;
    QChartView* kindFiles_ = nullptr;
    QChartView* yearBytes_ = nullptr;
    QChartView* yearFiles_ = nullptr;
    QTreeWidget* largest_ = nullptr;
    std::vector<std::vector<HistoryPoint>> runLines_;
    QWidget* runsPage_ = nullptr;
    QWidget* runsChoice_ = nullptr;
    QComboBox* runsDatabase_ = nullptr;
    QChartView* runsChart_ = nullptr;
};

}  // namespace tolvik
