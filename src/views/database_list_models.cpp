/*
 * Serves the rows of both database lists to Qt views straight from TolvikState, with list_
 * choosing the index or the search list on each call. Ticks go out to the core and come back as
 * notices that end in rowsChangedNotice, while sortRows sends its own layout signals around the
 * core's sort. Over the plain cell texts, data() lays two extras: the mark of a disk that is not
 * connected, and the last run's changes, cached per database. As the rows are the state's own,
 * views must be told before and after rows move, come or go.
 */
#include "views/database_list_models.h"

#include <sys/stat.h>

#include <QModelIndexList>
#include <string>
#include <utility>

#include "history/run_history.h"
#include "store/database_lists.h"
#include "views/connection_marks.h"

namespace tolvik {

// data() takes every role from kFirstListRole up as a list text, so this start must lie above Qt's
// own roles or it would swallow them.
static_assert(kFirstListRole == Qt::UserRole + 1);

DatabaseListModel::DatabaseListModel(TolvikState& state, ListId list, QObject* parent)
    : QAbstractTableModel(parent), state_(state), list_(list) {}

int DatabaseListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return static_cast<int>(list_ == ListId::Index ? state_.indexList.size() : state_.searchList.size());
}

int DatabaseListModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return list_ == ListId::Index ? kIndexColumnCount : kSearchColumnCount;
}

bool DatabaseListModel::ticked(int row) const {
    // A row outside the list reads as unticked instead of indexing past the vector.
    if (row < 0 || row >= rowCount()) return false;
    return list_ == ListId::Index ? state_.indexList[static_cast<size_t>(row)].ticked
                                  : state_.searchList[static_cast<size_t>(row)].ticked;
}

QVariant DatabaseListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const size_t row = static_cast<size_t>(index.row());
    if (role == Qt::CheckStateRole && index.column() == 0)
        return ticked(index.row()) ? Qt::Checked : Qt::Unchecked;
    // On the title cell a disk that is not connected wins over the cell's own text. When
    // connected, the tooltip falls through to the usual text below, while decoration and
    // accessible description stay empty.
    if (marks_ && index.column() == titleColumn() &&
        (role == Qt::DecorationRole || role == Qt::ToolTipRole || role == Qt::AccessibleDescriptionRole)) {
        const std::string& realName = list_ == ListId::Index ? state_.indexList[row].entry.RealName
                                                             : state_.searchList[row].entry.NameRealHide;
        if (const Connection* c = marks_->notConnected(realName)) {
            if (role == Qt::DecorationRole) return marks_->markIcon();
            return marks_->markText(*c);
        }
        if (role != Qt::ToolTipRole) return {};
    }
    if (role >= kFirstListRole) {
        // A null pointer means no text for this role and becomes an invalid QVariant, which
        // differs from an empty string.
        const std::string* text = list_ == ListId::Index ? indexRoleText(state_.indexList[row].entry, role)
                                                         : searchRoleText(state_.searchList[row].entry, role);
        return text ? QVariant(QString::fromStdString(*text)) : QVariant();
    }
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        const std::string& text = list_ == ListId::Index
                                      ? indexCellText(state_.indexList[row].entry, index.column())
                                      : searchCellText(state_.searchList[row].entry, index.column());
        // The count cell gets the mark behind its text: "1200" with the mark "+120 / −3" shows as
        // "1200  (+120 / −3)". This runs for display and tooltip alike, so each costs a look at
        // the history file's status.
        if (list_ == ListId::Index && index.column() == static_cast<int>(IndexColumn::ItemsShown)) {
            const QString mark = lastRunMark(state_.indexList[row].entry.RealName);
            if (!mark.isEmpty())
                return QString::fromStdString(text) + QStringLiteral("  (") + mark + QLatin1Char(')');
        }
        if (role == Qt::ToolTipRole && text.empty()) return {};
        return QString::fromStdString(text);
    }
    return {};
}

