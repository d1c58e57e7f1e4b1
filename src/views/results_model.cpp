/*
 * Puts a search's ResultTable before Qt as a flat list and swaps or refills that table as runs
 * start and end. Each swap lies between beginResetModel() and endResetModel(), and while filling_
 * is set rowCount() answers 0, so a view never meets a row that is still being added. Fill writes
 * into the model's own table; the worker route builds a separate one with newRunTable() and hands
 * it to takeRows(). Both end with the sort mark on the extension column, which headerClicked() may
 * then move.
 */
#include "views/results_model.h"

#include <QApplication>
#include <QMimeData>
#include <QPalette>
#include <QStyle>
#include <algorithm>
#include <climits>
#include <iterator>

#include "core/format.h"
#include "search/file_icon_index.h"
#include "store/results_columns.h"
#include "store/state.h"
#include "texts/caption_keys.h"
#include "texts/captions.h"
#include "views/connection_marks.h"
#include "views/file_icons.h"
#include "views/results_actions.h"

namespace tolvik {

namespace {

static_assert(kColumnCount == kFileColumnCount, "one line of the column table per column");
const FileColumns kColumns = {kColumnCount, false};

bool sortable(int column) { return hasColumnFlag(column, kColumnSortable); }

// Row intervals of a selection, sorted and merged.
std::vector<std::pair<int, int>> rowIntervals(const QItemSelection& selection) {
    std::vector<std::pair<int, int>> spans;
    spans.reserve(static_cast<size_t>(selection.size()));
    for (const QItemSelectionRange& r : selection)
        if (r.isValid()) spans.emplace_back(r.top(), r.bottom());
    // In order of their top rows, a span can only meet the last one merged, so a single pass is
    // enough.
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& s : spans) {
        // The + 1 joins spans that merely touch: (0,3), (4,6), (5,9) become the one span (0,9).
        if (!merged.empty() && s.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, s.second);
        else
            merged.push_back(s);
    }
    return merged;
}

}  // namespace

SelectionTotals selectionTotals(const ResultTable& table, const QItemSelection& selection) {
    SelectionTotals t;
    const int64_t rows = static_cast<int64_t>(table.size());
    for (const auto& [top, bottom] : rowIntervals(selection)) {
        // Cut to the rows the table has: with 5 rows, a span 3 to 8 ends at 4 and counts two rows.
        // An empty table gives -1, and nothing counts.
        const int64_t last = std::min<int64_t>(bottom, rows - 1);
        for (int64_t i = top; i <= last; ++i) t.bytes += table.sizeBytes(static_cast<size_t>(i));
        // A span wholly past the end would otherwise subtract: with 5 rows, 8 to 9 gives 4 - 8 + 1
        // = -3.
        if (last >= top) t.rows += last - top + 1;
    }
    return t;
}

// The merged spans are disjoint and ascending, so walking them gives list order without a further
// sort. Unlike selectionTotals(), nothing is cut to a table: the row numbers are only as current
// as the selection.
std::vector<int> selectedRowsTopDown(const QItemSelection& selection) {
    std::vector<int> rows;
    for (const auto& [top, bottom] : rowIntervals(selection))
        for (int i = top; i <= bottom; ++i) rows.push_back(i);
    return rows;
}

QString selectedPanelText(const Captions& captions, int64_t rows) {
    return QString::fromStdString(captions.get("vCap0610")) + QString::fromStdString(FormatCount(rows));
}

QString sizePanelText(const Captions& captions, int64_t bytes) {
    return QString::fromStdString(captions.get("vCap0620")) +
           (bytes >= 1 ? QString::fromStdString(FormatSize(bytes)) : QStringLiteral("0 Bytes"));
}

// Resets the list once in the life of a Fill. begun_ is never cleared, so each run needs a Fill of
// its own.
void ResultsModel::Fill::begin() {
    if (begun_) return;
    begun_ = true;
    model_.beginFill();
}

// begin() has to come first because it replaces the table the item goes into. No row-insert signal
// is sent: rowCount() stays 0 until the run ends.
void ResultsModel::Fill::add(const FoundItem& item) {
    begin();
    model_.table_->add(item);
    if (also_) also_->add(item);
}

void ResultsModel::Fill::rowStatusChanged(size_t row) {
    begin();
    if (also_) also_->rowStatusChanged(row);
}

