#include "index/index_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "core/file_names.h"
#include "core/format.h"
#include "core/line_file.h"
#include "core/local_time.h"
#include "core/path_helpers.h"
#include "core/run_guards.h"
#include "core/volume_record.h"
#include "index/fingerprints.h"
#include "index/schedule.h"
#include "index/walk_database.h"
#include "store/catalogue.h"
#include "store/catalogue_update.h"
#include "store/database_edit.h"
#include "texts/caption_keys.h"

namespace tolvik {

namespace {

int64_t fileSize(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

// The folders of a stored list; empty entries (a hand-edited catalogue) are dropped, since an empty
// include entry would otherwise stand for the root folder.
std::vector<std::string> folderEntries(const ProgramPaths& s, const std::string& list) {
    std::vector<std::string> out;
    for (auto& f : splitFolderList(list, s.vSeparatorFields))
        if (!f.empty()) out.push_back(std::move(f));
    return out;
}

// A database deleted while it was walked: the files its run just wrote go with it, side files too (the
// delete removed those it found, but the run writes its side files after the pair).
void removeFilesOfDeleted(const std::string& folder, const std::string& realName) {
    for (const char* ext : {".dbt", ".prt"}) ::unlink((folder + realName + ext).c_str());
    for (std::string_view ext : kSideFileExtensions) ::unlink((folder + realName + std::string(ext)).c_str());
}

// Milliseconds as the duration routine takes them: the low 32 bits of the difference.
int32_t low32(int64_t ms) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(ms))); }

}  // namespace

void setIndexRowStatus(const Captions& captions, DatabaseEntry& entry, std::string_view code) {
    entry.StatusCode = std::string(code);
    std::string_view key = statusCaptionKey(code);
    entry.Status = key.empty() ? std::string() : captions.get(key);
}

void IndexRun::resetPanels() {
    panels_.indexed = s_.captions.get(caption::kPanelIndexed);
    panels_.file = s_.captions.get(caption::kPanelItem);
    panels_.time = s_.captions.get(caption::kPanelTime);
    panels_.database = s_.captions.get(caption::kPanelDatabase);
}

int64_t IndexRun::elapsedMillis() const {
    return s_.vHiloIndexStart ? nowMillis() - s_.vTimeIndexComienzo
                              : s_.vTimeIndexFinal - s_.vTimeIndexComienzo;
}

bool IndexRun::rowChosen(int row) const {
    if (s_.vScheduled) return s_.indexList[row].entry.ScheduledRun == "True";
    if (!chosenRows_.empty()) {
        // By name: rows may move when another process's changes are merged in at a save.
        if (!chosenNames_.empty()) {
            for (const auto& n : chosenNames_)
                if (n == s_.indexList[row].entry.RealName) return true;
            return false;
        }
        for (int r : chosenRows_)
            if (r == row) return true;
        return false;
    }
    return s_.indexList[row].ticked;
}

IndexPress IndexRun::press() {
    // A press while a run works only asks it to stop: the run ends (and closes) when the walk in
    // progress has looked at the stop, so the button returns when the worker says it has finished.
    if (s_.vHiloIndexStart) {
        stop_.request_stop();
        return IndexPress::Stopped;
    }
    if (!isFolder(s_.vPathDB)) return IndexPress::DatabaseFolderMissing;
    if (s_.vHiloSearchStart) return IndexPress::StopSearchNotice;
    chosenNames_.clear();
    for (int r : chosenRows_)
        if (r >= 0 && r < static_cast<int>(s_.indexList.size()))
            chosenNames_.push_back(s_.indexList[r].entry.RealName);
    bool anyChosen = false;
    for (int i = 0; i < static_cast<int>(s_.indexList.size()) && !anyChosen; ++i) anyChosen = rowChosen(i);
    if (!anyChosen && !s_.vScheduled) return IndexPress::NothingTicked;
    // A semaphore left by a run that died is stale: it is removed here and blocks nothing.
    if (indexRunActive(s_)) return IndexPress::StopIndexNotice;
    // Created exclusively and held for the whole run: of two runs starting at once, one refuses.
    std::string why;
    switch (semaphore_.acquire(s_.semaphorePath(), why)) {
        case IndexSemaphore::Outcome::Held:
            break;
        case IndexSemaphore::Outcome::Busy:
            return IndexPress::StopIndexNotice;
        case IndexSemaphore::Outcome::Failed:
            problems_.clear();
            problems_.push_back(why + "; no index run was started");
            return IndexPress::SemaphoreFailed;
    }

    s_.vNameIndexDBNow.clear();
    s_.vHiloIndexStart = true;
    if (!stopGiven_) stop_ = std::stop_source();
    visited_.clear();
    problems_.clear();
    indicatorLit_ = true;
    // Visit the rows as they stand now, each found again by name when its turn comes: a save merges in
    // what other processes changed, which may move rows.
    order_.clear();
    order_.reserve(s_.indexList.size());
    for (const IndexRow& r : s_.indexList) order_.push_back(r.entry.RealName);
    next_ = 0;
    advance();
    return IndexPress::Ran;
}

