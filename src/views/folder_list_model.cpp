/*
 * Presents one folder listing, which the model owns, as a table. setListing() replaces it inside a
 * model reset, and rowCount(), cellText() and iconIndex() read it on request, giving empty answers
 * while there is none. Sorting rearranges the listing itself, wrapped in the base class's
 * reorderKeepingRows() so that selection and current cell stay on their entries.
 */
#include "views/folder_list_model.h"

#include "core/format.h"
#include "search/file_icon_index.h"
#include "store/results_columns.h"
#include "texts/captions.h"

namespace tolvik {

namespace {

// The base class reads the first kFolderColumnCount lines of the shared column table, so that
// table must be at least as long.
static_assert(kFolderColumnCount <= kFileColumnCount);
const FileColumns kColumns = {kFolderColumnCount, true};

}  // namespace

FolderListModel::FolderListModel(const Captions& captions, QObject* parent)
    : FileTableModel(captions, kColumns, parent) {}

FolderListModel::~FolderListModel() = default;

void FolderListModel::setListing(std::unique_ptr<FolderListing> listing) {
    // The remembered sort column and order stay as they are and are not applied to the new
    // listing.
    beginResetModel();
    listing_ = std::move(listing);
    endResetModel();
}

int FolderListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells have no children in a table.
    return parent.isValid() || !listing_ ? 0 : static_cast<int>(listing_->size());
}

QString FolderListModel::cellText(int row, int column) const {
    if (!listing_ || row < 0 || static_cast<size_t>(row) >= listing_->size()) return {};
    const FolderEntry& e = (*listing_)[static_cast<size_t>(row)];
    switch (static_cast<FolderColumn>(column)) {
        case FolderColumn::Name:
            return textOf(e.name);
        case FolderColumn::Folder:
            return textOf(listing_->folder());
        case FolderColumn::Extension:
            return textOf(e.extension);
        case FolderColumn::Size:
            return e.size == "0" ? QStringLiteral("0 Bytes")
                                 : QString::fromStdString(FormatSize(e.sizeBytes));
        case FolderColumn::Modified:
            return QString::fromStdString(modified_.format(e.timeSeconds));
        case FolderColumn::Database:
            return textOf(listing_->database());
        case FolderColumn::SizeHidden:
            return textOf(e.size);
        case FolderColumn::ExtensionHidden:
            return textOf(e.extensionKey);
        case FolderColumn::TypeFileHidden:
            return QString(QLatin1Char(e.kind));
        case FolderColumn::ModifiedHidden:
            return textOf(e.time);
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

void FolderListModel::captionsChanged() {
    titlesChanged();
    // Folder rows show the "Folder" caption as their extension; it is taken at the next listing.
    if (listing_ && !listing_->empty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, kFolderColumnCount - 1));
}

Qt::SortOrder FolderListModel::headerClicked(int column) {
    // sortColumn_ starts at -1, so the first click counts as a new column whichever it is. Clicks
    // on columns 2, 2 and 5 give ascending, descending, ascending.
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
    // With fewer than two entries nothing moves and no layout signal is sent, but headerClicked()
    // has already recorded its column and order.
    if (!listing_ || listing_->size() < 2 || column < 0 || column >= kFolderColumnCount) return;
    // Entries are named by their place in the item file, which moves with them.
    reorderKeepingRows<uint32_t>(
        [this](int row) { return (*listing_)[static_cast<size_t>(row)].number; },
        [&] { listing_->sort(static_cast<FolderColumn>(column), order == Qt::DescendingOrder); });
}

}  // namespace tolvik
