#include "views/statistics_view.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <cmath>

#include "core/format.h"
#include "search/file_icon_index.h"
#include "search/result_entry.h"
#include "views/file_icons.h"
#include "views/file_launcher.h"
#include "views/panel_helpers.h"
#include "views/treemap_widget.h"
#include "views/worker_job.h"

namespace tolvik {

namespace {

constexpr size_t kLargest = 50;  // files and folders listed
constexpr const char* kKindKeys[kFileKindCount] = {"vCap7710", "vCap7711", "vCap7712", "vCap7713",
                                                   "vCap7714", "vCap7715", "vCap7716", "vCap7717"};

QString sizeText(int64_t bytes) { return QString::fromStdString(FormatSize(bytes)).trimmed(); }
QString countText(int64_t n) { return QString::fromStdString(FormatCount(n)); }

// The unit that keeps the largest value under 1024 of it, for a value axis: the divisor and its name as
// the size texts write it.
std::pair<double, QString> sizeUnit(int64_t largest) {
    static const char* const names[] = {"Bytes", "KB", "MB", "GB", "TB", "PB"};
    double unit = 1;
    int i = 0;
    while (i < 5 && static_cast<double>(largest) / unit >= 1024) {
        unit *= 1024;
        ++i;
    }
    return {unit, QLatin1String(names[i])};
}

// A chart of one bar set over categories; tooltips give each bar's own text.
QChart* barChart(const QString& title, const QStringList& categories, const QList<qreal>& values,
                 const QStringList& tips, const QString& axisTitle, bool horizontal, const QColor& color,
                 const QPalette& palette) {
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->legend()->hide();
    chart->setBackgroundBrush(palette.base());
    chart->setTitleBrush(palette.text());
    chart->setMargins(QMargins(4, 4, 4, 4));
    auto* set = new QBarSet(axisTitle);
    set->append(values);
    set->setColor(color);
    set->setBorderColor(color.darker(140));
    QAbstractBarSeries* series = horizontal ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries)
                                            : static_cast<QAbstractBarSeries*>(new QBarSeries);
    series->append(set);
    series->setBarWidth(0.7);
    chart->addSeries(series);
    auto* categoryAxis = new QBarCategoryAxis;
    categoryAxis->append(categories);
    if (!horizontal && categories.size() > 12) categoryAxis->setLabelsAngle(-90);  // many years: upright
    auto* valueAxis = new QValueAxis;
    valueAxis->setTitleText(axisTitle);
    valueAxis->setLabelFormat(QStringLiteral("%.0f"));
    double most = 0;
    for (qreal v : values) most = std::max(most, double(v));
    valueAxis->setRange(0, most > 0 ? most * 1.05 : 1);
    valueAxis->applyNiceNumbers();
    for (QAbstractAxis* axis :
         {static_cast<QAbstractAxis*>(categoryAxis), static_cast<QAbstractAxis*>(valueAxis)}) {
        axis->setLabelsBrush(palette.text());
        axis->setTitleBrush(palette.text());
        axis->setLinePenColor(palette.color(QPalette::Mid));
        axis->setGridLineColor(palette.color(QPalette::Midlight));
    }
    chart->addAxis(categoryAxis, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    chart->addAxis(valueAxis, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    series->attachAxis(categoryAxis);
    series->attachAxis(valueAxis);
    QObject::connect(set, &QBarSet::hovered, chart, [tips](bool on, int index) {
        if (on && index >= 0 && index < tips.size())
            QToolTip::showText(QCursor::pos(), tips[index]);
        else
            QToolTip::hideText();
    });
    return chart;
}

QChartView* chartView(QWidget* parent, const QString& accessibleName) {
    auto* view = new QChartView(parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(240, 160);
    view->setAccessibleName(accessibleName);
    view->setFocusPolicy(Qt::StrongFocus);
    return view;
}

}  // namespace

StatisticsWindow::StatisticsWindow(const Captions& captions, StatsRequest request, QWidget* parent)
    : QWidget(parent, Qt::Window), captions_(captions), request_(std::move(request)) {
    setObjectName(QStringLiteral("StatisticsWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    request_.options = StatsOptions{};
    request_.options.top = kLargest;
    request_.options.folderTree = true;
    QStringList titles;
    for (const StatsDatabase& db : request_.databases) titles << QString::fromStdString(db.title);
    setWindowTitle(text("vCap7701") + QStringLiteral(" — ") + titles.join(QStringLiteral(", ")));
    setMinimumSize(640, 440);
    resize(1000, 680);

    auto* layout = new QVBoxLayout(this);
    auto* progressRow = new QHBoxLayout;
    progressLine_ = named(new QLabel(this), "LabelStatsProgress");
    stop_ = named(new QPushButton(text("vCap7707"), this), "BitBtnStatsStop");
    progressRow->addWidget(progressLine_, 1);
    progressRow->addWidget(stop_);
    layout->addLayout(progressRow);

    pages_ = named(new QTabWidget(this), "PageStatistics");
    layout->addWidget(pages_, 1);

    // Treemap: the path bar, the map, the line of the rectangle pointed at, the legend.
    auto* mapPage = new QWidget(pages_);
    auto* mapLayout = new QVBoxLayout(mapPage);
    pathBar_ = named(new QWidget(mapPage), "PanelStatsPath");
    pathLayout_ = new QHBoxLayout(pathBar_);
    pathLayout_->setContentsMargins(0, 0, 0, 0);
    pathLayout_->setSpacing(2);
    mapLayout->addWidget(pathBar_);
    treemap_ = named(new TreemapWidget(mapPage), "TreemapStats");
    treemap_->setAccessibleName(text("vCap7730"));
    treemap_->setWhatsThis(text("vCap7735"));
    treemap_->setTexts(kindNames(), text("vCap7709"), text("vCap7734"));
    mapLayout->addWidget(treemap_, 1);
    hoverLine_ = named(new QLabel(mapPage), "LabelStatsHover");
    hoverLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    hoverLine_->setMinimumWidth(100);
    hoverLine_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    hoverLine_->setWordWrap(true);
    hoverLine_->setText(text("vCap7735"));
    mapLayout->addWidget(hoverLine_);
    // The legend in two rows of four: it fits the window's smallest width in every language.
    auto* legend = new QGridLayout;
    legend->setHorizontalSpacing(6);
    legend->setVerticalSpacing(2);
    const QStringList kinds = kindNames();
    for (size_t k = 0; k < kFileKindCount; ++k) {
        QPixmap swatch(12, 12);
        swatch.fill(TreemapWidget::kindColor(static_cast<FileKind>(k)));
        auto* icon = new QLabel(mapPage);
        icon->setPixmap(swatch);
        auto* name = new QLabel(kinds[static_cast<int>(k)], mapPage);
        const int row = static_cast<int>(k) / 4, column = static_cast<int>(k) % 4 * 2;
        legend->addWidget(icon, row, column);
        legend->addWidget(name, row, column + 1);
        legend->setColumnStretch(column + 1, 1);
    }
    mapLayout->addLayout(legend);
    pages_->addTab(mapPage, text("vCap7702"));

    auto makeChartPage = [&](QChartView*& bytes, QChartView*& files, const char* bytesKey,
                             const char* filesKey, const char* tab, bool sideBySide) {
        auto* page = new QWidget(pages_);
        QBoxLayout* row = sideBySide ? static_cast<QBoxLayout*>(new QHBoxLayout(page))
                                     : static_cast<QBoxLayout*>(new QVBoxLayout(page));
        bytes = chartView(page, text(bytesKey));
        files = chartView(page, text(filesKey));
        row->addWidget(bytes, 1);
        row->addWidget(files, 1);
        pages_->addTab(page, text(tab));
    };
    makeChartPage(kindBytes_, kindFiles_, "vCap7722", "vCap7723", "vCap7703", true);
    // Years run along the width: one chart above the other, each as wide as the window.
    makeChartPage(yearBytes_, yearFiles_, "vCap7724", "vCap7725", "vCap7704", false);

    largest_ = named(new QTreeWidget(pages_), "ListStatsLargest");
    largest_->setRootIsDecorated(false);
    largest_->setUniformRowHeights(true);
    largest_->setAllColumnsShowFocus(true);
    largest_->setHeaderLabels({text("vCap7726"), text("vCap7720"), text("vCap7727"), text("vCap7738")});
    largest_->setAccessibleName(text("vCap7731"));
    largest_->header()->setStretchLastSection(false);
    largest_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    pages_->addTab(largest_, text("vCap7705"));

    connect(largest_, &QTreeWidget::itemDoubleClicked, this, &StatisticsWindow::openLargest);
    connect(largest_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item, int) {
        openLargest(item, 0);  // Return: as a double-click on the name
    });
    connect(treemap_, &TreemapWidget::currentChanged, this, &StatisticsWindow::rebuildPathBar);
    connect(treemap_, &TreemapWidget::hovered, hoverLine_, &QLabel::setText);

    job_ = new WorkerJob(this);
    tick_ = new QTimer(this);
    tick_->setInterval(250);
    connect(tick_, &QTimer::timeout, this, &StatisticsWindow::showProgress);
    connect(stop_, &QPushButton::clicked, this, [this] { job_->requestStop(); });
    progress_ = std::make_shared<StatsProgress>();
    rebuildPathBar();
}

StatisticsWindow::~StatisticsWindow() = default;

QString StatisticsWindow::text(const char* key) const { return captionText(captions_, key); }

QStringList StatisticsWindow::kindNames() const {
    QStringList names;
    for (const char* key : kKindKeys) names << text(key);
    return names;
}

bool StatisticsWindow::busy() const { return job_->busy(); }

void StatisticsWindow::start() {
    if (job_->busy()) return;
    auto out = std::make_shared<std::shared_ptr<const StatsResult>>();
    const StatsRequest request = request_;
    auto progress = progress_;
    stop_->setEnabled(true);
    stop_->show();
    showProgress();
    tick_->start();
    job_->start(
        [out, request, progress](std::stop_token stop) {
            *out = std::make_shared<const StatsResult>(gatherStats(request, progress.get(), stop));
        },
        [this, out] { showResult(*out); });
}

void StatisticsWindow::showProgress() {
    const int64_t total = progress_->total.load();
    const int64_t done = progress_->done.load();
    const int percent = total > 0 ? static_cast<int>(std::min<int64_t>(100, done * 100 / total)) : 0;
    progressLine_->setText(text("vCap7706") + QStringLiteral(" %1 %").arg(percent));
}

void StatisticsWindow::showResult(std::shared_ptr<const StatsResult> result) {
    tick_->stop();
    stop_->hide();
    result_ = std::move(result);
    if (!result_) return;
    QString line;
    if (result_->stopped) {
        line = text("vCap7733");
    } else {
        line = text("vCap7721") + QStringLiteral(": ") + countText(result_->total.files) +
               QStringLiteral("   ") + text("vCap7720") + QStringLiteral(": ") +
               sizeText(result_->total.bytes);
        for (const std::string& p : result_->problems)
            line += QStringLiteral("   ") + text("vCap7737") + QLatin1Char(' ') + QString::fromStdString(p);
    }
    progressLine_->setText(line);
    QStringList titles;
    for (const StatsDatabase& db : request_.databases) titles << QString::fromStdString(db.title);
    if (!result_->stopped) {
        treemap_->setData(result_, titles);
        fillCharts();
        fillLargest();
    }
    Q_EMIT finished();
}

void StatisticsWindow::rebuildPathBar() {
    while (QLayoutItem* item = pathLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) {  // later: a button of the bar may be the one pressed now
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    auto* up = named(new QToolButton(pathBar_), "BitBtnStatsUp");
    up->setText(text("vCap7708"));
    up->setIcon(QIcon::fromTheme(QStringLiteral("go-up")));
    up->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const std::vector<TreemapWidget::Node> trail = treemap_->trail();
    up->setEnabled(trail.size() > 1);
    connect(up, &QToolButton::clicked, treemap_, &TreemapWidget::goUp);
    pathLayout_->addWidget(up);
    const QFontMetrics fm = fontMetrics();
    for (size_t i = 0; i < trail.size(); ++i) {
        const TreemapWidget::Node node = trail[i];
        auto* step = new QToolButton(pathBar_);
        const QString name = treemap_->nameOf(node);
        step->setText(fm.elidedText(name, Qt::ElideMiddle, 220));
        step->setToolTip(treemap_->pathOf(node) + QStringLiteral("  —  ") +
                         sizeText(treemap_->bytesOf(node)));
        step->setAccessibleName(name);
        step->setAutoRaise(i + 1 != trail.size());
        step->setEnabled(i + 1 != trail.size());
        connect(step, &QToolButton::clicked, treemap_, [this, node] { treemap_->goInto(node); });
        pathLayout_->addWidget(step);
        if (i + 1 != trail.size()) pathLayout_->addWidget(new QLabel(QStringLiteral("›"), pathBar_));
    }
    pathLayout_->addStretch(1);
}

void StatisticsWindow::fillCharts() {
    const StatsResult& r = *result_;
    const QPalette pal = palette();
    const QStringList kinds = kindNames();
    int64_t mostBytes = 0;
    for (const Sums& s : r.kinds) mostBytes = std::max(mostBytes, s.bytes);
    auto [unit, unitName] = sizeUnit(mostBytes);
    QStringList cats, byteTips, fileTips;
    QList<qreal> bytes, files;
    // Bars from the bottom up: the first kind on top.
    for (size_t k = kFileKindCount; k-- > 0;) {
        const Sums& s = r.kinds[k];
        cats << kinds[static_cast<int>(k)];
        bytes << static_cast<qreal>(s.bytes) / unit;
        files << static_cast<qreal>(s.files);
        byteTips << kinds[static_cast<int>(k)] + QStringLiteral(": ") + sizeText(s.bytes);
        fileTips << kinds[static_cast<int>(k)] + QStringLiteral(": ") + countText(s.files);
    }
    const QColor color = TreemapWidget::kindColor(FileKind::Pictures);
    kindBytes_->setChart(barChart(text("vCap7722"), cats, bytes, byteTips,
                                  text("vCap7720") + QStringLiteral(" (") + unitName + QLatin1Char(')'), true,
                                  color, pal));
    kindFiles_->setChart(barChart(text("vCap7723"), cats, files, fileTips, text("vCap7721"), true,
                                  TreemapWidget::kindColor(FileKind::Code), pal));

    mostBytes = 0;
    for (const YearSums& y : r.years) mostBytes = std::max(mostBytes, y.sums.bytes);
    std::tie(unit, unitName) = sizeUnit(mostBytes);
    cats.clear();
    byteTips.clear();
    fileTips.clear();
    bytes.clear();
    files.clear();
    for (const YearSums& y : r.years) {
        const QString year = QString::number(y.year);
        cats << year;
        bytes << static_cast<qreal>(y.sums.bytes) / unit;
        files << static_cast<qreal>(y.sums.files);
        byteTips << year + QStringLiteral(": ") + sizeText(y.sums.bytes);
        fileTips << year + QStringLiteral(": ") + countText(y.sums.files);
    }
    yearBytes_->setChart(barChart(text("vCap7724"), cats, bytes, byteTips,
                                  text("vCap7720") + QStringLiteral(" (") + unitName + QLatin1Char(')'),
                                  false, color, pal));
    yearFiles_->setChart(barChart(text("vCap7725"), cats, files, fileTips, text("vCap7721"), false,
                                  TreemapWidget::kindColor(FileKind::Code), pal));
}

void StatisticsWindow::fillLargest() {
    largest_->clear();
    const StatsResult& r = *result_;
    for (const auto* list : {&r.largestFiles, &r.largestFolders}) {
        const bool files = list == &r.largestFiles;
        for (const LargeEntry& e : *list) {
            auto* item = new QTreeWidgetItem(largest_);
            item->setText(0, QString::fromStdString(e.path));
            item->setText(1, sizeText(e.bytes));
            item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            item->setText(2, QString::fromStdString(request_.databases[e.database].title));
            item->setText(3, text(files ? "vCap7728" : "vCap7729"));
            item->setData(0, Qt::UserRole, files);
            const std::string_view name(e.path);
            const size_t slash = name.rfind('/', name.size() > 1 ? name.size() - 2 : 0);
            item->setIcon(0, fileTypeIcon(files ? fileIconIndex('a', fileExtension(name.substr(slash + 1)),
                                                                FileIconTable::ResultsList)
                                                : kIconFolder));
        }
    }
    for (int c = 1; c < largest_->columnCount(); ++c) largest_->resizeColumnToContents(c);
}

// As in the results list: the name opens the file, any other column shows its folder; a folder shows
// itself.
void StatisticsWindow::openLargest(QTreeWidgetItem* item, int column) {
    if (!item) return;
    const QString path = item->text(0);
    if (!item->data(0, Qt::UserRole).toBool()) {
        showFolderWithDesktop(path);
    } else if (column == 0) {
        openFileWithDesktop(path);
    } else {
        showFolderWithDesktop(path.left(path.lastIndexOf(QLatin1Char('/')) + 1));
    }
}

}  // namespace tolvik
