// Item models of the two database lists over the state's rows (no copy kept): cell texts, the texts no
// column shows (one ListRole each) and ticks come from the core's rules, and the core's change notices
// become dataChanged / row inserts / resets.
#pragma once
#include <QAbstractTableModel>
#include <QStringList>
#include <string>
#include <unordered_map>

#include "store/database_lists.h"
#include "store/state.h"

namespace tolvik {

class ConnectionMarks;

class DatabaseListModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    DatabaseListModel(TolvikState& state, ListId list, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // Column titles in the current language (column 0 is the tick column).
    void setColumnTitles(QStringList titles);
    // Sorts the rows themselves (core rules); false when refused because the list's run is active.
    // The selection and current row follow their databases.
    bool sortRows(int column, bool ascending);
    // Sets a row's tick as the user would (status "Queued" or empty).
    void setTicked(int row, bool ticked);
    bool ticked(int row) const;

    ListId list() const { return list_; }

    // The title cell of a database whose disk is not connected carries the mark, and its tooltip and
    // accessible description say "Not connected: FOLDER"; repainted when the marks change.
    void setConnectionMarks(const ConnectionMarks* marks);
    int titleColumn() const {
        return list_ == ListId::Index ? static_cast<int>(IndexColumn::Name)
                                      : static_cast<int>(SelectColumn::Name);
    }

    // Notices from the core (forwarded by ListNoticeHub).
    void rowsChangedNotice(int first, int last);
    void aboutToInsert(int first, int last) { beginInsertRows({}, first, last); }
    void inserted() { endInsertRows(); }
    void aboutToRemove(int first, int last) { beginRemoveRows({}, first, last); }
    void removed() { endRemoveRows(); }
    void aboutToRebuild() { beginResetModel(); }
    void rebuilt() { endResetModel(); }

    // What the last index run of database `realName` changed, as its item count cell shows it after the
    // count ("+120 / −3"; "~5" when it only modified, "→2" when it only moved), and the cell's tooltip
    // (every count, named); empty when it changed nothing or has no history. Read from the end of its
    // history file when that file changed since the last look.
    QString lastRunMark(const std::string& realName, bool tooltip = false) const;

  private:
    TolvikState& state_;
    ListId list_;
    QStringList titles_;
    const ConnectionMarks* marks_ = nullptr;
    struct RunMark {
        int64_t size = -1, mtime = 0, mtimeNanos = 0, inode = 0;
        QString text, tooltip;
    };
    mutable std::unordered_map<std::string, RunMark> runMarks_;
};

// The state's one list listener: passes each notice to the model of its list.
class ListNoticeHub : public ListListener {
  public:
    ListNoticeHub(DatabaseListModel* index, DatabaseListModel* search) : index_(index), search_(search) {}
    void rowsChanged(ListId l, int first, int last) override { model(l)->rowsChangedNotice(first, last); }
    void rowsAboutToBeInserted(ListId l, int first, int last) override {
        model(l)->aboutToInsert(first, last);
    }
    void rowsInserted(ListId l) override { model(l)->inserted(); }
    void rowsAboutToBeRemoved(ListId l, int first, int last) override {
        model(l)->aboutToRemove(first, last);
    }
    void rowsRemoved(ListId l) override { model(l)->removed(); }
    void listAboutToBeRebuilt(ListId l) override { model(l)->aboutToRebuild(); }
    void listRebuilt(ListId l) override { model(l)->rebuilt(); }

  private:
    DatabaseListModel* model(ListId l) const { return l == ListId::Index ? index_ : search_; }
    DatabaseListModel* index_;
    DatabaseListModel* search_;
};

}  // namespace tolvik
