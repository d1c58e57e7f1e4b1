/*
 * Shows the statistics of one or more databases in a window: a treemap with a path bar, bar charts
 * by kind and by year, the largest files and folders, and a line chart over the runs where a
 * history exists. start() gathers the figures in a worker job while a timer polls the shared
 * progress; the job's finish function stores the run lines and calls showResult(), which fills the
 * pages unless the run was stopped. runLines_ is indexed like request_.databases, so the lines
 * must be stored first and both must keep one order.
 */
#include "views/statistics_view.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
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
#include "core/local_time.h"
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
// Indexed by FileKind, so the keys must stand in the order of the enum. If kFileKindCount grows
// without a new key here, the extra places are null pointers.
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
    // For 5000000 bytes the quotient goes 5000000, 4882, 4.77 and stops at "MB"; exactly 1024
    // becomes 1 KB. The limit of 5 keeps the index inside the names, so above 1024 PB the unit
    // stays PB. Zero stays in Bytes.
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
    // Made without a parent: the caller passes it to a view, which takes ownership. `categories`,
    // `values` and `tips` run in parallel, as a bar's index picks its tooltip.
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
    // Lying bars need both another series class and swapped axis sides; the two addAxis() calls
    // below follow the same flag.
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
    // Leaves 5 % free above the tallest bar, so 200 gives a range up to 210, which
    // applyNiceNumbers() then rounds to even ticks. When all values are 0 the range is 0 to 1,
    // since 0 to 0 would have no extent.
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
    // An axis can be attached only once both it and the series belong to the chart, hence after
    // addSeries() and addAxis().
    series->attachAxis(categoryAxis);
    series->attachAxis(valueAxis);
    // The tips are copied into the function, which outlives this call; with the chart as context
    // the connection ends with it.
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
    // Lets Tab reach the chart, so a screen reader can announce its accessible name.
    view->setFocusPolicy(Qt::StrongFocus);
    return view;
}

}  // namespace

StatisticsWindow::StatisticsWindow(const Captions& captions, StatsRequest request, QWidget* parent)
    : QWidget(parent, Qt::Window), captions_(captions), request_(std::move(request)) {
    setObjectName(QStringLiteral("StatisticsWindow"));
    // The window deletes itself when closed, so a plain pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    // Options that came with the request are dropped: defaults first, then the two settings this
    // window needs.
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
    // Kept as a member because rebuildPathBar() empties and refills it each time the map moves.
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
    // With the width ignored, a long path in this line wraps instead of forcing the window wider.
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
        // Each kind takes two columns, swatch and name. Kind 5 lands in row 1, with its swatch in
        // column 2 and its name in column 3.
        const int row = static_cast<int>(k) / 4, column = static_cast<int>(k) % 4 * 2;
        legend->addWidget(icon, row, column);
        legend->addWidget(name, row, column + 1);
        // Spare width goes to the names, so the swatches stay close to their texts.
        legend->setColumnStretch(column + 1, 1);
    }
    mapLayout->addLayout(legend);
    pages_->addTab(mapPage, text("vCap7702"));

    // Stores the two new views through the reference parameters into the members; they get their
    // data later, in fillCharts().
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
    // Column 0, the path, takes the spare width. The last column must not stretch as well, or the
    // two would share it.
    largest_->header()->setStretchLastSection(false);
    largest_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    pages_->addTab(largest_, text("vCap7705"));

    connect(largest_, &QTreeWidget::itemDoubleClicked, this, &StatisticsWindow::openLargest);
    connect(largest_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item, int) {
        openLargest(item, 0);  // Return: as a double-click on the name
    });
    // Closes a loop: the bar's buttons move the treemap, and the treemap's change signal rebuilds
    // the bar. The buttons themselves do not touch the bar.
    connect(treemap_, &TreemapWidget::currentChanged, this, &StatisticsWindow::rebuildPathBar);
    connect(treemap_, &TreemapWidget::hovered, hoverLine_, &QLabel::setText);

    job_ = new WorkerJob(this);
    tick_ = new QTimer(this);
    // The figures are polled four times a second, so the worker has no need to reach into the
    // window.
    tick_->setInterval(250);
    connect(tick_, &QTimer::timeout, this, &StatisticsWindow::showProgress);
    // Only asks the worker to end. The button stays until showResult() hides it.
    connect(stop_, &QPushButton::clicked, this, [this] { job_->requestStop(); });
    // Shared with the worker, which holds its own pointer and so does not depend on this window's
    // member.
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
    // A second call during a run does nothing, so two jobs cannot write to the same progress.
    if (job_->busy()) return;
    // Filled by the worker function and emptied by the finish function; shared ownership keeps it
    // alive for both.
    struct Outcome {
        std::shared_ptr<const StatsResult> result;
        std::vector<std::vector<HistoryPoint>> lines;
    };
    auto out = std::make_shared<Outcome>();
    // The worker gets copies of the request and the progress pointer and does not capture `this`;
    // only the finish function touches the window.
    const StatsRequest request = request_;
    auto progress = progress_;
    stop_->setEnabled(true);
    stop_->show();
    // Shows a percentage at once instead of after the timer's first 250 ms.
    showProgress();
    tick_->start();
    job_->start(
        [out, request, progress](std::stop_token stop) {
            out->result = std::make_shared<const StatsResult>(gatherStats(request, progress.get(), stop));
            // The line over the runs, for the databases that keep a history (a damaged or missing one
            // draws nothing).
            out->lines.resize(request.databases.size());
            // The slots were made before the loop, so a stop halfway leaves empty lines, not
            // missing ones, and index d keeps meaning the same database.
            for (size_t d = 0; d < request.databases.size() && !stop.stop_requested(); ++d) {
                HistoryRequest history;
                history.folder = request.folder;
                history.realName = request.databases[d].realName;
                history.title = request.databases[d].title;
                // A failed read may have stored some points already; they are cleared so that no
                // partial line is drawn.
                if (!readHistoryLine(history, out->lines[d], stop)) out->lines[d].clear();
            }
        },
        [this, out] {
            // Must come before showResult(), whose showRuns() reads runLines_.
            runLines_ = std::move(out->lines);
            showResult(out->result);
        });
}

