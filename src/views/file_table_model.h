// What the results list and the preview's item list share: rows of files shown as a table whose cells
// are made when asked, titles from the captions (or fixed), a file-type icon in one column, tool tips
// for long cells, and sorts that keep the selection and the current cell on their rows.
#pragma once
#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tolvik {

class Captions;

// UTF-8 bytes of a database file as a text Qt shows.
inline QString textOf(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The columns of a file table: the first `count` lines of the column table (store/results_columns.h), with
// the results list's titles and flags or the preview's item list's.
struct FileColumns {
    int count;
    bool preview;
};

class FileTableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    FileTableModel(const Captions& captions, const FileColumns& columns, QObject* parent = nullptr);

    // The text of a cell, as shown.
    virtual QString cellText(int row, int column) const = 0;
    // The image number of a row (search/file_icon_index.h), kNoFileIcon for none.
    virtual int iconIndex(int row) const = 0;

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  protected:
    // The titles again from the captions (after a language change).
    void titlesChanged();
    // Runs `reorder`, which moves whole rows, and puts every persistent index (selection, current cell)
    // back on its row; `idOf(row)` names a row by something that moves with it and no other row has.
    template <typename Id, typename IdOf, typename Reorder>
    void reorderKeepingRows(IdOf idOf, Reorder reorder);

    const Captions& captions_;

  private:
    bool has(uint32_t resultsFlag, uint32_t previewFlag, int column) const;
    FileColumns columns_;
};

template <typename Id, typename IdOf, typename Reorder>
void FileTableModel::reorderKeepingRows(IdOf idOf, Reorder reorder) {
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<Id> ids;
    std::unordered_map<Id, int> newRow;
    ids.reserve(static_cast<size_t>(before.size()));
    for (const QModelIndex& i : before) {
        ids.push_back(idOf(i.row()));
        newRow.emplace(ids.back(), -1);
    }
    reorder();
    if (!before.isEmpty()) {
        size_t left = newRow.size();
        for (int r = 0; r < rowCount() && left > 0; ++r) {
            auto it = newRow.find(idOf(r));
            if (it != newRow.end() && it->second < 0) {
                it->second = r;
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