// Stats the history file on each call but reads it only when size, times or inode differ from the
// cached ones, so repainting stays cheap. The cache is mutable because data() is const.
QString DatabaseListModel::lastRunMark(const std::string& realName, bool tooltip) const {
    const std::string path = historyPath(state_.vPathDB, realName);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        // Without a history file the old mark must go too, or it would linger in the cache.
        runMarks_.erase(realName);
        return {};
    }
    // A new entry starts with size -1, which no file has, so the first look goes on to read.
    RunMark& mark = runMarks_[realName];
    // The inode catches a file replaced by another of equal size and times.
    if (mark.size == st.st_size && mark.mtime == st.st_mtim.tv_sec && mark.mtimeNanos == st.st_mtim.tv_nsec &&
        mark.inode == static_cast<int64_t>(st.st_ino))
        return tooltip ? mark.tooltip : mark.text;
    // The file's status is stored before reading, with empty texts. A failed read or a run without
    // changes is thus remembered as empty and not tried again until the file changes; a write
    // after the stat shows up as a difference next time.
    mark = {st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, static_cast<int64_t>(st.st_ino), {}, {}};
    RunSummary run;
    if (readLastRun(path, run) && !run.first && run.changed()) {
        // The short text shows one kind of change, by rank: 120 added, 3 removed and 5 modified
        // give "+120 / −3", and the 5 appears in the tooltip alone. With 5 modified and 2 moved it
        // is "~5"; with just 2 moved, "→2".
        if (run.added || run.removed)
            mark.text = QStringLiteral("+%1 / \u2212%2").arg(run.added).arg(run.removed);
        else if (run.modified)
            mark.text = QStringLiteral("~%1").arg(run.modified);
        else
            mark.text = QStringLiteral("\u2192%1").arg(run.moved);
        // Captions and counts are paired by position, so both arrays must keep the same order.
        // Zero counts are listed as well.
        const char* keys[] = {"vCap7322", "vCap7323", "vCap7324", "vCap7325"};
        const int64_t counts[] = {run.added, run.removed, run.modified, run.moved};
        for (int i = 0; i < 4; ++i)
            mark.tooltip += (i ? QStringLiteral(", ") : QString()) +
                            QString::fromStdString(state_.captions.get(keys[i])) + QLatin1Char(' ') +
                            QString::number(counts[i]);
    }
    return tooltip ? mark.tooltip : mark.text;
}

QVariant DatabaseListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Until setColumnTitles has run, titles_ is empty and each section is out of range here.
    if (orientation != Qt::Horizontal || section < 0 || section >= titles_.size()) return {};
    if (role == Qt::DisplayRole) return titles_[section];
    return {};
}

Qt::ItemFlags DatabaseListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
    return f;
}

bool DatabaseListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole) return false;
    // Only Qt::Checked ticks; a partial check state unticks.
    setTicked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

void DatabaseListModel::setTicked(int row, bool tick) {
    // The core tells the hub, which calls rowsChangedNotice: no signal of our own here.
    if (list_ == ListId::Index)
        setIndexTick(state_, row, tick);
    else
        setSearchTick(state_, row, tick);
}

void DatabaseListModel::setConnectionMarks(const ConnectionMarks* marks) {
    // The old object must be cut off first, or its changes would go on repainting this list. The
    // pointer is borrowed, so the marks must outlive their use here or be replaced with null.
    if (marks_) disconnect(marks_, nullptr, this, nullptr);
    marks_ = marks;
    if (!marks_) return;
    connect(marks_, &ConnectionMarks::marksChanged, this, [this] {
        // Only the title column depends on the marks. An empty list has no last row to name, hence
        // the test.
        if (rowCount() > 0) Q_EMIT dataChanged(index(0, titleColumn()), index(rowCount() - 1, titleColumn()));
    });
}

void DatabaseListModel::setColumnTitles(QStringList titles) {
    titles_ = std::move(titles);
    runMarks_.clear();  // a new language: the tooltips of the last runs again
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void DatabaseListModel::rowsChangedNotice(int first, int last) {
    // A range that does not fit the list stands for all of it: with 5 rows, (0, -1) becomes 0 to
    // 4. An empty list has nothing to repaint.
    if (first > last || first < 0 || last >= rowCount()) {
        if (rowCount() == 0) return;
        first = 0;
        last = rowCount() - 1;
    }
    Q_EMIT dataChanged(index(first, 0), index(last, columnCount() - 1));
}

bool DatabaseListModel::sortRows(int column, bool ascending) {
    // Refuses before any signal goes out, so a refused sort leaves the views untouched.
    if (list_ == ListId::Index ? state_.vHiloIndexStart : state_.vHiloSearchStart) return false;
    // Each persistent index (selection, current row) follows its database, found again by RealName.
    auto keyOf = [this](int row) {
        return list_ == ListId::Index ? state_.indexList[static_cast<size_t>(row)].entry.RealName
                                      : state_.searchList[static_cast<size_t>(row)].entry.NameRealHide;
    };
    // This signal comes first because views may create persistent indexes in answer to it, and
    // those must be in the list taken next.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<std::string> keys;
    keys.reserve(static_cast<size_t>(before.size()));
    // Names are taken before the sort, since afterwards the same row number may belong to another
    // database.
    for (const QModelIndex& i : before) keys.push_back(keyOf(i.row()));
    if (list_ == ListId::Index)
        sortIndexList(state_, column, ascending);
    else
        sortSearchList(state_, column, ascending);
    QModelIndexList after;
    for (int k = 0; k < before.size(); ++k) {
        // The first row with the name wins. If "B" was at row 0 and now stands at row 1, its index
        // moves to row 1 in the same column; a name no longer found gives an invalid index, which
        // drops it from the selection.
        int found = -1;
        for (int r = 0; r < rowCount() && found < 0; ++r)
            if (keyOf(r) == keys[static_cast<size_t>(k)]) found = r;
        after.push_back(found < 0 ? QModelIndex() : index(found, before[k].column()));
    }
    // Indexes must be moved before layoutChanged, when views read them again.
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    return true;
}

}  // namespace tolvik
