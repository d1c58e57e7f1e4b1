/*
 * Fills two flat table models from a database's run history and shows them in two tree views, one
 * above the other. Choosing a run in the upper list, or toggling the "since" box, makes the dialog
 * query the history again and replace all rows of the lower list. The lower view goes through a
 * sorting and filtering proxy, so copying and exporting follow the order and the kinds on screen,
 * and proxy rows must be mapped back before the changes model is indexed. Captions are handed to
 * the models as ready strings, and the position of a kind in kChanges ties words, check boxes and
 * sorting together.
 */
#include "dialogs/history_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "core/format.h"
#include "core/line_file.h"
#include "core/local_time.h"
#include "dialogs/dialog_texts.h"
#include "search/output_buffer.h"  // tsvEscaped
#include "views/notices.h"

namespace tolvik {

namespace {

QString timeText(int64_t localSeconds) { return qtext(formatLocalSecondsShown(localSeconds)); }
QString countText(int64_t n) { return qtext(FormatCount(n)); }
// FormatSize writes no digit for zero ("#.##"): a zero here is a plain 0.
QString sizeText(int64_t n) { return n == 0 ? QStringLiteral("0") : qtext(FormatSize(n)); }

// The order matters: a position here is also the index into the dialog's kinds_ boxes and the
// words_ of the changes model. Reordering one without the others would label or filter the wrong
// kind.
const Change kChanges[4] = {Change::Added, Change::Removed, Change::Modified, Change::Moved};

}  // namespace

// Runs
// ----

void HistoryRunsModel::setRuns(std::vector<RunSummary> runs) {
    // The reset makes attached views drop their current row and selection, so a caller that wants
    // a row chosen must set it after this.
    beginResetModel();
    runs_ = std::move(runs);
    endResetModel();
}

void HistoryRunsModel::setTitles(QStringList titles, QString firstIndex, QString notListed) {
    titles_ = std::move(titles);
    firstIndex_ = std::move(firstIndex);
    notListed_ = std::move(notListed);
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

int HistoryRunsModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent is a cell, and cells have no children. Without this a tree
    // view would find the whole list again under each row.
    return parent.isValid() ? 0 : static_cast<int>(runs_.size());
}
int HistoryRunsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant HistoryRunsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const RunSummary& r = runs_[static_cast<size_t>(index.row())];
    // Numbers and sizes are right-aligned so their digits line up; an empty QVariant leaves the
    // time and the note to the view's default.
    if (role == Qt::TextAlignmentRole)
        return index.column() == Time || index.column() == Note ? QVariant()
                                                                : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    // The tooltip repeats the cell's text, so a value cut off by a narrow column can still be
    // read.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    switch (index.column()) {
        case Run:
            return QString::number(r.number);
        case Time:
            return timeText(r.time);
        case Entries:
            return countText(r.entries);
        case Added:
            return countText(r.added);
        case Removed:
            return countText(r.removed);
        case Modified:
            return countText(r.modified);
        case Moved:
            return countText(r.moved);
        case Gained:
            return sizeText(r.bytesGained);
        case Lost:
            return sizeText(r.bytesLost);
        case Note:
            // The first run's text wins over the other one: a run that is both first and not
            // listed shows firstIndex_. An ordinary run has an empty note.
            return r.first ? firstIndex_ : !r.listed ? notListed_ : QString();
    }
    return {};
}

QVariant HistoryRunsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Until setTitles has run the list is empty, so this size check also covers a header painted
    // early.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < titles_.size())
        return titles_[section];
    return {};
}

// Changes
// -------