// Neither this nor problem() calls begin(): the earlier rows stay on show until a row, a row
// status or the end is reported.
void ResultsModel::Fill::contentFile(const std::string& path) {
    if (also_) also_->contentFile(path);
}

void ResultsModel::Fill::problem(const std::string& message) {
    if (also_) also_->problem(message);
}

// begin() matters for a run that reported no row: without it the rows of the search before would
// stay. The list is complete before `also_` hears of the end.
void ResultsModel::Fill::finished(const SearchSummary& summary) {
    begin();
    model_.endFill(summary);
    if (also_) also_->finished(summary);
}

ResultsModel::ResultsModel(TolvikState& state, QObject* parent)
    : FileTableModel(state.captions, kColumns, parent),
      state_(state),
      table_(std::make_unique<ResultTable>(state.captions)),
      showIcons_(state.xShowIcons) {}

ResultsModel::~ResultsModel() = default;

void ResultsModel::beginFill() {
    beginResetModel();
    table_ = std::make_unique<ResultTable>(state_.captions);
    // Set before endResetModel(), whose listeners ask for the row count and must get 0.
    filling_ = true;
    showIcons_ = state_.xShowIcons;
    endResetModel();
}

// The reset encloses the table's own sort, so no index from before can be taken for a row that has
// moved. filling_ is cleared inside it, so that views find the rows when it ends.
void ResultsModel::endFill(const SearchSummary& summary) {
    beginResetModel();
    table_->finished(summary);  // sorts by the extension key: the sort mark goes there too
    filling_ = false;
    markExtensionOrder();
    endResetModel();
}

std::unique_ptr<ResultTable> ResultsModel::newRunTable() const {
    return std::make_unique<ResultTable>(state_.captions);
}

// `table` must not be null, since table_ is used unchecked throughout. The old table is destroyed
// here, as in beginFill() and clear(), so a reference taken from table() must not be kept across
// these calls.
void ResultsModel::takeRows(std::unique_ptr<ResultTable> table) {
    beginResetModel();
    table_ = std::move(table);
    filling_ = false;
    markExtensionOrder();  // a search's rows come sorted by the extension key
    endResetModel();
}

// Only records the order; the rows must already be in it. Called before endResetModel() because
// the view rereads the mark on modelReset.
void ResultsModel::markExtensionOrder() {
    sortColumn_ = static_cast<int>(Column::Extension);
    sortOrder_ = Qt::AscendingOrder;
}

void ResultsModel::clear() {
    beginResetModel();
    table_ = std::make_unique<ResultTable>(state_.captions);
    filling_ = false;
    endResetModel();
}

void ResultsModel::rewriteFolders(const std::vector<int>& rows,
                                  const std::function<std::string(std::string_view)>& rewrite) {
    int first = INT_MAX, last = -1;
    for (int r : rows) {
        if (r < 0 || r >= rowCount()) continue;
        const size_t i = static_cast<size_t>(r);
        std::string changed = rewrite(table_->folder(i));
        if (changed == table_->folder(i)) continue;
        table_->setFolder(i, changed);
        first = std::min(first, r);
        last = std::max(last, r);
    }
    const int folder = static_cast<int>(Column::Folder);
    // One signal covers the span from the first to the last changed row: changes in rows 2 and 7
    // announce 2 to 7. With no change last is still -1 and nothing is sent.
    if (last >= 0) Q_EMIT dataChanged(index(first, folder), index(last, folder));
}

void ResultsModel::setShowIcons(bool on) {
    if (showIcons_ == on) return;
    showIcons_ = on;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, 0);
    if (rowCount() > 0) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
}

