#include "core/program_paths.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "core/file_lock.h"
#include "core/job_folder.h"
#include "core/scratch_folder.h"

namespace tolvik {

namespace fs = std::filesystem;

namespace {

// True when a job folder under `scratch` is locked by a running export or import.
bool liveJobFolderIn(const std::string& scratch) {
    std::error_code ec;
    for (auto it = fs::directory_iterator(scratch, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("import-", 0) != 0 && name.rfind("export-", 0) != 0) continue;
        if (fileLockedByAnyone(it->path().string())) return true;
    }
    return false;
}

}  // namespace

ProgramPaths::ProgramPaths(std::string programFolder, bool setUpFolders) {
    if (programFolder.empty() || programFolder.back() != '/') programFolder += '/';
    vSeparatorOS = "/";
    vPathTolvik = programFolder;
    vPathLng = vPathTolvik + "lang" + vSeparatorOS;
    vPathDB = vPathTolvik + "databases" + vSeparatorOS;
    vPathTmp = vPathTolvik + "tmp" + vSeparatorOS;
    vSeparatorFields = std::string(kFieldSeparator);
    if (!setUpFolders) return;
    std::error_code ec;
    if (!fs::exists(vPathDB, ec)) fs::create_directory(vPathDB, ec);  // one level only
    // An export or import of tolvik-cli running now keeps its own folder in tmp/: only the rest goes.
    if (liveJobFolderIn(vPathTmp)) {
        for (const std::string& dead : deadJobFolders(vPathTmp)) removeFolderTree(dead);
        return;
    }
    clearScratchFolder(vPathTmp, ScratchClear::FilesOnly);
}

std::string executableFolder() {
    std::error_code ec;
    fs::path exe = fs::canonical("/proc/self/exe", ec);
    if (ec) return "./";
    std::string folder = exe.parent_path().string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace tolvik