void HistoryChangesModel::setRows(std::vector<ChangeRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void HistoryChangesModel::setTitles(QStringList titles, QStringList changeWords) {
    titles_ = std::move(titles);
    words_ = std::move(changeWords);
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    // The words are cell contents, so the cells must be repainted as well as the header. With no
    // rows the last index would be built from row -1, hence the check.
    if (!rows_.empty()) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

int HistoryChangesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}
int HistoryChangesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

// Turns a kind into its position in kChanges by linear search; a value not found there counts as
// position 0.
static int changeIndex(Change c) {
    for (int i = 0; i < 4; ++i)
        if (kChanges[i] == c) return i;
    return 0;
}

QVariant HistoryChangesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const ChangeRow& r = rows_[static_cast<size_t>(index.row())];
    // The proxy sorts by this role instead of the shown text, so sizes and times compare as
    // numbers: 9 comes before 10, while as text "10" would come first.
    if (role == kSortRole) {
        switch (index.column()) {
            case ChangeColumn:
                return changeIndex(r.change);
            case Path:
                return r.path;
            case Size:
                // The cast picks one QVariant constructor; int64_t is long on some platforms, and
                // QVariant has none for long.
                return static_cast<qlonglong>(r.size);
            case Time:
                return static_cast<qlonglong>(r.time);
            case Before:
                return r.change == Change::Moved ? r.oldPath : QString::number(r.oldSize);
            case Run:
                return static_cast<qlonglong>(r.run);
        }
        return {};
    }
    if (role == Qt::TextAlignmentRole)
        return index.column() == Size || index.column() == Run ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                               : QVariant();
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    switch (index.column()) {
        case ChangeColumn: {
            const int i = changeIndex(r.change);
            // Gives an empty cell, not an out-of-range access, while no words have been set.
            return i < words_.size() ? words_[i] : QString();
        }
        case Path:
            return r.path;
        case Size:
            // Rows of kind 'f' show a blank size, yet the sort role and exportText still use the
            // stored number.
            return r.kind == 'f' ? QString() : sizeText(r.size);
        case Time:
            return timeText(r.time);
        case Before:
            // What this column holds depends on the kind: the old path for a move, the old size
            // and time for a modification, nothing for an addition or removal.
            if (r.change == Change::Moved) return r.oldPath;
            if (r.change == Change::Modified)
                return sizeText(r.oldSize) + QStringLiteral("  ") + timeText(r.oldTime);
            return {};
        case Run:
            return QString::number(r.run);
    }
    return {};
}

// Takes a row of this model, not of the proxy, and does not check its range. Paths come from the
// stored bytes and not from the QString, so the conversion for display cannot alter them.
std::string HistoryChangesModel::exportText(int row, int column) const {
    const ChangeRow& r = rows_[static_cast<size_t>(row)];
    switch (column) {
        case Path:
            return r.rawPath;
        case Size:
            // The plain number, not the formatted size: a zero or an 'f' row is written with its
            // digits too.
            return std::to_string(r.size);
        case Before:
            if (r.change == Change::Modified)
                return std::to_string(r.oldSize) + ' ' + utf8(timeText(r.oldTime));
            return r.rawOldPath;
        default:
            // The kind, the time and the run number are written just as the list shows them.
            return utf8(data(index(row, column), Qt::DisplayRole).toString());
    }
}

QVariant HistoryChangesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < titles_.size())
        return titles_[section];
    return {};
}

void ChangeKindFilter::setKinds(unsigned kinds) {
    kinds_ = kinds;
    // Makes the proxy ask filterAcceptsRow again for the source rows; without it the list would
    // keep showing the old choice.
    invalidateFilter();
}

bool ChangeKindFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    // The cast is unchecked, so the source model must be a HistoryChangesModel, as the dialog's
    // constructor sets it.
    auto* m = static_cast<const HistoryChangesModel*>(sourceModel());
    return (kinds_ & changeBit(m->row(sourceRow).change)) != 0;
}

// The dialog
// ----------