void ResultsModel::setConnectionMarks(const ConnectionMarks* marks) {
    // Without this, an earlier object would go on triggering repaints here. The marks are not
    // owned and must stay valid until they are replaced; null turns them off.
    if (marks_) disconnect(marks_, nullptr, this, nullptr);
    marks_ = marks;
    if (!marks_) return;
    connect(marks_, &ConnectionMarks::marksChanged, this, [this] {
        if (rowCount() > 0) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    });
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const {
    // A member of an archive: its folder cell carries the archive mark, and says so when hovered.
    if ((role == Qt::DecorationRole || role == Qt::ToolTipRole) && index.isValid() &&
        index.column() == static_cast<int>(Column::Folder) && index.row() < rowCount() &&
        table_->inArchive(static_cast<size_t>(index.row()))) {
        if (role == Qt::ToolTipRole)
            return QString::fromStdString(captions_.get(caption::kInsideArchive)) + QStringLiteral(": ") +
                   cellText(index.row(), index.column());
        // Looked up on first use and then kept for the whole process, so painting does not search
        // the theme per cell.
        static const QIcon mark = QIcon::fromTheme(
            QStringLiteral("package-x-generic"), QApplication::style()->standardIcon(QStyle::SP_DriveHDIcon));
        return mark;
    }
    // Reached by an archive member's folder cell only for the colour: its tooltip was answered
    // above, so the archive text wins over the connection text.
    if (marks_ && (role == Qt::ForegroundRole || role == Qt::ToolTipRole) && index.isValid() &&
        index.row() < rowCount()) {
        if (const Connection* c =
                marks_->notConnected(table_->databaseName(static_cast<size_t>(index.row())))) {
            if (role == Qt::ForegroundRole)
                return QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
            return marks_->markText(*c);
        }
    }
    return FileTableModel::data(index, role);
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DecorationRole || orientation != Qt::Horizontal)
        return FileTableModel::headerData(section, orientation, role);
    if (section < 0 || section >= kFileColumnCount || kFileColumns[section].titleImage < 0) return {};
    if (hasColumnFlag(section, kColumnIcon) && !showIcons_) return {};
    return columnTitleIcon(kFileColumns[section].titleImage);
}

int ResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || filling_ ? 0 : static_cast<int>(table_->size());
}

QString ResultsModel::cellText(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= kColumnCount) return {};
    return QString::fromStdString(table_->cellText(static_cast<size_t>(row), static_cast<Column>(column)));
}

QString ResultsModel::folderPath(int row) const { return cellText(row, static_cast<int>(Column::Folder)); }

QString ResultsModel::filePath(int row) const {
    // No separator is put in: the folder text has to bring its own.
    return folderPath(row) + cellText(row, static_cast<int>(Column::Name));
}

int ResultsModel::iconIndex(int row) const {
    if (!showIcons_ || row < 0 || row >= rowCount()) return kNoFileIcon;
    const size_t i = static_cast<size_t>(row);
    return fileIconIndex(table_->kind(i), table_->extensionKey(i), FileIconTable::ResultsList);
}

Qt::ItemFlags ResultsModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren | Qt::ItemIsDragEnabled;
}

QStringList ResultsModel::mimeTypes() const {
    return {QStringLiteral("text/uri-list"), QStringLiteral("text/plain")};
}

QMimeData* ResultsModel::mimeData(const QModelIndexList& indexes) const {
    std::vector<int> rows;
    for (const QModelIndex& i : indexes)
        if (i.isValid()) rows.push_back(i.row());
    // A selected row arrives once per cell, and unique() drops only neighbouring repeats, hence
    // the sort: 4, 2, 4, 2 becomes 2, 4.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.empty()) return nullptr;
    return resultRowsMimeData(*table_, rows);
}

Qt::DropActions ResultsModel::supportedDragActions() const { return Qt::CopyAction; }

void ResultsModel::captionsChanged() { titlesChanged(); }

// From Extension ascending, a click on Name gives Name ascending and a second click Name
// descending. During a fill the mark moves but sort() does nothing; the end of the run puts the
// mark back on Extension.
bool ResultsModel::headerClicked(int column) {
    if (!sortable(column)) return false;
    if (column != sortColumn_) {
        sortColumn_ = column;
        sortOrder_ = Qt::AscendingOrder;
    } else {
        sortOrder_ = sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    }
    sort(sortColumn_, sortOrder_);
    return true;
}

// Leaves sortColumn_ and sortOrder_ alone, so a direct call moves rows without moving the mark.
void ResultsModel::sort(int column, Qt::SortOrder order) {
    if (filling_ || !sortable(column) || table_->size() < 2) return;
    // Each row's name has an address of its own in the table, which moves with the row.
    reorderKeepingRows<const char*>(
        [this](int row) { return table_->name(static_cast<size_t>(row)).data(); },
        [&] { table_->sort(static_cast<Column>(column), order == Qt::DescendingOrder); });
}

}  // namespace tolvik