void IndexRun::advance() {
    while (!walking_) {
        if (stopRequested() || next_ >= order_.size()) {
            closing();
            if (finished_) finished_();
            return;
        }
        const std::string& name = order_[next_++];
        const int row = findRowByRealName(s_, name);
        if (row < 0 || !rowChosen(row)) continue;
        WalkRequest request;
        if (std::string missing = prepareOne(row, request); !missing.empty()) {
            VisitedDatabase v;
            v.row = row;
            v.realName = name;
            v.outcome = DatabaseOutcome::PathNotFound;
            v.message = "not connected: " + missing;
            v.notConnected = missing;
            recordOne(std::move(v));
            continue;
        }
        launchWalk(row, std::move(request));
    }
}

// The row's folders and file stem, the counters and panels reset; the first include folder that is missing.
std::string IndexRun::prepareOne(int row, WalkRequest& request) {
    resetWalkCounters(s_);
    s_.vNameFileIndex.clear();
    s_.vTimeIndexComienzo = s_.vTimeIndexFinal = nowMillis();
    s_.nNumberIndexNow = row;
    const DatabaseEntry& e = s_.indexList[row].entry;
    progress_.reset(e.Name, s_.vTimeIndexComienzo);
    request.folder = s_.vPathDB;
    request.realName = e.RealName;
    request.includeFolders = folderEntries(s_, e.Include);
    request.excludeFolders = folderEntries(s_, e.Exclude);
    request.stoppedKeepsOldFiles = stopKeepsOldFiles_;
    request.walk = walkOptions_;
    // The walk itself asks whether each folder is on the database's volume (off this thread: a hung
    // mount must not hold the window), and again at its end.
    request.checkVolumes = true;
    request.diskId = e.DiskId;
    // A run nobody started by hand never empties a database; one started by hand does when confirmed.
    request.emptyWalk = s_.vScheduled ? EmptyWalk::NotConnected : EmptyWalk::Ask;
    if (!s_.vScheduled && confirmEmpty_)
        request.confirmEmpty = [confirm = confirmEmpty_, title = e.Name, stop = stop_.get_token()] {
            return confirm(title, stop);
        };
    request.history.record = true;
    request.history.maxBytes = historyBytes_;
    request.fingerprints =
        std::find(fingerprintNames_.begin(), fingerprintNames_.end(), e.RealName) != fingerprintNames_.end();
    request.archives =
        std::find(archiveNames_.begin(), archiveNames_.end(), e.RealName) != archiveNames_.end();
    request.archiveBounds.readBudget = archiveReadBudget_;
    panels_.database = s_.captions.get(caption::kPanelDatabase) + e.Name;
    for (const auto& inc : request.includeFolders)
        if (!isFolder(withSlash(inc))) return inc;
    return {};
}

// The walk goes to the launcher with a cursor and flags of its own: nothing of the owner's state is
// shared with it.
void IndexRun::launchWalk(int row, WalkRequest request) {
    const std::string realName = request.realName;
    s_.vNameIndexDBNow = realName;
    s_.vCloseFiles = false;
    walking_ = true;
    auto walk = [request = std::move(request), progress = &progress_](std::stop_token stop) mutable {
        WalkOutcome out;
        if (!isPlainFileStem(request.realName)) {
            out.status =
                Status::error("'" + request.realName + "' is not a plain file name; no file was written");
            return out;
        }
        WalkCursor cursor;
        RunFlags flags;
        request.walk.stop = stop;
        cursor.walkProgress = progress;
        // We hold the semaphore, so temporaries of this database are leftovers of a run that died.
        removeStaleTemporaries(request.folder, request.realName);
        WalkReport report;
        out.status = walkDatabase(cursor, flags, request, report);
        out.kept = report.kept;
        out.diskLeft = report.diskLeft;
        out.emptyRefused = report.emptyRefused;
        out.notConnected = report.notConnected;
        out.fingerprints = report.fingerprints;
        out.archives = report.archives;
        out.stopped = stop.stop_requested();
        out.items = cursor.vContIndex;
        return out;
    };
    auto done = [this, realName, row](WalkOutcome outcome) { walkDone(realName, row, std::move(outcome)); };
    launching_ = true;
    if (launcher_)
        launcher_(std::move(walk), stop_, std::move(done));
    else
        done(walk(stop_.get_token()));
    launching_ = false;  // an inline walk has reported back by now: advance() goes on with the next row
}

