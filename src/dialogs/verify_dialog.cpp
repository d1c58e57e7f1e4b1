/*
 * Shows one database's verification in a sortable list. VerifyDialog::start runs verifyDatabase on
 * a worker that fills a shared Outcome, while a timer polls its progress for the status line. When
 * the job ends, ended copies the outcome into VerifyRowsModel and reports the counts. The view
 * sorts through a proxy, so copying and exporting go through that proxy to keep the order on
 * screen, while the model holds the rows in the order they were found.
 */
#include "dialogs/verify_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "core/format.h"
#include "core/line_file.h"
#include "core/local_time.h"
#include "dialogs/dialog_texts.h"
#include "search/output_buffer.h"  // tsvEscaped
#include "views/notices.h"
#include "views/worker_job.h"

namespace tolvik {

namespace {

QString timeText(int64_t localSeconds) { return qtext(formatLocalSecondsShown(localSeconds)); }
// FormatSize writes no digit for zero ("#.##"): a zero here is a plain 0.
QString sizeText(int64_t n) { return n == 0 ? QStringLiteral("0") : qtext(FormatSize(n)); }
// A missing file has no size or time now.
bool hasNow(const VerifyItem& r) { return r.state != VerifyState::Missing; }

}  // namespace

void VerifyRowsModel::setRows(std::vector<VerifyItem> rows) {
    // The swap has to lie between the two reset calls: they make the proxy and the view drop
    // indexes and selections that refer to the old rows.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void VerifyRowsModel::setTitles(QStringList titles, QStringList stateWords) {
    titles_ = std::move(titles);
    words_ = std::move(stateWords);
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

int VerifyRowsModel::rowCount(const QModelIndex& parent) const {
    // The table is flat, so a valid parent has no children. Otherwise the tree view would find the
    // whole list again beneath each row.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}
int VerifyRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant VerifyRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const VerifyItem& r = rows_[static_cast<size_t>(index.row())];
    // Sorting uses raw values because the shown texts would order wrongly: as text "10" comes
    // before "9", as numbers 9 comes first.
    if (role == kSortRole) {
        switch (index.column()) {
            case State:
                return static_cast<int>(r.state);
            case Path:
                return qtext(r.path);
            case Size:
                return static_cast<qlonglong>(r.size);
            case Time:
                return static_cast<qlonglong>(r.time);
            case NowSize:
                // A missing file gets -1, so it sorts below an existing empty file with size 0.
                return static_cast<qlonglong>(hasNow(r) ? r.nowSize : -1);
            case NowTime:
                // The lowest 64-bit value puts missing files before every real time, including
                // negative ones.
                return static_cast<qlonglong>(hasNow(r) ? r.nowTime : INT64_MIN);
        }
        return {};
    }
    if (role == Qt::TextAlignmentRole)
        return index.column() == Size || index.column() == NowSize
                   ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                   : QVariant();
    // The tooltip repeats the cell's text, which lets a path cut off by its column be read in
    // full.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    switch (index.column()) {
        case State: {
            const int i = static_cast<int>(r.state);
            // With fewer words than states, or before setTitles was called, the cell stays empty
            // instead of reading past the list.
            return i < words_.size() ? words_[i] : QString();
        }
        case Path:
            return qtext(r.path);
        case Size:
            return sizeText(r.size);
        case Time:
            return timeText(r.time);
        case NowSize:
            return hasNow(r) ? sizeText(r.nowSize) : QString();
        case NowTime:
            return hasNow(r) ? timeText(r.nowTime) : QString();
    }
    return {};
}

// Expects a valid row of this model, not of the sorted proxy, and does not check it as data does.
// The path skips the detour through QString, which could alter bytes that are not valid UTF-8. A
// missing file gives an empty present size, distinct from the 0 of an empty file.
std::string VerifyRowsModel::exportText(int row, int column) const {
    const VerifyItem& r = rows_[static_cast<size_t>(row)];
    switch (column) {
        case Path:
            return r.path;
        case Size:
            return std::to_string(r.size);
        case NowSize:
            return hasNow(r) ? std::to_string(r.nowSize) : std::string();
        default:
            return utf8(data(index(row, column), Qt::DisplayRole).toString());
    }
}

QVariant VerifyRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < titles_.size())
        return titles_[section];
    return {};
}

