#include "core/state.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace tolvik {

namespace fs = std::filesystem;

namespace {

// Deletes every file under `dir` (clearing read-only marks first), then removes the folders.
void clearScratchFolder(const std::string& dir) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return;
    for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code ec2;
        if (it->is_symlink(ec2) || !it->is_directory(ec2)) {
            fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ec2);
            fs::remove(it->path(), ec2);
        }
    }
    fs::remove_all(dir, ec);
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