void IndexRun::walkDone(const std::string& realName, int row, WalkOutcome outcome) {
    walking_ = false;
    s_.vCloseFiles = true;
    s_.vNameIndexDBNow.clear();
    s_.vContIndex = outcome.items;
    s_.vNameFileIndex = progress_.path();
    VisitedDatabase v;
    v.row = row;
    v.realName = realName;
    v.stopped = outcome.stopped;
    v.fingerprints = std::move(outcome.fingerprints);
    v.archives = std::move(outcome.archives);
    if (outcome.diskLeft) {
        // Its disk went away during the walk: the folder is not found any more, the old files and counts
        // stay.
        v.outcome = DatabaseOutcome::PathNotFound;
        v.message = outcome.status.message;
        v.notConnected = outcome.notConnected;
    } else if (!outcome.status) {
        v.outcome = DatabaseOutcome::WriteError;
        v.message = outcome.status.message;
    } else if (outcome.kept) {
        v.outcome = DatabaseOutcome::Stopped;
    } else if (outcome.emptyRefused) {
        v.outcome = DatabaseOutcome::EmptyRefused;
    }
    recordOne(std::move(v));
    if (!launching_) advance();  // a walk that ran on a worker: the run goes on from here
}

// The outcome in the row (status, counts, size, times, next start), then the catalogue saved.
void IndexRun::recordOne(VisitedDatabase v) {
    // A save made meanwhile (a Stop pressed inside the walk saves the catalogue) may have merged in
    // other processes' changes: find the row again by its name.
    int row = findRowByRealName(s_, v.realName);
    if (row < 0) {
        // Deleted by another process while it was walked: its new files go with it.
        if (v.outcome == DatabaseOutcome::Completed) {
            removeFilesOfDeleted(s_.vPathDB, v.realName);
        }
        return;
    }
    v.row = row;
    DatabaseEntry& e = s_.indexList[static_cast<size_t>(row)].entry;
    switch (v.outcome) {
        case DatabaseOutcome::PathNotFound:
            setIndexRowStatus(s_, e, status::kPathNotFound);
            break;
        case DatabaseOutcome::WriteError:
            setIndexRowStatus(s_, e, status::kWriteError);
            break;
        case DatabaseOutcome::Stopped:
        case DatabaseOutcome::EmptyRefused:
            setIndexRowStatus(s_, e, status::kStopped);
            break;
        case DatabaseOutcome::Completed: {
            s_.vTimeIndexFinal = nowMillis();
            std::string duration = FormatDuration(low32(s_.vTimeIndexFinal - s_.vTimeIndexComienzo));
            panels_.time = duration;
            panels_.indexed = s_.captions.get(caption::kPanelIndexed) + FormatCount(s_.vContIndex);
            e.TimeIndex = trimView(duration).empty() ? "0s" : duration;
            e.ItemsShown = FormatCount(s_.vContIndex);
            e.Items = std::to_string(s_.vContIndex);
            int64_t finalLocal = unixToLocalSeconds(s_.vTimeIndexFinal / 1000);
            e.LastUpdateShown = formatLocalSecondsShown(finalLocal);
            e.LastUpdate = std::to_string(finalLocal);
            // A scheduled run that was stopped is recorded as one started by hand is.
            setIndexRowStatus(s_, e,
                              s_.vScheduled && !v.stopped ? status::kScheduledCompleted : status::kCompleted);
            int64_t size =
                fileSize(s_.vPathDB + v.realName + ".prt") + fileSize(s_.vPathDB + v.realName + ".dbt");
            e.SizeShown = FormatSize(size);
            e.SizeBytes = std::to_string(size);
            readNumbers(e);
            break;
        }
    }
    // A stopped database keeps its schedule too: nothing was done for it, so a due run comes again.
    if (v.outcome != DatabaseOutcome::Stopped && v.outcome != DatabaseOutcome::EmptyRefused)
        advanceStartTimeAfterRun(e, nowLocalMillis());
    v.entry = e;
    const bool filesReplaced = v.outcome == DatabaseOutcome::Completed;
    const auto changedRow = v.row;
    visited_.push_back(std::move(v));
    saveCatalogue(&visited_.back().entry, filesReplaced);
    notifyRowChanged(s_.listListener, ListId::Index,
                     changedRow);  // after the save, which may refresh the row
}