// Only builds the window; nothing is read until start is called. The captions are held by
// reference and must outlive the dialog, whereas the request is its own.
VerifyDialog::VerifyDialog(const Captions& captions, VerifyRequest request, QWidget* parent)
    : QDialog(parent), captions_(captions), request_(std::move(request)) {
    auto cap = [this](const char* key) { return captionText(captions_, key); };
    setObjectName(QStringLiteral("TVerifyMain"));
    setWindowTitle(cap("vCap7903") + QLatin1Char(' ') + qtext(request_.title));
    setMinimumSize(560, 360);
    resize(900, 560);

    rows_ = new VerifyRowsModel(this);
    // The titles must stand in the order of the Column enum, since headerData picks them by
    // section number.
    rows_->setTitles({cap("vCap7904"), cap("vCap7726"), cap("vCap7905"), cap("vCap7906"), cap("vCap7907"),
                      cap("vCap7908")},
                     {cap("vCap7909"), cap("vCap7910"), cap("vCap7911"), cap("vCap7912"), cap("vCap7913")});
    sorted_ = new QSortFilterProxyModel(this);
    sorted_->setSourceModel(rows_);
    // Without this role the proxy would compare the display texts.
    sorted_->setSortRole(VerifyRowsModel::kSortRole);

    auto* layout = new QVBoxLayout(this);
    auto* listLabel = new QLabel(cap("vCap7925"), this);
    view_ = new QTreeView(this);
    view_->setObjectName(QStringLiteral("VSTVerify"));
    view_->setAccessibleName(cap("vCap7925"));
    view_->setRootIsDecorated(false);
    view_->setUniformRowHeights(true);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setSortingEnabled(true);
    view_->setModel(sorted_);
    view_->sortByColumn(VerifyRowsModel::Path, Qt::AscendingOrder);
    listLabel->setBuddy(view_);
    layout->addWidget(listLabel);
    layout->addWidget(view_, 1);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("PanelVerifyStatus"));
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(status_);

    auto* buttons = new QHBoxLayout;
    stop_ = new QPushButton(cap("vCap7914"), this);
    copy_ = new QPushButton(cap("vCap7345"), this);
    export_ = new QPushButton(cap("vCap7346"), this);
    close_ = new QPushButton(cap("vCap7347"), this);
    // A focused button with autoDefault would take over Enter. With it off, Enter goes to Close,
    // the default button.
    for (QPushButton* b : {stop_, copy_, export_}) b->setAutoDefault(false);
    close_->setDefault(true);
    buttons->addWidget(stop_);
    buttons->addWidget(copy_);
    buttons->addWidget(export_);
    buttons->addStretch(1);
    buttons->addWidget(close_);
    layout->addLayout(buttons);
    connect(stop_, &QPushButton::clicked, this, &VerifyDialog::stop);
    connect(copy_, &QPushButton::clicked, this, &VerifyDialog::copyPaths);
    connect(export_, &QPushButton::clicked, this, &VerifyDialog::exportClicked);
    connect(close_, &QPushButton::clicked, this, &VerifyDialog::reject);
    // Limited to the list's own focus, so Ctrl+C in the status label still copies the text
    // selected there.
    auto* copyKey = new QShortcut(QKeySequence::Copy, view_, nullptr, nullptr, Qt::WidgetShortcut);
    connect(copyKey, &QShortcut::activated, this, &VerifyDialog::copyPaths);
    QWidget* order[] = {view_, stop_, copy_, export_, close_};
    // Links neighbours pairwise: five widgets need four calls, from list to Stop up to Export to
    // Close.
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

    job_ = new WorkerJob(this);
    timer_ = new QTimer(this);
    // In milliseconds, so the status line is renewed about four times a second.
    timer_->setInterval(250);
    connect(timer_, &QTimer::timeout, this, &VerifyDialog::showProgress);
    stop_->setEnabled(false);
    copy_->setEnabled(false);
    export_->setEnabled(false);
    view_->setFocus();
}

