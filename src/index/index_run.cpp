#include "index/index_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include "core/file_names.h"
#include "core/format.h"
#include "core/line_file.h"
#include "core/local_time.h"
#include "index/schedule.h"
#include "index/walk_database.h"
#include "store/catalogue.h"
#include "store/database_edit.h"
#include "texts/caption_keys.h"

namespace tolvik {

namespace {

bool isDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool fileExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

int64_t fileSize(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

std::string withSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// The folders of a stored list; empty entries (a hand-edited catalogue) are dropped, since an empty
// include entry would otherwise stand for the root folder.
std::vector<std::string> folderEntries(const TolvikState& s, const std::string& list) {
    std::vector<std::string> out;
    for (auto& f : splitFolderList(list, s.vSeparatorFields))
        if (!f.empty()) out.push_back(std::move(f));
    return out;
}

// Milliseconds as the duration routine takes them: the low 32 bits of the difference.
int32_t low32(int64_t ms) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(ms))); }

}  // namespace

void setIndexRowStatus(const TolvikState& state, DatabaseEntry& entry, std::string_view code) {
    entry.StatusCode = std::string(code);
    std::string_view key = statusCaptionKey(code);
    entry.Status = key.empty() ? std::string() : state.captions.get(key);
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
        for (int r : chosenRows_)
            if (r == row) return true;
        return false;
    }
    return s_.indexList[row].ticked;
}

IndexPress IndexRun::press() {
    const bool starting = !s_.vHiloIndexStart;
    // The checks below guard a start only: a press that stops a run must always stop it, even when
    // the rows were unticked or the databases folder vanished meanwhile.
    if (starting) {
        if (!isDirectory(s_.vPathDB)) return IndexPress::DatabaseFolderMissing;
        if (s_.vHiloSearchStart) return IndexPress::StopSearchNotice;
        bool anyChosen = false;
        for (int i = 0; i < static_cast<int>(s_.indexList.size()) && !anyChosen; ++i)
            anyChosen = rowChosen(i);
        if (!anyChosen && !s_.vScheduled) return IndexPress::NothingTicked;
        if (fileExists(s_.semaphorePath())) return IndexPress::StopIndexNotice;
    }

    s_.vNameIndexDBNow.clear();
    s_.vHiloIndexStart = !s_.vHiloIndexStart;
    if (s_.vHiloIndexStart) {
        if (s_.vCloseFiles) {  // a fresh run, not a re-arm of one still closing its files
            visited_.clear();
            problems_.clear();
        }
        Status st = writeFileAtomic(s_.semaphorePath(), "\n");
        if (!st) problems_.push_back(st.message);
    } else {
        ::unlink(s_.semaphorePath().c_str());
    }

    s_.pumpEvents();

    if (!s_.vCloseFiles && s_.vHiloIndexStart) return IndexPress::Rearmed;

    indicatorLit_ = true;
    for (int row = 0; row < static_cast<int>(s_.indexList.size()) && s_.vHiloIndexStart; ++row) {
        if (rowChosen(row)) indexOne(row);
    }
    closing();
    return starting ? IndexPress::Ran : IndexPress::Stopped;
}

void IndexRun::indexOne(int row) {
    WalkRequest request;
    const bool foldersFound = prepareOne(row, request);
    VisitedDatabase v;
    if (!walkOne(row, request, foldersFound, v)) return;
    recordOne(std::move(v));
}

// The row's folders and file stem, the counters and panels reset; false when an include folder is missing.
bool IndexRun::prepareOne(int row, WalkRequest& request) {
    resetWalkCounters(s_);
    s_.vTimeIndexComienzo = s_.vTimeIndexFinal = nowMillis();
    s_.nNumberIndexNow = row;
    const DatabaseEntry& e = s_.indexList[row].entry;
    request.folder = s_.vPathDB;
    request.realName = e.RealName;
    request.includeFolders = folderEntries(s_, e.Include);
    request.excludeFolders = folderEntries(s_, e.Exclude);
    panels_.database = s_.captions.get(caption::kPanelDatabase) + e.Name;
    for (const auto& inc : request.includeFolders) {
        if (!s_.vHiloIndexStart) break;
        s_.STARTDIR_TEMP = withSlash(inc);
        if (!isDirectory(s_.STARTDIR_TEMP)) return false;
    }
    return true;
}

// Walks the database unless a folder is missing. False when nothing is to be recorded (the run was
// stopped before the walk began).
bool IndexRun::walkOne(int row, const WalkRequest& request, bool foldersFound, VisitedDatabase& v) {
    v.row = row;
    v.realName = request.realName;
    if (!foldersFound) {
        v.outcome = DatabaseOutcome::PathNotFound;
        return true;
    }
    if (!s_.vHiloIndexStart || !s_.vCloseFiles) return false;  // stopped while the folders were checked
    Status st =
        isPlainFileStem(request.realName)
            ? walkDatabase(s_, request)
            : Status::error("'" + request.realName + "' is not a plain file name; no file was written");
    v.stopped = !s_.vHiloIndexStart;
    if (!st) {
        v.outcome = DatabaseOutcome::WriteError;
        v.message = st.message;
    }
    return true;
}

// The outcome in the row (status, counts, size, times, next start), then the catalogue saved.
void IndexRun::recordOne(VisitedDatabase v) {
    DatabaseEntry& e = s_.indexList[v.row].entry;
    switch (v.outcome) {
        case DatabaseOutcome::PathNotFound:
            setIndexRowStatus(s_, e, status::kPathNotFound);
            break;
        case DatabaseOutcome::WriteError:
            setIndexRowStatus(s_, e, status::kWriteError);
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
            setIndexRowStatus(s_, e, s_.vScheduled ? status::kScheduledCompleted : status::kCompleted);
            int64_t size =
                fileSize(s_.vPathDB + v.realName + ".prt") + fileSize(s_.vPathDB + v.realName + ".dbt");
            e.SizeShown = FormatSize(size);
            e.SizeBytes = std::to_string(size);
            break;
        }
    }
    advanceStartTimeAfterRun(e, nowLocalMillis());
    visited_.push_back(std::move(v));
    saveCatalogue();
}

void IndexRun::closing() {
    indicatorLit_ = false;
    s_.vNameIndexDBNow.clear();
    s_.nNumberIndexNow = -1;
    resetPanels();
    saveCatalogue();
    s_.vScheduled = false;
    s_.vHiloIndexStart = false;
    ::unlink(s_.semaphorePath().c_str());
}

void IndexRun::saveCatalogue() {
    Status st = WriteDataBases(s_);
    if (!st) problems_.push_back(st.message);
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
    if (s_.TikTakIndex) {
        indicatorLit_ = true;
    } else if (row >= 0 && row < static_cast<int>(s_.indexList.size())) {
        setIndexRowStatus(s_, s_.indexList[row].entry,
                          s_.vScheduled ? status::kScheduledWorking : status::kWorking);
    }
    s_.vTimeIndexFinal = nowMillis();
    panels_.indexed = s_.captions.get(caption::kPanelIndexed) + FormatCount(s_.vContIndex);
    panels_.time = s_.captions.get(caption::kPanelTime) +
                   FormatDuration(low32(s_.vTimeIndexFinal - s_.vTimeIndexComienzo));
    panels_.file = s_.captions.get(caption::kPanelItem) + s_.vNameFileIndex;
    s_.TikTakIndex = !s_.TikTakIndex;
}

}  // namespace tolvik