void StatisticsWindow::showProgress() {
    const int64_t total = progress_->total.load();
    const int64_t done = progress_->done.load();
    // 45 of 120 gives 4500 / 120 = 37. A total still at 0 shows 0 %, and since the two counters
    // are read one after the other, the result is capped at 100.
    const int percent = total > 0 ? static_cast<int>(std::min<int64_t>(100, done * 100 / total)) : 0;
    progressLine_->setText(text("vCap7706") + QStringLiteral(" %1 %").arg(percent));
}

void StatisticsWindow::showResult(std::shared_ptr<const StatsResult> result) {
    tick_->stop();
    stop_->hide();
    result_ = std::move(result);
    // Without a result the progress line keeps its last text and finished() is not emitted.
    if (!result_) return;
    QString line;
    if (result_->stopped) {
        line = text("vCap7733");
    } else {
        line = text("vCap7721") + QStringLiteral(": ") + countText(result_->total.files) +
               QStringLiteral("   ") + text("vCap7720") + QStringLiteral(": ") +
               sizeText(result_->total.bytes);
        // Problems do not hold back the figures: each is appended to the totals on the same line.
        for (const std::string& p : result_->problems)
            line += QStringLiteral("   ") + text("vCap7737") + QLatin1Char(' ') + QString::fromStdString(p);
    }
    progressLine_->setText(line);
    QStringList titles;
    for (const StatsDatabase& db : request_.databases) titles << QString::fromStdString(db.title);
    // A stopped run has incomplete sums, so the pages keep what they showed before.
    if (!result_->stopped) {
        treemap_->setData(result_, titles);
        fillCharts();
        fillLargest();
        showRuns();
    }
    // Sent after a stopped run too.
    Q_EMIT finished();
}