VerifyDialog::~VerifyDialog() {
    delete job_;  // stops the reading and waits for it before the dialog's parts go
    // From here on running answers false instead of asking a deleted job.
    job_ = nullptr;
}

bool VerifyDialog::running() const { return job_ && job_->busy(); }

// Does nothing while a run is active. Each run gets a new Outcome, so items and counts of an
// earlier run cannot mix with it.
void VerifyDialog::start() {
    if (running()) return;
    rows_->setRows({});
    outcome_ = std::make_shared<Outcome>();
    auto outcome = outcome_;  // the job keeps its own hold: the dialog may go first
    // A copy for the worker, which therefore never touches the dialog's members.
    const VerifyRequest request = request_;
    // The first function runs on the worker and sees only the shared outcome and the copied
    // request. The second is the end handler and uses the dialog, which is why the destructor gets
    // rid of the job first.
    const bool started = job_->start(
        [outcome, request](std::stop_token stop) {
            struct Collect : VerifySink {
                std::vector<VerifyItem>& items;
                explicit Collect(std::vector<VerifyItem>& i) : items(i) {}
                void item(const VerifyItem& v) override { items.push_back(v); }
            } sink(outcome->items);
            outcome->status = verifyDatabase(request, sink, outcome->counts, stop, false, &outcome->progress);
            // Read after verifyDatabase returns, so a Stop that arrives just as the work finishes
            // also marks the run as stopped.
            outcome->stopped = stop.stop_requested();
        },
        [this] { ended(); });
    if (!started) return;
    stop_->setEnabled(true);
    copy_->setEnabled(false);
    export_->setEnabled(false);
    // Replaces the previous run's result at once instead of after the first timer interval.
    showProgress();
    timer_->start();
}

// Only a request: the buttons and the list change later, when the job ends and calls ended.
void VerifyDialog::stop() {
    if (running()) job_->requestStop();
}

void VerifyDialog::reject() {
    // Does not wait for the worker. The dialog closes at once and the job winds down behind it;
    // only the destructor waits.
    stop();
    QDialog::reject();
}

void VerifyDialog::showProgress() {
    // There is no outcome before the first start, and so nothing to show.
    if (!outcome_) return;
    const int64_t total = outcome_->progress.fingerprintBytesToRead();
    status_->setText(captionText(captions_, "vCap7918") + QLatin1Char(' ') +
                     sizeText(outcome_->progress.fingerprintBytesRead()) + QStringLiteral(" / ") +
                     sizeText(total));
}

