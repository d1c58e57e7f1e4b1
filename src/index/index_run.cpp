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

void setRowStatus(const TolvikState& state, DatabaseEntry& entry, std::string_view code) {
    entry.StatusCode = std::string(code);
    std::string_view key = statusCaptionKey(code);
    entry.Status = key.empty() ? std::string() : state.captions.get(key);
}

void IndexRun::resetPanels() {
    panels_.indexed = s_.captions.get("vCap1200");
    panels_.file = s_.captions.get("vCap1210");
    panels_.time = s_.captions.get("vCap1220");
    panels_.database = s_.captions.get("vCap1230");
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
    s_.vPathExclDB.clear();
    s_.vContIndex = 0;
    s_.vTimeIndexComienzo = s_.vTimeIndexFinal = nowMillis();
    s_.STARTDIR_TEMP.clear();
    s_.CONT_FOLDER = 0;
    s_.nNumberIndexNow = row;
    const std::string realName = s_.indexList[row].entry.RealName;
    const std::vector<std::string> includes = folderEntries(s_, s_.indexList[row].entry.Include);
    const std::vector<std::string> excludes = folderEntries(s_, s_.indexList[row].entry.Exclude);
    panels_.database = s_.captions.get("vCap1230") + s_.indexList[row].entry.Name;

    bool missing = false;
    for (const auto& inc : includes) {
        if (!s_.vHiloIndexStart) break;
        s_.STARTDIR_TEMP = withSlash(inc);
        if (!isDirectory(s_.STARTDIR_TEMP)) {
            missing = true;
            break;
        }
    }
    if (!missing) {
        // A folder given with its trailing "/" is not given a second one: it must still match.
        for (const auto& ex : excludes) s_.vPathExclDB.push_back(withSlash(ex));
    }

    VisitedDatabase v;
    v.row = row;
    v.realName = realName;
    if (missing) {
        v.outcome = DatabaseOutcome::PathNotFound;
    } else if (s_.vHiloIndexStart && s_.vCloseFiles) {
        Status st = isPlainFileStem(realName)
                        ? writeDatabaseFiles(s_, s_.vPathDB, realName, includes)
                        : Status::error("'" + realName + "' is not a plain file name; no file was written");
        v.stopped = !s_.vHiloIndexStart;
        if (!st) {
            v.outcome = DatabaseOutcome::WriteError;
            v.message = st.message;
        }
    } else {
        s_.vPathExclDB.clear();
        return;  // cannot happen on one thread: the row was chosen while the run was active
    }

    DatabaseEntry& e = s_.indexList[row].entry;
    switch (v.outcome) {
        case DatabaseOutcome::PathNotFound:
            setRowStatus(s_, e, "06");
            break;
        case DatabaseOutcome::WriteError:
            setRowStatus(s_, e, kStatusWriteError);
            break;
        case DatabaseOutcome::Completed: {
            s_.vTimeIndexFinal = nowMillis();
            std::string duration = FormatDuration(low32(s_.vTimeIndexFinal - s_.vTimeIndexComienzo));
            panels_.time = duration;
            panels_.indexed = s_.captions.get("vCap1200") + FormatCount(s_.vContIndex);
            e.TimeIndex = trimView(duration).empty() ? "0s" : duration;
            e.ItemsShown = FormatCount(s_.vContIndex);
            e.Items = std::to_string(s_.vContIndex);
            int64_t finalLocal = unixToLocalSeconds(s_.vTimeIndexFinal / 1000);
            e.LastUpdateShown = formatLocalSecondsShown(finalLocal);
            e.LastUpdate = std::to_string(finalLocal);
            setRowStatus(s_, e, s_.vScheduled ? "07" : "08");
            int64_t size =
                fileSize(s_.vPathDB + realName + ".prt") + fileSize(s_.vPathDB + realName + ".dbt");
            e.SizeShown = FormatSize(size);
            e.SizeBytes = std::to_string(size);
            break;
        }
    }
    advanceStartTime(e, nowLocalSeconds());
    notifyRowChanged(s_.listListener, ListId::Index, row);
    visited_.push_back(std::move(v));
    s_.vPathExclDB.clear();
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
        setRowStatus(s_, s_.indexList[row].entry, s_.vScheduled ? "10" : "09");
        notifyRowChanged(s_.listListener, ListId::Index, row);
    }
    s_.vTimeIndexFinal = nowMillis();
    panels_.indexed = s_.captions.get("vCap1200") + FormatCount(s_.vContIndex);
    panels_.time =
        s_.captions.get("vCap1220") + FormatDuration(low32(s_.vTimeIndexFinal - s_.vTimeIndexComienzo));
    panels_.file = s_.captions.get("vCap1210") + s_.vNameFileIndex;
    s_.TikTakIndex = !s_.TikTakIndex;
}

}  // namespace tolvik