void StatisticsWindow::rebuildPathBar() {
    // takeAt() hands over the layout item, which has to be deleted here; the stretch at the end is
    // an item without a widget.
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
    // A trail of one step has nothing above it to go up to.
    up->setEnabled(trail.size() > 1);
    connect(up, &QToolButton::clicked, treemap_, &TreemapWidget::goUp);
    pathLayout_->addWidget(up);
    const QFontMetrics fm = fontMetrics();
    for (size_t i = 0; i < trail.size(); ++i) {
        // A copy, as the click handler below keeps it after `trail` is gone.
        const TreemapWidget::Node node = trail[i];
        auto* step = new QToolButton(pathBar_);
        const QString name = treemap_->nameOf(node);
        // Long names are cut in the middle to 220 pixels; the whole name stays in the accessible
        // name, and the tooltip gives the path.
        step->setText(fm.elidedText(name, Qt::ElideMiddle, 220));
        step->setToolTip(treemap_->pathOf(node) + QStringLiteral("  —  ") +
                         sizeText(treemap_->bytesOf(node)));
        step->setAccessibleName(name);
        // The last step is the place shown now: it keeps its frame and cannot be pressed, while
        // the steps before it are flat and lead back.
        step->setAutoRaise(i + 1 != trail.size());
        step->setEnabled(i + 1 != trail.size());
        connect(step, &QToolButton::clicked, treemap_, [this, node] { treemap_->goInto(node); });
        pathLayout_->addWidget(step);
        if (i + 1 != trail.size()) pathLayout_->addWidget(new QLabel(QStringLiteral("›"), pathBar_));
    }
    pathLayout_->addStretch(1);
}

void StatisticsWindow::fillCharts() {
    // Needs a result; showResult() calls this after its null check.
    const StatsResult& r = *result_;
    const QPalette pal = palette();
    const QStringList kinds = kindNames();
    int64_t mostBytes = 0;
    for (const Sums& s : r.kinds) mostBytes = std::max(mostBytes, s.bytes);
    // One unit serves all the bars, taken from the largest. If that is 3 GB, a kind with 20 MB is
    // drawn as about 0.02, while its tooltip still says its own size in full.
    auto [unit, unitName] = sizeUnit(mostBytes);
    QStringList cats, byteTips, fileTips;
    QList<qreal> bytes, files;
    // Bars from the bottom up: the first kind on top.
    for (size_t k = kFileKindCount; k-- > 0;) {
        // `k-- > 0` tests before it subtracts, so the unsigned index runs from the last kind down
        // to 0 and ends there without wrapping round.
        const Sums& s = r.kinds[k];
        cats << kinds[static_cast<int>(k)];
        bytes << static_cast<qreal>(s.bytes) / unit;
        files << static_cast<qreal>(s.files);
        byteTips << kinds[static_cast<int>(k)] + QStringLiteral(": ") + sizeText(s.bytes);
        fileTips << kinds[static_cast<int>(k)] + QStringLiteral(": ") + countText(s.files);
    }
    // Sizes take the Pictures colour and counts the Code colour, here and in fillRunsChart(), so a
    // colour means the same on these pages.
    const QColor color = TreemapWidget::kindColor(FileKind::Pictures);
    kindBytes_->setChart(barChart(text("vCap7722"), cats, bytes, byteTips,
                                  text("vCap7720") + QStringLiteral(" (") + unitName + QLatin1Char(')'), true,
                                  color, pal));
    kindFiles_->setChart(barChart(text("vCap7723"), cats, files, fileTips, text("vCap7721"), true,
                                  TreemapWidget::kindColor(FileKind::Code), pal));

    mostBytes = 0;
    for (const YearSums& y : r.years) mostBytes = std::max(mostBytes, y.sums.bytes);
    // The years get a unit of their own, as the largest year may be far from the largest kind.
    std::tie(unit, unitName) = sizeUnit(mostBytes);
    // The lists are used again for the years. The charts above hold their own copies, so clearing
    // these does not affect them.
    cats.clear();
    byteTips.clear();
    fileTips.clear();
    bytes.clear();
    files.clear();
    for (const YearSums& y : r.years) {
        const QString year = QString::number(y.year);
        // Years are categories, not numbers on a scale: a year absent from r.years leaves no gap
        // between its neighbours.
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
        // The loop runs over two lists of the same type, files first; the address tells which one
        // this is.
        const bool files = list == &r.largestFiles;
        for (const LargeEntry& e : *list) {
            auto* item = new QTreeWidgetItem(largest_);
            // openLargest() reads the path back from this text, so it must stay whole and
            // unshortened.
            item->setText(0, QString::fromStdString(e.path));
            item->setText(1, sizeText(e.bytes));
            item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            // Holds only while the result comes from this very request: e.database is an index
            // into its databases.
            item->setText(2, QString::fromStdString(request_.databases[e.database].title));
            item->setText(3, text(files ? "vCap7728" : "vCap7729"));
            // Tells openLargest() whether the row is a file or a folder.
            item->setData(0, Qt::UserRole, files);
            const std::string_view name(e.path);
            // The search starts at the last character but one, so a slash at the end does not
            // count: "/a/b/" gives "b/", and "/home/x.txt" gives "x.txt". With no slash, npos + 1
            // wraps to 0 and the whole path is taken.
            const size_t slash = name.rfind('/', name.size() > 1 ? name.size() - 2 : 0);
            item->setIcon(0, fileTypeIcon(files ? fileIconIndex('a', fileExtension(name.substr(slash + 1)),
                                                                FileIconTable::ResultsList)
                                                : kIconFolder));
        }
    }
    // Starts at 1 because column 0 stretches and sizes itself.
    for (int c = 1; c < largest_->columnCount(); ++c) largest_->resizeColumnToContents(c);
}

