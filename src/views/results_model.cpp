#include "views/results_model.h"

#include <algorithm>
#include <unordered_map>

#include "core/format.h"
#include "core/state.h"
#include "search/file_icon_index.h"
#include "texts/captions.h"
#include "views/file_icons.h"

namespace tolvik {

namespace {

QString fromBytes(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
QString caption(const Captions& c, const char* key) { return QString::fromStdString(c.get(key)); }

const char* const kTitleKeys[kColumnCount] = {nullptr,    "vCap0500", "vCap0510", "vCap0520",
                                              "vCap0530", "vCap0540", "vCap0550", nullptr,
                                              nullptr,    nullptr,    nullptr};
const char* const kFixedTitles[kColumnCount] = {
    " #", "", "", "", "", "", "", "Size (Hide)", "Extension (Hide)", "TypeFile (Hide)", "Modified(hide)"};

bool sortable(int column) {
    return column >= static_cast<int>(Column::Name) && column <= static_cast<int>(Column::Database);
}

// Row intervals of a selection, sorted and merged.
std::vector<std::pair<int, int>> rowIntervals(const QItemSelection& selection) {
    std::vector<std::pair<int, int>> spans;
    spans.reserve(static_cast<size_t>(selection.size()));
    for (const QItemSelectionRange& r : selection)
        if (r.isValid()) spans.emplace_back(r.top(), r.bottom());
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& s : spans) {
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
        const int64_t last = std::min<int64_t>(bottom, rows - 1);
        for (int64_t i = top; i <= last; ++i) t.bytes += table.sizeBytes(static_cast<size_t>(i));
        if (last >= top) t.rows += last - top + 1;
    }
    return t;
}

std::vector<int> selectedRowsTopDown(const QItemSelection& selection) {
    std::vector<int> rows;
    for (const auto& [top, bottom] : rowIntervals(selection))
        for (int i = top; i <= bottom; ++i) rows.push_back(i);
    return rows;
}

QString selectedPanelText(const Captions& captions, int64_t rows) {
    return caption(captions, "vCap0610") + QString::fromStdString(FormatCount(rows));
}

QString sizePanelText(const Captions& captions, int64_t bytes) {
    return caption(captions, "vCap0620") +
           (bytes >= 1 ? QString::fromStdString(FormatSize(bytes)) : QStringLiteral("0 Bytes"));
}

void ResultsModel::Fill::begin() {
    if (begun_) return;
    begun_ = true;
    model_.beginFill();
}

void ResultsModel::Fill::add(const FoundItem& item) {
    begin();
    model_.table_->add(item);
    if (also_) also_->add(item);
}

void ResultsModel::Fill::rowStatusChanged(size_t row) {
    begin();
    if (also_) also_->rowStatusChanged(row);
}

void ResultsModel::Fill::contentFile(const std::string& path) {
    if (also_) also_->contentFile(path);
}

void ResultsModel::Fill::problem(const std::string& message) {
    if (also_) also_->problem(message);
}

void ResultsModel::Fill::finished(const SearchSummary& summary) {
    begin();
    model_.endFill(summary);
    if (also_) also_->finished(summary);
}

ResultsModel::ResultsModel(TolvikState& state, QObject* parent)
    : QAbstractTableModel(parent),
      state_(state),
      table_(std::make_unique<ResultTable>(state.captions)),
      showIcons_(state.xShowIcons) {}

ResultsModel::~ResultsModel() = default;

void ResultsModel::beginFill() {
    beginResetModel();
    table_ = std::make_unique<ResultTable>(state_.captions);
    filling_ = true;
    showIcons_ = state_.xShowIcons;
    endResetModel();
}

void ResultsModel::endFill(const SearchSummary& summary) {
    beginResetModel();
    table_->finished(summary);  // sorts by the extension key; the sort mark stays where it is
    filling_ = false;
    endResetModel();
}

void ResultsModel::clear() {
    beginResetModel();
    table_ = std::make_unique<ResultTable>(state_.captions);
    filling_ = false;
    endResetModel();
}

void ResultsModel::setShowIcons(bool on) {
    if (showIcons_ == on) return;
    showIcons_ = on;
    if (rowCount() > 0) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
}

int ResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || filling_ ? 0 : static_cast<int>(table_->size());
}

int ResultsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QString ResultsModel::cellText(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= kColumnCount) return {};
    const size_t i = static_cast<size_t>(row);
    NumberText buf;
    switch (static_cast<Column>(column)) {
        case Column::Number:
            return QString::fromStdString(FormatCount(row + 1));
        case Column::Name:
            return fromBytes(table_->name(i));
        case Column::Folder:
            return fromBytes(table_->folder(i));
        case Column::Extension:
            return fromBytes(table_->extension(i));
        case Column::Size:
            return QString::fromStdString(table_->sizeText(i));
        case Column::Modified:
            return QString::fromStdString(table_->modifiedText(i));
        case Column::Database:
            return fromBytes(table_->database(i));
        case Column::RawSize:
            return fromBytes(table_->rawSize(i, buf));
        case Column::ExtensionKey:
            return fromBytes(table_->extensionKey(i));
        case Column::TypeFile:
            return QString(QLatin1Char(table_->kind(i)));
        case Column::RawModified:
            return fromBytes(table_->rawModified(i, buf));
    }
    return {};
}

