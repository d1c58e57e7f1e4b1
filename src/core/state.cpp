#include "core/state.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "core/file_lock.h"
#include "core/job_folder.h"

namespace tolvik {

namespace fs = std::filesystem;

namespace {

// Deletes every file under `dir`, in sub-folders too (read-only marks cleared first, and folders
// that would keep their files opened up), then removes `dir` itself: that removal fails without
// notice while sub-folders remain, so emptied sub-folders stay as they are.
void clearScratchFolder(const std::string& dir) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return;
    if (fs::is_directory(fs::symlink_status(dir, ec)))
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code ec2;
        if (it->is_symlink(ec2)) {  // the link itself: its target, wherever it is, is left alone
            fs::remove(it->path(), ec2);
        } else if (it->is_directory(ec2)) {  // before the iterator descends into it
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec2);
        } else {
            fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ec2);
            fs::remove(it->path(), ec2);
        }
    }
    fs::remove(dir, ec);
}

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

TolvikState::TolvikState(std::string programFolder, bool setUpFolders) {
    if (programFolder.empty() || programFolder.back() != '/') programFolder += '/';
    vSeparatorOS = "/";
    vPathTolvik = programFolder;
    vPathLng = vPathTolvik + "lang" + vSeparatorOS;
    vPathDB = vPathTolvik + "databases" + vSeparatorOS;
    vPathTmp = vPathTolvik + "tmp" + vSeparatorOS;
    vSeparatorFields = "[///]";
    if (!setUpFolders) return;
    std::error_code ec;
    if (!fs::exists(vPathDB, ec)) fs::create_directory(vPathDB, ec);  // one level only
    // An export or import of tolvik-cli running now keeps its own folder in tmp/: only the rest goes.
    if (liveJobFolderIn(vPathTmp)) {
        for (const std::string& dead : deadJobFolders(vPathTmp)) removeFolderTree(dead);
        return;
    }
    clearScratchFolder(vPathTmp);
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
