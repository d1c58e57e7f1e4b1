/*
 * Lists copies of the index rows with tick boxes and exports the ticked databases to one file
 * while a log shows the progress. setIndexRows() fills the list and FormShow() resets the log; OK
 * collects the ticked entries, asks for the file and starts a worker job on a copy of the state.
 * idle_ separates the two phases: it is false from the start of a job until its finish callback,
 * and OK, Cancel, Escape and closing do nothing meanwhile. The model owns its rows, so ticking and
 * sorting here leave the index list alone.
 */
#include "dialogs/export_dialog.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "archive/export_databases.h"
#include "core/format.h"
#include "dialogs/archive_worker.h"
#include "dialogs/dialog_texts.h"
#include "store/database_lists.h"
#include "views/worker_job.h"

namespace tolvik {

namespace {

// Widths of the index list's columns after the tick, Status to the disk.
constexpr int kWidths[] = {150, 150, 150, 150, 100, 100, 150, 150, 100, 200};
// Column 0 is the tick and has no entry, hence one width fewer than there are columns. A column
// added without a width stops the build instead of making buildList() read past the array.
static_assert(std::size(kWidths) == kIndexColumnCount - 1);

}  // namespace

ExportListModel::ExportListModel(const TolvikState& state, QObject* parent)
    : QAbstractTableModel(parent), s_(state) {}

// Only `entry` is copied, so ticks set in the index list are not taken over.
void ExportListModel::setRows(const std::vector<IndexRow>& indexList) {
    beginResetModel();
    rows_.clear();
    rows_.reserve(indexList.size());
    for (const IndexRow& r : indexList) {
        IndexRow copy;
        copy.entry = r.entry;  // the first 22 fields; both codes stay empty
        copy.entry.StatusCode.clear();
        copy.entry.ScheduledCode.clear();
        rows_.push_back(std::move(copy));
    }
    endResetModel();
}

// Returns copies in the current display order, because sort() rearranges the rows themselves; the
// export receives the databases in that order.
std::vector<DatabaseEntry> ExportListModel::tickedEntries() const {
    std::vector<DatabaseEntry> out;
    for (const IndexRow& r : rows_)
        if (r.ticked) out.push_back(r.entry);
    return out;
}

// headerData() looks the captions up on each request, so telling the views to ask again is enough.
void ExportListModel::retranslate() { Q_EMIT headerDataChanged(Qt::Horizontal, 0, kColumns - 1); }

int ExportListModel::rowCount(const QModelIndex& parent) const {
    // Rows have no children. Without this test a tree view would find the whole table again below
    // each row.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}
int ExportListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

// Column 0 carries just the tick. The other columns give the same text as a tooltip, so that a
// cell cut off by its column can still be read.
QVariant ExportListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const IndexRow& r = rows_[static_cast<size_t>(index.row())];
    if (index.column() == 0 && role == Qt::CheckStateRole) return r.ticked ? Qt::Checked : Qt::Unchecked;
    if (index.column() > 0 && (role == Qt::DisplayRole || role == Qt::ToolTipRole))
        return qtext(indexCellText(r.entry, index.column()));
    if (const std::string* text = indexRoleText(r.entry, role)) return qtext(*text);
    return {};
}

bool ExportListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole) return false;
    IndexRow& r = rows_[static_cast<size_t>(index.row())];
    const bool tick = value.toInt() == Qt::Checked;
    // An unchanged tick counts as accepted, but no change is signalled.
    if (tick == r.ticked) return true;
    r.ticked = tick;
    r.entry.Status = tick ? s_.captions.get("vCap4000") : std::string();  // "Queued" while ticked
    // The tick also changes the Status text, so the whole row is announced and not only column 0.
    Q_EMIT dataChanged(this->index(index.row(), 0), this->index(index.row(), kColumns - 1));
    return true;
}

Qt::ItemFlags ExportListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == 0) f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant ExportListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    const char* key = indexColumnCaptionKey(section);
    return key ? captionText(s_, key) : QVariant();
}

int ExportListModel::compareRows(const DatabaseEntry& a, const DatabaseEntry& b, int column) {
    return compareIndexRows(a, b, column);  // the index list's own comparisons
}

