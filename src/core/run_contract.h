// Change notices of the two database lists and the contract of the event pump: the core tells one
// listener which rows of state.indexList / state.searchList changed, were added, removed or rebuilt.
#pragma once

namespace tolvik {

// The event pump (TolvikState::pump) and what may run inside it
// ---------------------------------------------------------------
// Long loops (walker, search run, import, export) call state.pumpEvents() once per folder, at least
// every 100 ms, once per content file and after each log line; the window pumps its events there, so
// any handler may run nested inside a running loop. The rules every handler keeps:
//
// - A second press of Index (IndexRun::press with vHiloIndexStart set) only stops: it clears the flag,
//   removes the semaphore file, runs the closing step and returns. The outer run notices the flag at its
//   next check, records the database in progress with what it counted, visits no further row and runs
//   the closing step again. Nothing else of the run may be started from inside the pump.
// - A second press of Search (runSearch with vHiloSearchStart set) only clears vHiloSearchStart and
//   returns NotStarted; the outer run stops at its next check, keeping what it found.
// - A close request while a run pumps stops that run through the same press, then waits (pumping)
//   until the flag is clear; the close always goes on afterwards, so the window must not be destroyed
//   before the outer loop has returned (it is only hidden; the event loop ends after the run returned).
// - While vHiloIndexStart or vHiloSearchStart is set (or the semaphore file exists) a dialog that changes
//   the catalogue, the settings or the databases folder refuses with the stop notice and changes nothing:
//   the running loop holds row numbers into state.indexList and state.searchList. Ticking, scrolling,
//   hovering and the timers may run; sorting either list is refused during its run.
// - Inside the pump, rows may change (statuses, ticks) and the search list may be rebuilt by a catalogue
//   save; the listener below is told each time, so the window never reads a row that is gone.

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
