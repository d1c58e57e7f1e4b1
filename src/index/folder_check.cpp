#include "index/folder_check.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "core/file_names.h"
#include "core/job_folder.h"
#include "core/line_file.h"
#include "core/semaphore.h"
#include "index/walk_database.h"
#include "store/catalogue.h"
#include "store/catalogue_update.h"

namespace tolvik {

namespace {

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Files of the program itself beside the databases.
bool isProgramFile(const std::string& name) {
    return name == kCatalogueFileName || name == kCatalogueLockName || name == kTreeFileName ||
           name == kSemaphoreFileName || name.rfind(std::string(kCatalogueFileName) + ".damaged-", 0) == 0;
}

// "Databases.ini.XXXXXX", "tree.txt.XXXXXX": temporaries of the program's own whole-file writes.
bool isProgramTemporary(const std::string& name) {
    for (const std::string& base : {std::string(kCatalogueFileName), std::string(kTreeFileName)})
        if (name.size() == base.size() + 7 && name.compare(0, base.size(), base) == 0 &&
            name[base.size()] == '.')
            return true;
    return false;
}

// "NAME.dbh.XXXXXX": a temporary of a side file's whole-file write.
bool isSideFileTemporary(const std::string& name) {
    if (name.size() < 1 + 4 + 7 || name[name.size() - 7] != '.') return false;
    const std::string finalName = name.substr(0, name.size() - 7);
    for (std::string_view ext : kSideFileExtensions)
        if (finalName.size() > ext.size() && endsWith(finalName, std::string(ext))) return true;
    return false;
}

// The RealNames named by the catalogue and by every kept damaged copy of it in `dbFolder`.
std::vector<std::string> namedByCatalogues(const std::string& dbFolder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(dbFolder.c_str());
    if (!dir) return names;
    const std::string damaged = std::string(kCatalogueFileName) + ".damaged-";
    while (dirent* d = ::readdir(dir)) {
        const std::string name = d->d_name;
        if (name != kCatalogueFileName && name.rfind(damaged, 0) != 0) continue;
        std::string text;
        if (!readWholeFile(dbFolder + name, text)) continue;
        for (std::string& n : catalogueRealNames(text)) names.push_back(std::move(n));
    }
    ::closedir(dir);
    return names;
}

// Moves `path` into dbFolder/lost+found/ (made when missing), under its own name or the first free
// "NAME-2", "NAME-3" …; `movedTo` is where it went.
Status moveToLostFound(const std::string& dbFolder, const std::string& path, std::string& movedTo) {
    const std::string folder = dbFolder + kLostFoundName + "/";
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
        return Status::error("Cannot make " + folder + ": " + std::strerror(errno));
    const std::string name = path.substr(path.rfind('/') + 1);
    struct stat st;
    std::string target = folder + name;
    for (int n = 2; ::lstat(target.c_str(), &st) == 0; ++n) target = folder + name + "-" + std::to_string(n);
    if (::rename(path.c_str(), target.c_str()) != 0)
        return Status::error("Cannot move " + path + " to " + folder + ": " + std::strerror(errno));
    movedTo = target;
    return Status::success();
}

}  // namespace

const char* strayKindName(StrayKind kind) {
    switch (kind) {
        case StrayKind::Unowned:
            return "unowned";
        case StrayKind::StaleTemporary:
            return "stale temporary";
        case StrayKind::StaleSemaphore:
            return "stale semaphore";
        case StrayKind::DeadJobFolder:
            return "dead job folder";
    }
    return "";
}

FolderCheck checkDatabasesFolder(TolvikState& state, bool fix) {
    FolderCheck out;
    FileLock lock;
    if (Status s = lockCatalogue(state, lock); !s) {
        out.problems.push_back(s.message);
        return out;
    }
    TolvikState disk(state.vPathTolvik, false);
    disk.vPathDB = state.vPathDB;
    disk.captions = state.captions;
    CatalogueLoadReport report = ReadDataBases(disk);
    for (const auto& p : report.problems) out.problems.push_back(p);
    std::set<std::string> owned;
    for (const IndexRow& r : disk.indexList) owned.insert(r.entry.RealName);
    // A file that any catalogue in the folder names (a block the load left out, a kept damaged copy) is
    // never judged unowned: it is what a repair of that catalogue needs.
    for (const std::string& name : namedByCatalogues(state.vPathDB)) owned.insert(name);

    const std::string semaphore = state.semaphorePath();
    struct stat st;
    if (::lstat(semaphore.c_str(), &st) == 0) {
        // Looked at without removing: semaphoreInUse would clear a stale one on sight.
        bool live = fileLockedByAnyone(semaphore);
        if (live)
            out.indexRunActive = true;
        else
            out.found.push_back({semaphore, StrayKind::StaleSemaphore, false, {}});
    }

    DIR* dir = ::opendir(state.vPathDB.c_str());
    if (!dir) {
        out.problems.push_back("Cannot list " + state.vPathDB + ": " + std::strerror(errno));
    } else {
        std::vector<std::string> names;
        while (dirent* d = ::readdir(dir)) {
            std::string name = d->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            if (isProgramFile(name) || name == kLostFoundName) continue;
            const std::string path = state.vPathDB + name;
            if (isDatabaseTemporaryName(name) || isSideFileTemporary(name) || isProgramTemporary(name)) {
                // While a run is live, its own temporaries are being written: not ours to judge then.
                if (!out.indexRunActive || isProgramTemporary(name))
                    out.found.push_back({path, StrayKind::StaleTemporary, false, {}});
                continue;
            }
            bool databaseFile = false;
            for (const char* ext : {".dbt", ".prt", ".dbp"}) {
                if (endsWith(name, ext) && owned.count(name.substr(0, name.size() - 4))) databaseFile = true;
            }
            for (std::string_view ext : kSideFileExtensions) {
                if (endsWith(name, std::string(ext)) && owned.count(name.substr(0, name.size() - ext.size())))
                    databaseFile = true;
            }
            if (!databaseFile) out.found.push_back({path, StrayKind::Unowned, false, {}});
        }
    }
    for (const std::string& dead : deadJobFolders(state.vPathTmp))
        out.found.push_back({dead, StrayKind::DeadJobFolder, false, {}});

    if (!fix) return out;
    for (StrayFile& f : out.found) {
        if (f.kind == StrayKind::DeadJobFolder) {
            removeFolderTree(f.path);
            f.removed = ::lstat(f.path.c_str(), &st) != 0;
        } else if (f.kind == StrayKind::StaleSemaphore) {
            f.removed = !semaphoreInUse(f.path);
        } else if (::lstat(f.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            out.problems.push_back(f.path + " is a folder; it was left alone");
        } else if (f.kind == StrayKind::Unowned) {
            // Never deleted: a file no catalogue names may still be someone's only copy.
            Status moved = moveToLostFound(state.vPathDB, f.path, f.movedTo);
            if (moved)
                f.removed = true;
            else
                out.problems.push_back(moved.message);
        } else if (::unlink(f.path.c_str()) == 0) {
            f.removed = true;
        } else {
            out.problems.push_back("Cannot remove " + f.path + ": " + std::strerror(errno));
        }
    }
    return out;
}

}  // namespace tolvik
