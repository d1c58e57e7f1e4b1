/*
 * Answers the view's questions for a table of files, one cell or title at a time, storing no
 * texts. A subclass supplies the rows through rowCount(), cellText() and iconIndex(), which data()
 * calls according to the role. How a column behaves comes from the flags of the shared column
 * table, read through has(), which takes the preview's flag or the results list's as
 * columns_.preview says.
 */
#include "views/file_table_model.h"

#include "store/results_columns.h"
#include "texts/captions.h"
#include "views/file_icons.h"

namespace tolvik {

FileTableModel::FileTableModel(const Captions& captions, const FileColumns& columns, QObject* parent)
    : QAbstractTableModel(parent), captions_(captions), columns_(columns) {}

// The count is checked first: a column past this table's own has no flags here, even where the
// shared column table goes on.
bool FileTableModel::has(uint32_t resultsFlag, uint32_t previewFlag, int column) const {
    return column < columns_.count && hasColumnFlag(column, columns_.preview ? previewFlag : resultsFlag);
}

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
            if (has(kColumnIcon, kColumnIcon, column)) {
                // A null icon falls through to the empty answer, so the cell is drawn without a
                // decoration.
                const QIcon icon = fileTypeIcon(iconIndex(index.row()));
                if (!icon.isNull()) return icon;
            }
            return {};
        case Qt::TextAlignmentRole:
            if (has(kColumnRightAligned, kPreviewRightAligned, column))
                return QVariant(Qt::AlignRight | Qt::AlignVCenter);
            return {};
        case Qt::ToolTipRole:  // names and folders are often wider than their columns
            if (has(kColumnToolTip, kPreviewToolTip, column)) return cellText(index.row(), column);
            return {};
        default:
            return {};
    }
}

QVariant FileTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.count) return {};
    if (role == Qt::DisplayRole) {
        const FileColumnInfo& c = kFileColumns[section];
        // A column without a caption key takes its fixed title, which is the same in every
        // language.
        if (const char* key = columns_.preview ? c.previewTitleKey : c.titleKey)
            return QString::fromStdString(captions_.get(key));
        return QString::fromLatin1(columns_.preview ? c.previewFixedTitle : c.fixedTitle);
    }
    if (role == Qt::TextAlignmentRole &&
        !has(kColumnIcon, kColumnIcon, section))  // titles stand over their cells
        return QVariant(
            (has(kColumnRightAligned, kPreviewRightAligned, section) ? Qt::AlignRight : Qt::AlignLeft) |
            Qt::AlignVCenter);
    return {};
}

void FileTableModel::titlesChanged() { Q_EMIT headerDataChanged(Qt::Horizontal, 0, columns_.count - 1); }

}  // namespace tolvik
