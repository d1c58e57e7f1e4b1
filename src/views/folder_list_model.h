// The entries of the folder chosen in the preview, as a Qt table: the item list's eleven columns (an
// icon column, six shown, four hidden), cell texts made when asked, sorting by the header's rule.
#pragma once
#include <QAbstractTableModel>
#include <memory>

#include "search/folder_listing.h"
#include "search/result_entry.h"

namespace tolvik {

class Captions;

class FolderListModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    // Header titles are read from `captions` when asked; call captionsChanged() after a language change.
    explicit FolderListModel(const Captions& captions, QObject* parent = nullptr);
    ~FolderListModel() override;

    // Shows `listing` (nothing for nullptr), in its order.
    void setListing(std::unique_ptr<FolderListing> listing);
    const FolderListing* listing() const { return listing_.get(); }

    // A left click on a column title: a new column sorts ascending, the same column again toggles.
    // Returns the order now in force; -1 as sortColumn() while no title was clicked.
    Qt::SortOrder headerClicked(int column);
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }

    void captionsChanged();

    // The text of a cell, as shown.
    QString cellText(int row, int column) const;
    // The image number of a row (search/file_icon_index.h), kNoFileIcon for none.
    int iconIndex(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  private:
    const Captions& captions_;
    std::unique_ptr<FolderListing> listing_;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    mutable ModifiedFormatter modified_;
};

}  // namespace tolvik