void VerifyDialog::ended() {
    // Stopped first, so that no later tick writes progress over the final status text.
    timer_->stop();
    stop_->setEnabled(false);
    const Outcome& o = *outcome_;
    counts_ = o.counts;
    // Copied, not moved: the outcome is const here and stays whole until the next start.
    rows_->setRows(o.items);
    for (int c : {VerifyRowsModel::State, VerifyRowsModel::Size, VerifyRowsModel::Time,
                  VerifyRowsModel::NowSize, VerifyRowsModel::NowTime})
        view_->resizeColumnToContents(c);
    // The paths are what the list is for: as wide as they are, within half the dialog (at least 360).
    view_->resizeColumnToContents(VerifyRowsModel::Path);
    // At a width of 900 the limit is 450. At the minimum width of 560 half would be 280, so 360
    // applies. A narrower column keeps its fitted width.
    const int widest = std::max(360, width() / 2);
    if (view_->columnWidth(VerifyRowsModel::Path) > widest)
        view_->setColumnWidth(VerifyRowsModel::Path, widest);
    // Depends on the rows alone, so a stopped or failed run that already found files can still be
    // copied and exported.
    const bool any = rows_->rowCount() > 0;
    copy_->setEnabled(any);
    export_->setEnabled(any);
    auto cap = [this](const char* key) { return captionText(captions_, key); };
    // Tested before the status, so a run the user stopped is reported as stopped even if it also
    // returned an error.
    if (o.stopped) {
        status_->setText(cap("vCap7733"));
    } else if (!o.status) {
        status_->setText(cap("vCap7921") + QStringLiteral("\n") + qtext(o.status.message));
    } else {
        const std::pair<const char*, int64_t> parts[] = {{"vCap7909", o.counts.ok},
                                                         {"vCap7910", o.counts.modified},
                                                         {"vCap7911", o.counts.corrupted},
                                                         {"vCap7912", o.counts.missing},
                                                         {"vCap7913", o.counts.unreadable}};
        // The all-is-well sentence is put in front of the counts and does not replace them.
        QString text = o.counts.allOk() ? cap("vCap7920") + QStringLiteral(" ") : QString();
        for (const auto& [key, n] : parts)
            text += cap(key) + QStringLiteral(": ") + qtext(FormatCount(n)) + "  ";
        // Shown only when not zero. Without it the text ends in the two separating spaces of the
        // last count, which trimmed removes.
        if (o.counts.without)
            text += cap("vCap7919") + QStringLiteral(": ") + qtext(FormatCount(o.counts.without));
        status_->setText(text.trimmed());
    }
    // Gives the keyboard a starting row in the new list, unless there is a current one already.
    if (any && !view_->currentIndex().isValid()) view_->setCurrentIndex(sorted_->index(0, 0));
    Q_EMIT verifyEnded();
}

QString VerifyDialog::selectedPaths() const {
    QModelIndexList rows = view_->selectionModel()->selectedRows(VerifyRowsModel::Path);
    // The selection model returns rows in no promised order. Sorting by proxy row means that
    // picking row 5 and then row 2 still gives row 2 first.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QString text;
    for (const QModelIndex& i : rows)
        text += sorted_->data(i, Qt::DisplayRole).toString() + QLatin1Char('\n');
    return text;
}

void VerifyDialog::copyPaths() {
    const QString text = selectedPaths();
    // With nothing selected the clipboard keeps what it held.
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

// Takes every listed row, whatever is selected. Each cell but the first is preceded by a tab, so
// no line ends in a stray separator.
Status VerifyDialog::exportTo(const QString& path) const {
    std::string text;
    for (int c = 0; c < VerifyRowsModel::ColumnCount; ++c)
        (text += c ? "\t" : "") += utf8(rows_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    text += '\n';
    for (int r = 0; r < sorted_->rowCount(); ++r) {
        // The loop counts rows as sorted on screen, but exportText wants the model's own row. If
        // the third row found is shown first, r = 0 maps to source 2.
        const int source = sorted_->mapToSource(sorted_->index(r, 0)).row();
        for (int c = 0; c < VerifyRowsModel::ColumnCount; ++c)
            (text += c ? "\t" : "") += tsvEscaped(rows_->exportText(source, c));
        text += '\n';
    }
    return writeFileAtomic(utf8(path), text);
}

void VerifyDialog::exportClicked() {
    // The button's caption serves as the title of the file dialog, without its dots.
    const QString path = QFileDialog::getSaveFileName(this, export_->text().remove(QStringLiteral("...")),
                                                      QStringLiteral("verify.tsv"));
    // An empty path means that the user cancelled, which is no error and gets no notice.
    if (path.isEmpty()) return;
    if (Status st = exportTo(path); !st)
        showNotice(this, Notice{NoticeKind::Warning, windowTitle(), qtext(st.message)});
}

}  // namespace tolvik
