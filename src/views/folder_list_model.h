// The entries of the folder chosen in the preview, as a Qt table: the item list's eleven columns (an
// icon column, six shown, four hidden), cell texts made when asked, sorting by the header's rule.
#pragma once
#include <memory>

#include "search/folder_listing.h"
#include "search/result_entry.h"
#include "views/file_table_model.h"

namespace tolvik {

class Captions;

class FolderListModel : public FileTableModel {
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

    QString cellText(int row, int column) const override;
    int iconIndex(int row) const override;

    int rowCount(const QModelIndex& parent = {}) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  private:
    std::unique_ptr<FolderListing> listing_;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    mutable ModifiedFormatter modified_;
};

}  // namespace tolvik
