/*
 * Shows a folder tree to Qt views without storing anything per node: each index carries its core
 * node id in internalId, and nodeOf and indexOfNode translate between the two. index() goes down
 * by asking the tree for a child, parent() goes up through indexOfNode. The preview is borrowed,
 * so its owner must keep it alive while it is set here; with none set the model has no rows.
 */
#include "views/tree_preview_model.h"

#include "search/database_preview.h"
#include "search/file_icon_index.h"
#include "views/file_icons.h"

namespace tolvik {

namespace {
QString fromBytes(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
}  // namespace

TreePreviewModel::TreePreviewModel(QObject* parent) : QAbstractItemModel(parent) {}

void TreePreviewModel::setPreview(const DatabasePreview* preview) {
    // The swap sits inside a model reset because ids in old indexes mean nothing in another tree;
    // views drop them here.
    beginResetModel();
    preview_ = preview;
    endResetModel();
}

uint32_t TreePreviewModel::nodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<uint32_t>(index.internalId()) : FolderTree::kRoot;
}

QModelIndex TreePreviewModel::indexOfNode(uint32_t node) const {
    // The root has no index of its own: the parent of a top-level folder comes out invalid, which
    // Qt reads as the root.
    if (!preview_ || node == FolderTree::kRoot || node > preview_->tree().nodeCount()) return {};
    return createIndex(static_cast<int>(preview_->tree().row(node)), 0, static_cast<quintptr>(node));
}

QModelIndex TreePreviewModel::index(int row, int column, const QModelIndex& parent) const {
    if (!preview_ || column != 0 || row < 0) return {};
    const uint32_t p = nodeOf(parent);
    // The cast is sound only because negative rows were turned away above.
    if (static_cast<uint32_t>(row) >= preview_->tree().childCount(p)) return {};
    return createIndex(row, 0, static_cast<quintptr>(preview_->tree().child(p, static_cast<uint32_t>(row))));
}

QModelIndex TreePreviewModel::parent(const QModelIndex& child) const {
    if (!preview_ || !child.isValid()) return {};
    return indexOfNode(preview_->tree().parent(nodeOf(child)));
}

int TreePreviewModel::rowCount(const QModelIndex& parent) const {
    // By Qt's convention only column 0 has children.
    if (!preview_ || parent.column() > 0) return 0;
    return static_cast<int>(preview_->tree().childCount(nodeOf(parent)));
}

int TreePreviewModel::columnCount(const QModelIndex&) const { return 1; }

bool TreePreviewModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

QVariant TreePreviewModel::data(const QModelIndex& index, int role) const {
    if (!preview_ || !index.isValid()) return {};
    const uint32_t node = nodeOf(index);
    switch (role) {
        case Qt::DisplayRole:
            return fromBytes(preview_->tree().text(node));
        case Qt::DecorationRole:
            return fileTypeIcon(kIconFolder);
        case Qt::ToolTipRole:
        case FolderPathRole:
            return fromBytes(preview_->folderPath(node));
        default:
            return {};
    }
}

Qt::ItemFlags TreePreviewModel::flags(const QModelIndex& index) const {
    if (!preview_ || !index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Spares the view from offering to expand a folder without sub-folders.
    if (preview_->tree().childCount(nodeOf(index)) == 0) f |= Qt::ItemNeverHasChildren;
    return f;
}

}  // namespace tolvik
