#include "views/folder_list_model.h"

#include <unordered_map>

#include "core/format.h"
#include "search/file_icon_index.h"
#include "texts/captions.h"
#include "views/file_icons.h"

namespace tolvik {

namespace {

QString fromBytes(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Caption key of each column's title; hidden columns have fixed titles.
const char* const kTitleKeys[kFolderColumnCount] = {nullptr,    "vCap1400", "vCap1410", "vCap1420",
                                                    "vCap1430", "vCap1440", "vCap1450", nullptr,
                                                    nullptr,    nullptr,    nullptr};
const char* const kFixedTitles[kFolderColumnCount] = {
    "", "", "", "", "", "", "", "Size (Hide)", "Extension (Hide)", "TypeFile (Hide)", "ModifiedHide"};

}  // namespace

FolderListModel::FolderListModel(const Captions& captions, QObject* parent)
    : QAbstractTableModel(parent), captions_(captions) {}

FolderListModel::~FolderListModel() = default;

void FolderListModel::setListing(std::unique_ptr<FolderListing> listing) {
    beginResetModel();
    listing_ = std::move(listing);
    endResetModel();
}

int FolderListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !listing_ ? 0 : static_cast<int>(listing_->size());
}

int FolderListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kFolderColumnCount;
}

QString FolderListModel::cellText(int row, int column) const {
    if (!listing_ || row < 0 || static_cast<size_t>(row) >= listing_->size()) return {};
    const FolderEntry& e = (*listing_)[static_cast<size_t>(row)];
    switch (static_cast<FolderColumn>(column)) {
        case FolderColumn::Name:
            return fromBytes(e.name);
        case FolderColumn::Folder:
            return fromBytes(listing_->folder());
        case FolderColumn::Extension:
            return fromBytes(e.extension);
        case FolderColumn::Size:
            return e.size == "0" ? QStringLiteral("0 Bytes")
                                 : QString::fromStdString(FormatSize(e.sizeBytes));
        case FolderColumn::Modified:
            return QString::fromStdString(modified_.format(e.timeSeconds));
        case FolderColumn::Database:
            return fromBytes(listing_->database());
        case FolderColumn::SizeHidden:
            return fromBytes(e.size);
        case FolderColumn::ExtensionHidden:
            return fromBytes(e.extensionKey);
        case FolderColumn::TypeFileHidden:
            return QString(QLatin1Char(e.kind));
        case FolderColumn::ModifiedHidden:
            return fromBytes(e.time);
        case FolderColumn::Icon:
        default:
            return {};
    }
}

int FolderListModel::iconIndex(int row) const {
    if (!listing_ || row < 0 || static_cast<size_t>(row) >= listing_->size()) return kNoFileIcon;
    const FolderEntry& e = (*listing_)[static_cast<size_t>(row)];
    return fileIconIndex(e.kind, e.extensionKey, FileIconTable::TreePreview);
}

QVariant FolderListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return cellText(index.row(), index.column());
    if (role == Qt::DecorationRole && index.column() == static_cast<int>(FolderColumn::Icon)) {
        QIcon icon = fileTypeIcon(iconIndex(index.row()));
        return icon.isNull() ? QVariant() : QVariant(icon);
    }
    if (role == Qt::TextAlignmentRole && index.column() == static_cast<int>(FolderColumn::Size))
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::ToolTipRole && index.column() == static_cast<int>(FolderColumn::Name))
        return cellText(index.row(), index.column());
    return {};
}

QVariant FolderListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= kFolderColumnCount)
        return {};
    if (kTitleKeys[section]) return QString::fromStdString(captions_.get(kTitleKeys[section]));
    return QString::fromLatin1(kFixedTitles[section]);
}

void FolderListModel::captionsChanged() {
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, kFolderColumnCount - 1);
    // Folder rows show the "Folder" caption as their extension; it is taken at the next listing.
    if (listing_ && !listing_->empty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, kFolderColumnCount - 1));
}

Qt::SortOrder FolderListModel::headerClicked(int column) {
    if (column != sortColumn_) {
        sortColumn_ = column;
        sortOrder_ = Qt::AscendingOrder;
    } else {
        sortOrder_ = sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    }
    sort(sortColumn_, sortOrder_);
    return sortOrder_;
}

void FolderListModel::sort(int column, Qt::SortOrder order) {
    if (!listing_ || listing_->size() < 2 || column < 0 || column >= kFolderColumnCount) return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes (the selection) follow their rows through the entries' file-order numbers.
    const QModelIndexList before = persistentIndexList();
    std::vector<uint32_t> numbers;
    numbers.reserve(static_cast<size_t>(before.size()));
    for (const QModelIndex& i : before) numbers.push_back((*listing_)[static_cast<size_t>(i.row())].number);
    listing_->sort(static_cast<FolderColumn>(column), order == Qt::DescendingOrder);
    std::unordered_map<uint32_t, int> rowOfNumber;
    if (!before.isEmpty()) {
        for (size_t r = 0; r < listing_->size(); ++r)
            rowOfNumber[(*listing_)[r].number] = static_cast<int>(r);
    }
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype k = 0; k < before.size(); ++k)
        after.push_back(index(rowOfNumber[numbers[static_cast<size_t>(k)]], before[k].column()));
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace tolvik