// The page of the line over the runs, there only while a database of the window keeps a history; a
// chooser above the chart when several do.
void StatisticsWindow::showRuns() {
    const bool any =
        std::any_of(runLines_.begin(), runLines_.end(), [](const auto& l) { return !l.empty(); });
    if (!any) {
        // removeTab() does not delete the page, so it keeps its widgets and can be added again by
        // a later run.
        if (runsPage_) pages_->removeTab(pages_->indexOf(runsPage_));
        return;
    }
    // Built once, at the first history found. The connection to fillRunsChart() is made inside
    // this block, so later runs do not add a second one.
    if (!runsPage_) {
        runsPage_ = new QWidget(pages_);
        auto* layout = new QVBoxLayout(runsPage_);
        // Holds the label and the chooser together, so one call hides both.
        runsChoice_ = new QWidget(runsPage_);
        auto* row = new QHBoxLayout(runsChoice_);
        row->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel(text("vCap7741"), runsChoice_);
        runsDatabase_ = named(new QComboBox(runsChoice_), "ComboStatsRunsDatabase");
        runsDatabase_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        label->setBuddy(runsDatabase_);
        row->addWidget(label);
        row->addWidget(runsDatabase_);
        row->addStretch(1);
        layout->addWidget(runsChoice_);
        runsChart_ = chartView(runsPage_, text("vCap7740"));
        layout->addWidget(runsChart_, 1);
        connect(runsDatabase_, &QComboBox::currentIndexChanged, this, &StatisticsWindow::fillRunsChart);
    }
    if (pages_->indexOf(runsPage_) < 0) pages_->addTab(runsPage_, text("vCap7310"));
    {
        // Clearing and filling the box would change its current row and draw charts on the way;
        // with signals blocked, the one call at the end does it.
        const QSignalBlocker quiet(runsDatabase_);
        runsDatabase_->clear();
        // Databases without a history are left out, so a row is not a database index and carries
        // that index as its data. If only databases 1 and 2 have lines, rows 0 and 1 hold 1 and 2.
        for (size_t d = 0; d < runLines_.size(); ++d)
            if (!runLines_[d].empty())
                runsDatabase_->addItem(QString::fromStdString(request_.databases[d].title),
                                       static_cast<int>(d));
    }
    runsChoice_->setVisible(runsDatabase_->count() > 1);
    fillRunsChart();
}

