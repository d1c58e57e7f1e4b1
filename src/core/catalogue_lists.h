// The two database lists in memory (the index list is the catalogue) and what the catalogue file held
// when last read or written. Changed on the window's thread only, through the writers below, each of
// which tells the listener what changed.
#pragma once
#include <cassert>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/database_entry.h"
#include "core/run_contract.h"

namespace tolvik {

struct CatalogueLists {
    // The two database lists: the index list is the catalogue in memory. Read them freely; change them
    // through the writers, which announce each change.
    std::vector<IndexRow> indexList;
    std::vector<SearchRow> searchList;

    // Told which rows of indexList / searchList changed (see core/run_contract.h); may be null. A state
    // a worker runs on (workerCopy) has none: only the window's thread changes the window's rows.
    ListListener* listListener = nullptr;

    // The listener, and the thread that alone changes the lists from now on (the caller's).
    void setListener(ListListener* listener) {
        listListener = listener;
        owner_ = std::this_thread::get_id();
    }
    // True on the thread that set the listener (or while none is set).
    bool onOwnerThread() const { return !listListener || owner_ == std::this_thread::get_id(); }

    // Writers. `edit(row)` changes row `row` in place; announced as changed.
    template <typename Edit>
    void editIndexRow(size_t row, Edit edit) {
        assert(onOwnerThread());
        edit(indexList[row]);
        notifyRowChanged(listListener, ListId::Index, static_cast<int>(row));
    }
    template <typename Edit>
    void editSearchRow(size_t row, Edit edit) {
        assert(onOwnerThread());
        edit(searchList[row]);
        notifyRowChanged(listListener, ListId::Search, static_cast<int>(row));
    }
    // `edit(list)` changes rows in place (none added, removed or moved); rows `from` to the end are
    // announced as changed.
    template <typename Edit>
    void editIndexRows(Edit edit, size_t from = 0) {
        assert(onOwnerThread());
        edit(indexList);
        notifyRowsChanged(listListener, ListId::Index, static_cast<int>(from),
                          static_cast<int>(indexList.size()) - 1);
    }
    template <typename Edit>
    void editSearchRows(Edit edit) {
        assert(onOwnerThread());
        edit(searchList);
        notifyRowsChanged(listListener, ListId::Search, 0, static_cast<int>(searchList.size()) - 1);
    }
    // `build(list)` makes the list anew; announced as rebuilt.
    template <typename Build>
    void rebuildSearchList(Build build) {
        assert(onOwnerThread());
        ListRebuildNotice rebuild(listListener, ListId::Search);
        build(searchList);
    }
    // `build(indexList, searchList)` makes both lists anew; both announced as rebuilt.
    template <typename Build>
    void rebuildLists(Build build) {
        assert(onOwnerThread());
        ListRebuildNotice rebuildIndex(listListener, ListId::Index);
        ListRebuildNotice rebuildSearch(listListener, ListId::Search);
        build(indexList, searchList);
    }
    // A row at the end of the index list, announced as inserted.
    void appendIndexRow(IndexRow row) {
        assert(onOwnerThread());
        const int at = static_cast<int>(indexList.size());
        ListInsertNotice insert(listListener, ListId::Index, at, at);
        indexList.push_back(std::move(row));
    }
    // Row `row` out of the index list, announced as removed.
    void removeIndexRow(size_t row) {
        assert(onOwnerThread());
        ListRemoveNotice remove(listListener, ListId::Index, static_cast<int>(row), static_cast<int>(row));
        indexList.erase(indexList.begin() + static_cast<std::ptrdiff_t>(row));
    }

    // Catalogue and settings
    // A catalogue file the last load found damaged, with its bytes as loaded: the next save keeps them
    // beside it as "Databases.ini.damaged-YYYYMMDD-HHMMSS" before replacing the file. Empty when none.
    std::string catalogueDamagedPath;
    std::string catalogueDamagedText;
    // RealName and "has items" of every database in the order of the catalogue file as last read or
    // written: the order in which the next start rebuilds both lists and applies the stored ticks. A block
    // the last load left out (damaged) keeps its place with an empty RealName, so that the ticks stored by
    // position in the file still reach the databases they belong to.
    std::vector<std::pair<std::string, bool>> catalogueOrder;
    // The stored values of every row as the catalogue file held them when last read or written, by
    // RealName: a later read-modify-write takes from the file only the rows changed there since.
    std::unordered_map<std::string, std::string> catalogueBase;

  private:
    std::thread::id owner_;
};

}  // namespace tolvik