// Sorts an array of row numbers first and moves the rows once afterwards. The array also tells
// where each old row went, which the persistent indexes need.
void ExportListModel::sort(int column, Qt::SortOrder order) {
    // Column -1 means "no sorting" and comes from the indicator resets in this file; the rows then
    // keep their order.
    if (column < 0 || rows_.empty()) return;
    // Must be sent before persistentIndexList() is read, since views save their selection and
    // current row as persistent indexes on this signal.
    Q_EMIT layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    std::vector<size_t> order_(rows_.size());
    for (size_t i = 0; i < order_.size(); ++i) order_[i] = i;
    std::stable_sort(order_.begin(), order_.end(), [&](size_t x, size_t y) {
        const int c = compareRows(rows_[x].entry, rows_[y].entry, column);
        // Descending order tests for c > 0 rather than reversing the result, so equal rows keep
        // their relative order in both directions.
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    std::vector<IndexRow> sorted;
    std::vector<int> newRowOf(rows_.size());
    sorted.reserve(rows_.size());
    for (size_t k = 0; k < order_.size(); ++k) {
        // For rows C, A, B in ascending order, order_ is 1, 2, 0 and newRowOf becomes 2, 0, 1: old
        // row 0 (C) is now row 2.
        newRowOf[order_[k]] = static_cast<int>(k);
        sorted.push_back(std::move(rows_[order_[k]]));
    }
    rows_ = std::move(sorted);
    QModelIndexList after;
    for (const QModelIndex& i : before)
        after.push_back(index(newRowOf[static_cast<size_t>(i.row())], i.column()));
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged();
}

void TExportDBMain::buildList() {
    VSTExportDB = new QTreeView(this);
    VSTExportDB->setObjectName(QStringLiteral("VSTExportDB"));
    VSTExportDB->setModel(model_);
    VSTExportDB->setRootIsDecorated(false);
    VSTExportDB->setUniformRowHeights(true);
    VSTExportDB->setAllColumnsShowFocus(true);
    VSTExportDB->setSelectionMode(QAbstractItemView::SingleSelection);
    VSTExportDB->header()->setSectionsMovable(true);
    // Has to precede setSortingEnabled(), which sorts at once by the current indicator. With
    // section -1 the list starts in the order it was given.
    VSTExportDB->header()->setSortIndicator(-1, Qt::AscendingOrder);
    VSTExportDB->header()->setSortIndicatorShown(true);
    VSTExportDB->setSortingEnabled(true);  // a click on a title sorts; a second click reverses
    VSTExportDB->setColumnWidth(0, 28);
    for (int c = 1; c < ExportListModel::kColumns; ++c) VSTExportDB->setColumnWidth(c, kWidths[c - 1]);
    // Space ticks the focused row from the keyboard.
    auto* space = new QShortcut(QKeySequence(Qt::Key_Space), VSTExportDB);
    // Active only while the list itself has the focus, so Space keeps its usual effect on the
    // buttons.
    space->setContext(Qt::WidgetShortcut);
    connect(space, &QShortcut::activated, this, [this] {
        const QModelIndex current = VSTExportDB->currentIndex();
        if (!current.isValid()) return;
        // The tick sits in column 0, whichever column is current. Going through setData() keeps
        // the Status text in step.
        const QModelIndex box = model_->index(current.row(), 0);
        const bool ticked = model_->data(box, Qt::CheckStateRole).toInt() == Qt::Checked;
        model_->setData(box, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    });
}

TExportDBMain::TExportDBMain(TolvikState& state, QWidget* parent) : QDialog(parent), s_(state) {
    setObjectName(QStringLiteral("TExportDBMain"));
    worker_ = new WorkerJob(this);
    setModal(true);
    chooseExportFile = [](QWidget* parent) {
        QFileDialog dialog(parent, QStringLiteral("Save File Export .."));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilter(QStringLiteral("*.exp"));
        dialog.setDefaultSuffix(QStringLiteral("exp"));
        dialog.selectFile(QStringLiteral("TolvikDB.exp"));
        dialog.setOption(QFileDialog::DontConfirmOverwrite, false);  // asks before replacing a file
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
        return dialog.selectedFiles().front();
    };

    model_ = new ExportListModel(state, this);
    buildList();

    MemoLog = new QPlainTextEdit(this);
    MemoLog->setObjectName(QStringLiteral("MemoLog"));
    MemoLog->setReadOnly(true);
    // Beyond this many lines the oldest ones are dropped, which bounds the log of a long export.
    MemoLog->setMaximumBlockCount(10000);
    MemoLog->setFixedHeight(120);
    BitBtnOk = new QPushButton(this);
    BitBtnOk->setObjectName(QStringLiteral("BitBtnOk"));
    BitBtnOk->setAutoDefault(false);
    BitBtnCancel = new QPushButton(this);
    BitBtnCancel->setObjectName(QStringLiteral("BitBtnCancel"));
    BitBtnCancel->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtnCancel);
    buttons->addWidget(BitBtnOk);
    auto* top = new QVBoxLayout(this);
    top->addWidget(VSTExportDB, 1);
    top->addWidget(MemoLog);
    top->addLayout(buttons);
    setTabOrder(VSTExportDB, MemoLog);
    setTabOrder(MemoLog, BitBtnCancel);
    setTabOrder(BitBtnCancel, BitBtnOk);

    connect(BitBtnOk, &QPushButton::clicked, this, [this] { BitBtnOkClick(); });
    connect(BitBtnCancel, &QPushButton::clicked, this, [this] { BitBtnCancelClick(); });
    retranslate();
    setMinimumSize(640, 360);  // the list keeps room for a few rows and columns
    resize(900, 480);
}

void TExportDBMain::retranslate() {
    setWindowTitle(captionText(s_, "vHlp1040"));
    BitBtnOk->setText(captionText(s_, "vCap4490"));
    BitBtnCancel->setText(captionText(s_, "vCap4480"));
    VSTExportDB->setAccessibleName(captionText(s_, "vHlp1040"));
    MemoLog->setAccessibleName(captionText(s_, "vCap4485"));
    model_->retranslate();
    // A title longer than its column (another language) widens the column.
    QHeaderView* h = VSTExportDB->header();
    // Starts after the tick column. Widths are only raised, so a column the user made wider stays
    // as it is.
    for (int c = 1; c < h->count(); ++c)
        if (!h->isSectionHidden(c) && h->sectionSize(c) < h->sectionSizeHint(c))
            h->resizeSection(c, h->sectionSizeHint(c));
}

void TExportDBMain::setIndexRows(const std::vector<IndexRow>& indexList) {
    // Clears the sort order of an earlier showing before the new rows arrive, so they appear in
    // the order of the index list.
    VSTExportDB->header()->setSortIndicator(-1, Qt::AscendingOrder);
    model_->setRows(indexList);
}

void TExportDBMain::FormShow() {
    idle_ = true;
    MemoLog->clear();
    appendLog(qtext(exportGreeting(s_)));
    VSTExportDB->setFocus();
    // Space acts on the current row, so one is made current to let the keyboard work from the
    // start.
    if (model_->rowCount() > 0)
        VSTExportDB->setCurrentIndex(model_->index(0, static_cast<int>(IndexColumn::Status)));
}

void TExportDBMain::appendLog(const QString& line) {
    MemoLog->appendPlainText(line);
    // Moved explicitly so that the newest line shows even if the user had scrolled up.
    MemoLog->verticalScrollBar()->setValue(MemoLog->verticalScrollBar()->maximum());
}

// Each early return comes before idle_ is cleared, so an empty selection or a cancelled file
// choice leaves the dialog usable. The first check keeps a second job from starting.
void TExportDBMain::BitBtnOkClick() {
    if (!idle_) return;
    const std::vector<DatabaseEntry> chosen = model_->tickedEntries();
    if (chosen.empty()) return;
    const QString file = chooseExportFile ? chooseExportFile(this) : QString();
    if (file.isEmpty()) return;
    idle_ = false;
    // The export runs on a worker over a copy of the state; its log lines come back as posts.
    std::shared_ptr<TolvikState> copy = s_.workerCopy();
    ArchiveJobView view;
    view.clearLog = [this] { MemoLog->clear(); };
    view.logLine = [this](const QString& line) { appendLog(line); };
    // The job captures its own entries and path and shares only the state copy, so it uses no
    // widget and no live state. It ignores the stop token, so a started export runs to its end.
    startArchiveJob(
        *worker_, std::move(view),
        [copy, chosen, path = utf8(file)](const ArchiveSink& sink, std::stop_token) {
            exportDatabases(*copy, chosen, path, sink);  // the log tells how it went
        },
        [this] {
            // Set before the signal, so that whoever waitForExport() releases can close the dialog
            // at once.
            idle_ = true;
            Q_EMIT exportFinished();
        });
}

// Runs a nested event loop instead of blocking, because log lines and the finish callback arrive
// as events on this thread. The check comes first, as a finished job sends no further signal to
// end the loop.
void TExportDBMain::waitForExport() {
    if (idle_) return;
    QEventLoop loop;
    connect(this, &TExportDBMain::exportFinished, &loop, &QEventLoop::quit);
    loop.exec();
}

void TExportDBMain::BitBtnCancelClick() {
    if (idle_) QDialog::reject();
}

void TExportDBMain::reject() {
    if (idle_) QDialog::reject();  // Escape closes only when no export runs
}

// The job's callbacks hold `this`, so the dialog has to stay until they have run.
void TExportDBMain::closeEvent(QCloseEvent* event) {
    if (idle_)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void TExportDBMain::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F4 && (event->modifiers() & Qt::AltModifier)) {
        event->accept();  // Alt+F4 is swallowed
        return;
    }
    // Other keys must reach the base class, which turns Escape into reject().
    QDialog::keyPressEvent(event);
}

}  // namespace tolvik
