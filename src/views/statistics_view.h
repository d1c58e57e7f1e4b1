// The Statistics window: where the space of the chosen databases goes, as a treemap of folder sizes,
// bars of bytes and files by kind and by year of modification, and the largest files and folders. The
// sums are read on a worker with a stop token and a progress line; the window never waits for them.
#pragma once
#include <QWidget>
#include <memory>

#include "stats/catalogue_stats.h"

class QChartView;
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

  Q_SIGNALS:
    void finished();

  private:
    void showResult(std::shared_ptr<const StatsResult> result);
    void showProgress();
    void rebuildPathBar();
    void fillCharts();
    void fillLargest();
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
};

}  // namespace tolvik