// Entries on the left axis and bytes on the right, over the dates of the runs; a point's tooltip tells
// its run.
void StatisticsWindow::fillRunsChart() {
    const int d = runsDatabase_->currentData().toInt();
    if (d < 0 || static_cast<size_t>(d) >= runLines_.size()) return;
    // Not empty, since the chooser lists only databases with points; front() and back() below rely
    // on that.
    const std::vector<HistoryPoint>& points = runLines_[static_cast<size_t>(d)];
    const QPalette pal = palette();
    auto* chart = new QChart;
    chart->setTitle(text("vCap7740"));
    chart->setBackgroundBrush(pal.base());
    chart->setTitleBrush(pal.text());
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setLabelBrush(pal.text());
    chart->setLocalizeNumbers(true);  // counts with the locale's group separator, as the lists show them

    int64_t mostEntries = 0, mostBytes = 0;
    for (const HistoryPoint& p : points) {
        mostEntries = std::max(mostEntries, p.entries);
        // Runs whose size is not known count for the entries alone. They add no point to the bytes
        // line, which then joins its neighbours directly.
        if (p.bytesKnown) mostBytes = std::max(mostBytes, p.bytes);
    }
    const auto [unit, unitName] = sizeUnit(mostBytes);
    const QString bytesTitle = text("vCap7720") + QStringLiteral(" (") + unitName + QLatin1Char(')');
    auto* entries = new QLineSeries;
    entries->setName(text("vCap7328"));
    auto* bytes = new QLineSeries;
    bytes->setName(bytesTitle);
    // A stored moment is a wall-clock time: the axis, which shows times in the local zone, is given the
    // moment that shows it.
    auto axisTime = [](int64_t local) { return static_cast<qreal>(localSecondsToUnix(local)) * 1000.0; };
    // The time axis counts in milliseconds, hence the factor of 1000 in axisTime(). Bytes are
    // divided by the same unit that the axis title names.
    for (const HistoryPoint& p : points) {
        entries->append(axisTime(p.time), static_cast<qreal>(p.entries));
        if (p.bytesKnown) bytes->append(axisTime(p.time), static_cast<qreal>(p.bytes) / unit);
    }
    const struct {
        QLineSeries* series;
        QColor color;
    } lines[] = {{entries, TreemapWidget::kindColor(FileKind::Code)},
                 {bytes, TreemapWidget::kindColor(FileKind::Pictures)}};
    for (const auto& l : lines) {
        QPen pen(l.color);
        pen.setWidth(2);
        l.series->setPen(pen);
        l.series->setPointsVisible(true);  // a single run is a point
        // Hands the series to the chart, which has to happen before the axes are attached further
        // down.
        chart->addSeries(l.series);
    }

    auto* timeAxis = new QDateTimeAxis;
    const QLocale locale = QLocale::system();
    // Three days are 259200 seconds. Two runs a day apart differ by 86400, so their labels carry
    // the time as well. The points are taken to be in order of time, oldest first.
    const bool fewDays = points.back().time - points.front().time < 3 * 86400;  // then the times tell apart
    timeAxis->setFormat(locale.dateFormat(QLocale::ShortFormat) +
                        (fewDays ? QLatin1Char(' ') + locale.timeFormat(QLocale::ShortFormat) : QString()));
    timeAxis->setTitleText(text("vCap7321"));
    const qreal first = axisTime(points.front().time), last = axisTime(points.back().time);
    const qreal day = 86400.0 * 1000.0;
    // A single run, or several at one moment, would give a range of no width; it is widened by a
    // day on either side, which puts the point in the middle.
    timeAxis->setRange(
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(last > first ? first : first - day)),
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(last > first ? last : last + day)));
    // One run gives 2 ticks, four give 4 and forty give 6. The ticks are spread evenly over the
    // range and need not fall on a run.
    timeAxis->setTickCount(static_cast<int>(std::clamp<size_t>(points.size(), 2, 6)));
    auto valueAxis = [](const QString& title, double most, const char* format) {
        auto* axis = new QValueAxis;
        axis->setTitleText(title);
        axis->setLabelFormat(QLatin1String(format));
        axis->setRange(0, most > 0 ? most * 1.05 : 1);
        axis->applyNiceNumbers();
        return axis;
    };
    QValueAxis* entriesAxis = valueAxis(text("vCap7328"), static_cast<double>(mostEntries), "%.0f");
    // The largest value is divided by the unit just like the points, so axis and line share one
    // scale. One decimal is kept, as in 1.5 GB.
    QValueAxis* bytesAxis = valueAxis(bytesTitle, static_cast<double>(mostBytes) / unit, "%.1f");
    for (QAbstractAxis* axis :
         {static_cast<QAbstractAxis*>(timeAxis), static_cast<QAbstractAxis*>(entriesAxis),
          static_cast<QAbstractAxis*>(bytesAxis)}) {
        axis->setLabelsBrush(pal.text());
        axis->setTitleBrush(pal.text());
        axis->setLinePenColor(pal.color(QPalette::Mid));
        axis->setGridLineColor(pal.color(QPalette::Midlight));
    }
    // Each value axis takes the colour of its line, to show which scale belongs to which. This
    // follows the loop, which would otherwise paint them grey again.
    entriesAxis->setLinePenColor(TreemapWidget::kindColor(FileKind::Code));
    bytesAxis->setLinePenColor(TreemapWidget::kindColor(FileKind::Pictures));
    bytesAxis->setGridLineVisible(false);  // one grid, the entries'
    chart->addAxis(timeAxis, Qt::AlignBottom);
    chart->addAxis(entriesAxis, Qt::AlignLeft);
    chart->addAxis(bytesAxis, Qt::AlignRight);
    // Both lines share the time axis but have a value axis each, so counts and sizes do not
    // squeeze each other flat.
    entries->attachAxis(timeAxis);
    entries->attachAxis(entriesAxis);
    bytes->attachAxis(timeAxis);
    bytes->attachAxis(bytesAxis);

    QString runWord = text("vCap7320"), entriesWord = text("vCap7328"), sizeWord = text("vCap7720");
    // Works on copies of the points and words, because a later run can replace runLines_ while
    // this chart is still shown.
    auto tip = [points, axisTime, runWord, entriesWord, sizeWord](const QPointF& at, bool on) {
        if (!on || points.empty()) {
            QToolTip::hideText();
            return;
        }
        // The pointer may be anywhere along the line, so the run nearest in time is taken. With
        // runs on days 1 and 5, a pointer at day 2 gives the first. At equal distance the earlier
        // run stays, as the comparison is strict.
        size_t nearest = 0;
        for (size_t i = 1; i < points.size(); ++i)
            if (std::abs(axisTime(points[i].time) - at.x()) <
                std::abs(axisTime(points[nearest].time) - at.x()))
                nearest = i;
        const HistoryPoint& p = points[nearest];
        QString line = runWord + QLatin1Char(' ') + QString::number(p.number) + QStringLiteral(", ") +
                       QString::fromStdString(formatLocalSecondsShown(p.time)) + QLatin1Char('\n') +
                       entriesWord + QStringLiteral(": ") + countText(p.entries);
        if (p.bytesKnown) line += QLatin1Char('\n') + sizeWord + QStringLiteral(": ") + sizeText(p.bytes);
        QToolTip::showText(QCursor::pos(), line);
    };
    connect(entries, &QLineSeries::hovered, chart, tip);
    connect(bytes, &QLineSeries::hovered, chart, tip);
    QChart* previous = runsChart_->chart();  // the view lets go of it without deleting it
    runsChart_->setChart(chart);
    if (previous) previous->deleteLater();
}

// As in the results list: the name opens the file, any other column shows its folder; a folder shows
// itself.
void StatisticsWindow::openLargest(QTreeWidgetItem* item, int column) {
    if (!item) return;
    const QString path = item->text(0);
    // The flag set by fillLargest(): false marks a folder, for which the column makes no
    // difference.
    if (!item->data(0, Qt::UserRole).toBool()) {
        showFolderWithDesktop(path);
    } else if (column == 0) {
        openFileWithDesktop(path);
    } else {
        // Keeps everything up to and including the last slash: "/home/a/x.txt" becomes "/home/a/".
        showFolderWithDesktop(path.left(path.lastIndexOf(QLatin1Char('/')) + 1));
    }
}

}  // namespace tolvik
