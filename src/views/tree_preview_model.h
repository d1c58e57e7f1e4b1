// The folder tree of the preview as a Qt model: one node per tree-file line, children in name order,
// made on demand from the core tree (nothing copied per node), every node with the folder picture.
#pragma once
#include <QAbstractItemModel>
#include <cstdint>

namespace tolvik {

class DatabasePreview;

class TreePreviewModel : public QAbstractItemModel {
    Q_OBJECT
  public:
    // Role of a node's folder path (the path-file path it stands for).
    static constexpr int FolderPathRole = Qt::UserRole + 1;

    explicit TreePreviewModel(QObject* parent = nullptr);

    // Shows the tree of `preview` (nothing for nullptr). The preview must not change until the next call.
    void setPreview(const DatabasePreview* preview);
    const DatabasePreview* preview() const { return preview_; }

    // The core node behind an index (0 for the invisible root) and back.
    uint32_t nodeOf(const QModelIndex& index) const;
    QModelIndex indexOfNode(uint32_t node) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    const DatabasePreview* preview_ = nullptr;
};

}  // namespace tolvik