HistoryDialog::HistoryDialog(const Captions& captions, HistoryRequest request, QWidget* parent)
    : QDialog(parent), captions_(captions), request_(std::move(request)) {
    auto cap = [this](const char* key) { return captionText(captions_, key); };
    setObjectName(QStringLiteral("THistoryMain"));
    setWindowTitle(cap("vCap7305") + QLatin1Char(' ') + qtext(request_.title));
    setMinimumSize(560, 400);
    resize(900, 600);

    runs_ = new HistoryRunsModel(this);
    runs_->setTitles({cap("vCap7320"), cap("vCap7321"), cap("vCap7328"), cap("vCap7322"), cap("vCap7323"),
                      cap("vCap7324"), cap("vCap7325"), cap("vCap7326"), cap("vCap7327"), cap("vCap7329")},
                     cap("vCap7350"), cap("vCap7351"));
    changes_ = new HistoryChangesModel(this);
    // Same order as kChanges, since the words serve both the check boxes below and the changes
    // model's first column.
    const QStringList words{cap("vCap7322"), cap("vCap7323"), cap("vCap7324"), cap("vCap7325")};
    changes_->setTitles({cap("vCap7330"), cap("vCap7331"), cap("vCap7332"), cap("vCap7321"), cap("vCap7333"),
                         cap("vCap7320")},
                        words);
    filter_ = new ChangeKindFilter(this);
    filter_->setSourceModel(changes_);
    filter_->setSortRole(HistoryChangesModel::kSortRole);

    auto* layout = new QVBoxLayout(this);
    auto* split = new QSplitter(Qt::Vertical, this);
    // Keeps either pane from being dragged down to nothing.
    split->setChildrenCollapsible(false);

    auto* top = new QWidget(split);
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    auto* runsLabel = new QLabel(cap("vCap7310"), top);
    runsView_ = new QTreeView(top);
    runsView_->setObjectName(QStringLiteral("VSTHistoryRuns"));
    runsView_->setAccessibleName(cap("vCap7310"));
    runsView_->setRootIsDecorated(false);
    runsView_->setUniformRowHeights(true);
    runsView_->setModel(runs_);
    runsView_->setMinimumHeight(90);
    runsLabel->setBuddy(runsView_);
    topLayout->addWidget(runsLabel);
    topLayout->addWidget(runsView_, 1);

    auto* bottom = new QWidget(split);
    auto* bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    auto* choices = new QHBoxLayout;
    changesLabel_ = new QLabel(cap("vCap7315"), bottom);
    choices->addWidget(changesLabel_);
    choices->addSpacing(12);
    since_ = new QCheckBox(cap("vCap7340"), bottom);
    choices->addWidget(since_);
    choices->addStretch(1);
    bottomLayout->addLayout(choices);
    choices = new QHBoxLayout;  // the kinds on a row of their own: long captions still fit
    for (int i = 0; i < 4; ++i) {
        kinds_[i] = new QCheckBox(words[i], bottom);
        // Ticked before the connection is made, so building the boxes does not call applyKinds;
        // the filter's own starting mask already stands for all four.
        kinds_[i]->setChecked(true);
        choices->addWidget(kinds_[i]);
        connect(kinds_[i], &QCheckBox::toggled, this, [this] { applyKinds(); });
    }
    choices->addStretch(1);
    bottomLayout->addLayout(choices);
    changesView_ = new QTreeView(bottom);
    changesView_->setObjectName(QStringLiteral("VSTHistoryChanges"));
    changesView_->setAccessibleName(cap("vCap7315"));
    changesView_->setRootIsDecorated(false);
    changesView_->setUniformRowHeights(true);
    changesView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    changesView_->setSortingEnabled(true);
    changesView_->setModel(filter_);
    // The proxy keeps this sort column when its source is reset, so each newly loaded list appears
    // sorted without another call.
    changesView_->sortByColumn(HistoryChangesModel::Path, Qt::AscendingOrder);
    changesView_->setMinimumHeight(120);
    changesLabel_->setBuddy(changesView_);
    bottomLayout->addWidget(changesView_, 1);
    split->addWidget(top);
    split->addWidget(bottom);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 3);
    layout->addWidget(split, 1);

    auto* buttons = new QHBoxLayout;
    copy_ = new QPushButton(cap("vCap7345"), this);
    export_ = new QPushButton(cap("vCap7346"), this);
    close_ = new QPushButton(cap("vCap7347"), this);
    // Buttons in a dialog are auto-default, so one with the focus would take over Enter; switching
    // that off leaves Enter to the close button.
    copy_->setAutoDefault(false);
    export_->setAutoDefault(false);
    close_->setDefault(true);
    buttons->addWidget(copy_);
    buttons->addWidget(export_);
    buttons->addStretch(1);
    buttons->addWidget(close_);
    layout->addLayout(buttons);
    connect(copy_, &QPushButton::clicked, this, &HistoryDialog::copyPaths);
    connect(export_, &QPushButton::clicked, this, &HistoryDialog::exportClicked);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    // Active only while the changes list itself has the focus, so the copy key keeps its usual
    // meaning elsewhere in the dialog.
    auto* copyKey = new QShortcut(QKeySequence::Copy, changesView_, nullptr, nullptr, Qt::WidgetShortcut);
    connect(copyKey, &QShortcut::activated, this, &HistoryDialog::copyPaths);

    QWidget* order[] = {runsView_, since_,       kinds_[0], kinds_[1], kinds_[2],
                        kinds_[3], changesView_, copy_,     export_,   close_};
    // Each call links one neighbouring pair, so the pairs must be set from first to last to form a
    // single chain.
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

    connect(since_, &QCheckBox::toggled, this, [this] { loadChanges(); });
    // The runs are loaded before the selection is connected, and the last run is made current
    // after it. That one change of row triggers the first loadChanges; with no runs nothing fires
    // and the lower list stays empty.
    loadRuns();
    connect(runsView_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { loadChanges(); });
    if (runs_->rowCount() > 0) {
        runsView_->setCurrentIndex(runs_->index(runs_->rowCount() - 1, 0));  // the last run
        runsView_->scrollToBottom();
    }
    for (int c = 0; c < HistoryRunsModel::ColumnCount; ++c) runsView_->resizeColumnToContents(c);
    runsView_->setFocus();
}

QCheckBox* HistoryDialog::kindBox(Change change) const { return kinds_[changeIndex(change)]; }