QString ResultsModel::folderPath(int row) const { return cellText(row, static_cast<int>(Column::Folder)); }

QString ResultsModel::filePath(int row) const {
    return folderPath(row) + cellText(row, static_cast<int>(Column::Name));
}

int ResultsModel::iconIndex(int row) const {
    if (!showIcons_ || row < 0 || row >= rowCount()) return kNoFileIcon;
    const size_t i = static_cast<size_t>(row);
    return fileIconIndex(table_->kind(i), table_->extensionKey(i), FileIconTable::ResultsList);
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole:
            return cellText(index.row(), column);
        case Qt::DecorationRole:
            if (column == static_cast<int>(Column::Number)) {
                const QIcon icon = fileTypeIcon(iconIndex(index.row()));
                if (!icon.isNull()) return icon;
            }
            return {};
        case Qt::TextAlignmentRole:
            if (column == static_cast<int>(Column::Number) || column == static_cast<int>(Column::Size))
                return QVariant(Qt::AlignRight | Qt::AlignVCenter);
            return {};
        case Qt::ToolTipRole:
            // Names and folders are often wider than their columns.
            if (column == static_cast<int>(Column::Name) || column == static_cast<int>(Column::Folder))
                return cellText(index.row(), column);
            return {};
        default:
            return {};
    }
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
    if (role == Qt::DisplayRole) {
        if (kTitleKeys[section]) return caption(state_.captions, kTitleKeys[section]);
        return QString::fromLatin1(kFixedTitles[section]);
    }
    if (role == Qt::TextAlignmentRole)  // the size title stands over its right-aligned numbers
        return QVariant((section == static_cast<int>(Column::Size) ? Qt::AlignRight : Qt::AlignLeft) |
                        Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags ResultsModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void ResultsModel::captionsChanged() { Q_EMIT headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1); }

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

void ResultsModel::sort(int column, Qt::SortOrder order) {
    if (filling_ || !sortable(column) || table_->size() < 2) return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Each row's record has an address of its own, which moves with the row: persistent indexes are
    // found again through it after the sort.
    const QModelIndexList before = persistentIndexList();
    std::unordered_map<const char*, int> newRow;
    std::vector<const char*> ids;
    ids.reserve(static_cast<size_t>(before.size()));
    for (const QModelIndex& i : before) {
        ids.push_back(table_->name(static_cast<size_t>(i.row())).data());
        newRow.emplace(ids.back(), -1);
    }
    table_->sort(static_cast<Column>(column), order == Qt::DescendingOrder);
    if (!before.isEmpty()) {
        size_t left = newRow.size();
        for (size_t r = 0; r < table_->size() && left > 0; ++r) {
            auto it = newRow.find(table_->name(r).data());
            if (it != newRow.end() && it->second < 0) {
                it->second = static_cast<int>(r);
                --left;
            }
        }
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype k = 0; k < before.size(); ++k)
            after.push_back(index(newRow[ids[static_cast<size_t>(k)]], before[k].column()));
        changePersistentIndexList(before, after);
    }
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace tolvik
