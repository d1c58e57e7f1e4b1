#include "views/file_table_model.h"

#include "texts/captions.h"
#include "views/file_icons.h"

namespace tolvik {

FileTableModel::FileTableModel(const Captions& captions, const FileColumns& columns, QObject* parent)
    : QAbstractTableModel(parent), captions_(captions), columns_(columns) {}

int FileTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns_.count;
}

QVariant FileTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole:
            return cellText(index.row(), column);
        case Qt::DecorationRole:
            if (column == columns_.iconColumn) {
                const QIcon icon = fileTypeIcon(iconIndex(index.row()));
                if (!icon.isNull()) return icon;
            }
            return {};
        case Qt::TextAlignmentRole:
            if (has(columns_.rightAligned, column)) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
            return {};
        case Qt::ToolTipRole:  // names and folders are often wider than their columns
            if (has(columns_.toolTips, column)) return cellText(index.row(), column);
            return {};
        default:
            return {};
    }
}

QVariant FileTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.count) return {};
    if (role == Qt::DisplayRole) {
        if (const char* key = columns_.titleKeys[section]) return QString::fromStdString(captions_.get(key));
        return QString::fromLatin1(columns_.fixedTitles[section]);
    }
    if (role == Qt::TextAlignmentRole && section != columns_.iconColumn)  // titles stand over their cells
        return QVariant((has(columns_.rightAligned, section) ? Qt::AlignRight : Qt::AlignLeft) |
                        Qt::AlignVCenter);
    return {};
}

void FileTableModel::titlesChanged() { Q_EMIT headerDataChanged(Qt::Horizontal, 0, columns_.count - 1); }

}  // namespace tolvik