void IndexRun::closing() {
    indicatorLit_ = false;
    s_.vNameIndexDBNow.clear();
    s_.nNumberIndexNow = -1;
    resetPanels();
    saveCatalogue();
    s_.vScheduled = false;
    s_.vHiloIndexStart = false;
    order_.clear();
    semaphore_.release();
}

void IndexRun::saveCatalogue(const DatabaseEntry* recorded, bool filesReplaced) {
    // A read-modify-write under the catalogue lock, held only for the save: another process's new,
    // edited or imported databases, saved while this run walked, are kept.
    Status st = updateCatalogue(
        s_,
        [&](TolvikState& s, CatalogueChange&) {
            if (!recorded) return Status::success();
            int row = findRowByRealName(s, recorded->RealName);
            if (row < 0) {
                // Deleted while it was walked: its row stays gone, and so do the files just written.
                if (filesReplaced) {
                    removeFilesOfDeleted(s.vPathDB, recorded->RealName);
                }
                problems_.push_back("database \"" + recorded->Name +
                                    "\" was deleted while it was indexed; its new files were removed");
                return Status::success();
            }
            DatabaseEntry& e = s.indexList[static_cast<size_t>(row)].entry;
            e.Status = recorded->Status;
            e.StatusCode = recorded->StatusCode;
            e.Items = recorded->Items;
            e.ItemsShown = recorded->ItemsShown;
            e.SizeBytes = recorded->SizeBytes;
            e.SizeShown = recorded->SizeShown;
            e.TimeIndex = recorded->TimeIndex;
            e.LastUpdate = recorded->LastUpdate;
            e.LastUpdateShown = recorded->LastUpdateShown;
            e.numbers = recorded->numbers;
            e.StartDate = recorded->StartDate;
            e.StartTime = recorded->StartTime;
            return Status::success();
        },
        {}, ticksFromFiles_ ? TicksFrom::Files : TicksFrom::Process);
    // A catalogue that cannot be saved fails every save of the run alike: say it once.
    if (!st && std::find(problems_.begin(), problems_.end(), st.message) == problems_.end())
        problems_.push_back(st.message);
}

std::optional<IndexPress> IndexRun::scheduledTick(int64_t nowLocal) {
    if (!markDueDatabases(s_, nowLocal) || s_.vHiloIndexStart) return std::nullopt;
    s_.vScheduled = true;
    IndexPress p = press();
    if (p != IndexPress::Ran) s_.vScheduled = false;
    return p;
}

void IndexRun::TimerIndexTimer() {
    int row = s_.nNumberIndexNow;
    if (walking_) {  // the walk's snapshot, as the worker published it
        s_.vContIndex = progress_.items();
        s_.vNameFileIndex = progress_.path();
    }
    if (s_.TikTakIndex) {
        indicatorLit_ = true;
    } else if (row >= 0 && row < static_cast<int>(s_.indexList.size())) {
        setIndexRowStatus(s_, s_.indexList[row].entry,
                          s_.vScheduled ? status::kScheduledWorking : status::kWorking);
        notifyRowChanged(s_.listListener, ListId::Index, row);
    }
    s_.vTimeIndexFinal = nowMillis();
    panels_.indexed = s_.captions.get(caption::kPanelIndexed) + FormatCount(s_.vContIndex);
    panels_.time = s_.captions.get(caption::kPanelTime) +
                   FormatDuration(low32(s_.vTimeIndexFinal - s_.vTimeIndexComienzo));
    panels_.file = s_.captions.get(caption::kPanelItem) + s_.vNameFileIndex;
    // While the files are read for their fingerprints: bytes read of bytes to read.
    if (const int64_t total = progress_.fingerprintBytesToRead(); walking_ && total > 0)
        panels_.file = s_.captions.get(caption::kFingerprintBytes) + " " +
                       FormatSize(progress_.fingerprintBytesRead()) + " / " + FormatSize(total);
    s_.TikTakIndex = !s_.TikTakIndex;
}

}  // namespace tolvik
