#include "store/catalogue_update.h"

#include <dirent.h>
#include <sys/stat.h>

#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "store/settings.h"

namespace tolvik {

Status lockCatalogue(const ProgramPaths& state, FileLock& lock) {
    struct stat st;
    if (::stat(state.vPathDB.c_str(), &st) != 0) ::mkdir(state.vPathDB.c_str(), 0777);  // one level only
    return lock.lock(state.vPathDB + kCatalogueLockName);
}

int removeStaleCatalogueTemporaries(const std::string& folder) {
    const std::string base = std::string(kCatalogueFileName) + ".";
    std::vector<std::string> doomed;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* d = ::readdir(dir)) {
            const std::string_view name = d->d_name;
            // The writer's temporaries: the final name, ".", six characters from mkostemp.
            if (name.size() == base.size() + 6 && name.substr(0, base.size()) == base &&
                name.find('-', base.size()) == std::string_view::npos)
                doomed.emplace_back(name);
        }
        ::closedir(dir);
    }
    int removed = 0;
    for (const std::string& name : doomed) {
        struct stat st;
        const std::string path = folder + name;
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0) ++removed;
    }
    return removed;
}

CatalogueLoadReport refreshFromCatalogue(TolvikState& state, TicksFrom ticks) {
    const bool fromFiles = ticks == TicksFrom::Files;
    TolvikState disk(state.vPathTolvik, false);
    disk.vPathDB = state.vPathDB;
    disk.vSeparatorFields = state.vSeparatorFields;
    disk.captions = state.captions;
    CatalogueLoadReport report = ReadDataBases(disk);
    if (fromFiles) readINICheckDB(disk);  // the ticks as a fresh start would see them

    std::unordered_multimap<std::string, size_t> byName;
    for (size_t i = 0; i < disk.indexList.size(); ++i) byName.emplace(disk.indexList[i].entry.RealName, i);
    std::vector<bool> used(disk.indexList.size(), false);

    // Rows this process saw in the file when it last read or wrote it: one of those missing now was
    // deleted meanwhile. A row it never saw in the file (not saved yet) is its own and stays.
    std::unordered_set<std::string> seen;
    for (const auto& [name, hasItems] : state.catalogueOrder) seen.insert(name);

    std::vector<IndexRow> merged;
    merged.reserve(disk.indexList.size() + state.indexList.size());
    for (IndexRow& mine : state.indexList) {
        auto [first, last] = byName.equal_range(mine.entry.RealName);
        bool found = false;
        for (auto it = first; it != last && !found; ++it) {
            if (used[it->second]) continue;
            used[it->second] = true;
            found = true;
            // Nobody changed the row in the file since this process last read or wrote it: this
            // process's row stands as it is, its own changes not saved yet included.
            auto base = state.catalogueBase.find(mine.entry.RealName);
            const bool tickOnDisk = disk.indexList[it->second].ticked;
            if (base != state.catalogueBase.end() &&
                base->second == catalogueStoredValues(disk.indexList[it->second].entry)) {
                if (fromFiles) mine.ticked = tickOnDisk;
                merged.push_back(std::move(mine));
                continue;
            }
            IndexRow row = std::move(disk.indexList[it->second]);
            row.ticked = fromFiles ? tickOnDisk : mine.ticked;
            row.entry.Number = std::move(mine.entry.Number);
            row.entry.Status = std::move(mine.entry.Status);
            row.entry.StatusCode = std::move(mine.entry.StatusCode);
            row.entry.ScheduledRun = std::move(mine.entry.ScheduledRun);
            merged.push_back(std::move(row));
        }
        // A row the file lost was deleted meanwhile, unless the file was damaged (a block the load
        // could not read is kept beside it, and this process's row stays) or the row was never saved.
        if (!found && (report.damaged() || !seen.count(mine.entry.RealName)))
            merged.push_back(std::move(mine));
    }
    for (size_t i = 0; i < disk.indexList.size(); ++i) {
        if (used[i]) continue;
        IndexRow row = std::move(disk.indexList[i]);
        row.entry.Number = std::to_string(merged.size() + 1);
        merged.push_back(std::move(row));
    }
    state.indexList = std::move(merged);
    // The next save keeps the file as it is now, should it be damaged, not as this process first saw it.
    state.catalogueDamagedPath = std::move(disk.catalogueDamagedPath);
    state.catalogueDamagedText = std::move(disk.catalogueDamagedText);
    return report;
}

void adoptCatalogue(CatalogueLists& to, CatalogueLists& from) {
    to.rebuildLists([&](std::vector<IndexRow>& index, std::vector<SearchRow>& search) {
        index = std::move(from.indexList);
        search = std::move(from.searchList);
    });
    to.catalogueOrder = std::move(from.catalogueOrder);
    to.catalogueBase = std::move(from.catalogueBase);
    to.catalogueDamagedPath = std::move(from.catalogueDamagedPath);
    to.catalogueDamagedText = std::move(from.catalogueDamagedText);
}

Status updateCatalogue(TolvikState& state,
                       const std::function<Status(TolvikState&, CatalogueChange&)>& change,
                       const std::function<Status(TolvikState&)>& afterSave, TicksFrom ticks) {
    FileLock lock;
    if (Status s = lockCatalogue(state, lock); !s) return s;
    removeStaleCatalogueTemporaries(state.vPathDB);  // a writer killed before its rename left them
    refreshFromCatalogue(state, ticks);
    CatalogueChange what;
    if (Status s = change(state, what); !s) return s;
    if (what.save) {
        if (Status s = WriteDataBases(state); !s) return s;
    }
    if (afterSave) return afterSave(state);
    return Status::success();
}

int findRowByRealName(const CatalogueLists& state, const std::string& realName) {
    for (size_t i = 0; i < state.indexList.size(); ++i)
        if (state.indexList[i].entry.RealName == realName) return static_cast<int>(i);
    return -1;
}

}  // namespace tolvik