void HistoryDialog::loadRuns() {
    struct Runs : HistorySink {
        std::vector<RunSummary> runs;
        void run(const RunSummary& r) override { runs.push_back(r); }
    } sink;
    // The sink gathers summaries as listRuns reports them. If it fails, the runs received up to
    // then are still shown and the message is kept in problem_.
    Status st = listRuns(request_, sink);
    problem_ = st ? QString() : qtext(st.message);
    runs_->setRuns(std::move(sink.runs));
}

void HistoryDialog::loadChanges() {
    // The upper view has no proxy, so its row is directly an index into runs().
    const QModelIndex current = runsView_->currentIndex();
    if (!current.isValid()) {
        changes_->setRows({});
        return;
    }
    // Works on a copy, so the run chosen this time does not linger in request_ for the next query.
    HistoryRequest r = request_;
    const int64_t number = runs_->runs()[static_cast<size_t>(current.row())].number;
    // With run 5 current, a ticked box asks from run 5 onwards and an unticked one for run 5
    // alone.
    if (since_->isChecked())
        r.fromRun = number;
    else
        r.run = number;
    struct Rows : HistorySink {
        std::vector<ChangeRow> rows;
        void change(const RunSummary& run, const ChangeView& c) override {
            // Filled by position, so the values must follow the field order of ChangeRow. Each
            // path is kept twice, as a QString to show and as bytes to export.
            rows.push_back({run.number, c.change, c.kind, c.size, c.time, c.oldSize, c.oldTime, qtext(c.path),
                            qtext(c.oldPath), std::string(c.path), std::string(c.oldPath)});
        }
    } sink;
    Status st = listChanges(r, sink);
    if (!st) problem_ = qtext(st.message);
    changes_->setRows(std::move(sink.rows));
    for (int c : {HistoryChangesModel::ChangeColumn, HistoryChangesModel::Size, HistoryChangesModel::Time,
                  HistoryChangesModel::Before, HistoryChangesModel::Run})
        changesView_->resizeColumnToContents(c);
    // Path is fitted like the others and then capped, so one long path cannot push the other
    // columns out of view. At the starting width of 900 the cap is 450; at the minimum of 560,
    // half is 280 and the 360 floor applies.
    changesView_->resizeColumnToContents(HistoryChangesModel::Path);
    const int widest = std::max(360, width() / 2);  // the dialog's width: the view may not be laid out yet
    if (changesView_->columnWidth(HistoryChangesModel::Path) > widest)
        changesView_->setColumnWidth(HistoryChangesModel::Path, widest);
}

void HistoryDialog::applyKinds() {
    // The mask is rebuilt from all the boxes on every toggle; with none ticked it is 0 and the
    // list is empty.
    unsigned kinds = 0;
    for (int i = 0; i < 4; ++i)
        if (kinds_[i]->isChecked()) kinds |= changeBit(kChanges[i]);
    filter_->setKinds(kinds);
}

QString HistoryDialog::selectedPaths() const {
    QModelIndexList rows = changesView_->selectionModel()->selectedRows(HistoryChangesModel::Path);
    // selectedRows gives no promise of order, so the indexes are sorted by proxy row, which is the
    // order on screen.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QString text;
    for (const QModelIndex& i : rows)
        text += filter_->data(i, Qt::DisplayRole).toString() + QLatin1Char('\n');
    return text;
}

void HistoryDialog::copyPaths() {
    const QString text = selectedPaths();
    // With nothing selected the clipboard keeps what it held.
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

Status HistoryDialog::exportTo(const QString& path) const {
    std::string text;
    for (int c = 0; c < HistoryChangesModel::ColumnCount; ++c)
        (text += c ? "\t" : "") += utf8(changes_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    text += '\n';
    for (int r = 0; r < filter_->rowCount(); ++r) {
        // The loop walks the proxy to get the shown rows in shown order, while exportText indexes
        // the unfiltered model. If filtering and sorting put source row 7 on top, r is 0 and
        // source is 7.
        const int source = filter_->mapToSource(filter_->index(r, 0)).row();
        // The separator goes before every cell but the first, so no line ends in a stray tab.
        for (int c = 0; c < HistoryChangesModel::ColumnCount; ++c)
            (text += c ? "\t" : "") += tsvEscaped(changes_->exportText(source, c));
        text += '\n';
    }
    return writeFileAtomic(utf8(path), text);
}

void HistoryDialog::exportClicked() {
    // The save dialog's title is the button's caption without its dots; text() returns a copy, so
    // the button does not change.
    const QString path = QFileDialog::getSaveFileName(this, export_->text().remove(QStringLiteral("...")),
                                                      QStringLiteral("changes.tsv"));
    // An empty path means the user cancelled, which is not reported as an error.
    if (path.isEmpty()) return;
    if (Status st = exportTo(path); !st)
        showNotice(this, Notice{NoticeKind::Warning, windowTitle(), qtext(st.message)});
}

}  // namespace tolvik
