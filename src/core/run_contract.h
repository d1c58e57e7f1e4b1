// Change notices of the two database lists and the rules of the runs: the core tells one listener
// which rows of state.indexList / state.searchList changed, were added, removed or rebuilt.
#pragma once

namespace tolvik {

// Runs and the window's thread
// ----------------------------
// The walks of an index run, the search run, export and import run on worker threads, each over a
// state of its own (TolvikState::workerCopy, or a walk's scratch state); nothing runs nested inside
// them. They stop at the std::stop_token they are given, publish their progress as a
// snapshot (core/run_progress.h) and post each outcome to the window's thread, which alone:
//
// - changes rows of state.indexList and state.searchList and tells the listener below;
// - records a database's outcome in its row and writes the catalogue (IndexRun::walkDone);
// - sets and clears the run flags (vHiloIndexStart, vHiloSearchStart). While one is set (or the
//   semaphore file exists) a dialog that changes the catalogue, the settings or the databases folder
//   refuses with the stop notice, sorting either list is refused during its run, and a press of Index
//   or Search only asks the run to stop; the flag is cleared when the worker has finished.
//
// A close asked for while a run works stops it and goes on when it has finished (no wait loop).

enum class ListId { Index, Search };

// Receives the notices; every call comes after the change except the "AboutTo" ones, which come before
// it (item models need both). Rows are positions in the list at the time of the call.
class ListListener {
  public:
    virtual ~ListListener() = default;
    virtual void rowsChanged(ListId list, int first, int last) {}
    virtual void rowsAboutToBeInserted(ListId list, int first, int last) {}
    virtual void rowsInserted(ListId list) {}
    virtual void rowsAboutToBeRemoved(ListId list, int first, int last) {}
    virtual void rowsRemoved(ListId list) {}
    virtual void listAboutToBeRebuilt(ListId list) {}
    virtual void listRebuilt(ListId list) {}
};

inline void notifyRowsChanged(ListListener* l, ListId list, int first, int last) {
    if (l && first <= last) l->rowsChanged(list, first, last);
}
inline void notifyRowChanged(ListListener* l, ListId list, int row) { notifyRowsChanged(l, list, row, row); }

// Brackets a change that rebuilds a whole list (a load, a catalogue save that rebuilds the search list).
class ListRebuildNotice {
  public:
    ListRebuildNotice(ListListener* l, ListId list) : l_(l), list_(list) {
        if (l_) l_->listAboutToBeRebuilt(list_);
    }
    ~ListRebuildNotice() {
        if (l_) l_->listRebuilt(list_);
    }
    ListRebuildNotice(const ListRebuildNotice&) = delete;
    ListRebuildNotice& operator=(const ListRebuildNotice&) = delete;

  private:
    ListListener* l_;
    ListId list_;
};

// Brackets the insertion of rows first..last (positions after the insertion).
class ListInsertNotice {
  public:
    ListInsertNotice(ListListener* l, ListId list, int first, int last) : l_(l), list_(list) {
        if (l_) l_->rowsAboutToBeInserted(list_, first, last);
    }
    ~ListInsertNotice() {
        if (l_) l_->rowsInserted(list_);
    }
    ListInsertNotice(const ListInsertNotice&) = delete;
    ListInsertNotice& operator=(const ListInsertNotice&) = delete;

  private:
    ListListener* l_;
    ListId list_;
};

// Brackets the removal of rows first..last (positions before the removal).
class ListRemoveNotice {
  public:
    ListRemoveNotice(ListListener* l, ListId list, int first, int last) : l_(l), list_(list) {
        if (l_) l_->rowsAboutToBeRemoved(list_, first, last);
    }
    ~ListRemoveNotice() {
        if (l_) l_->rowsRemoved(list_);
    }
    ListRemoveNotice(const ListRemoveNotice&) = delete;
    ListRemoveNotice& operator=(const ListRemoveNotice&) = delete;

  private:
    ListListener* l_;
    ListId list_;
};

}  // namespace tolvik
