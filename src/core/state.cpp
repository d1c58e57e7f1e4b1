#include "core/state.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "core/scratch_folder.h"

namespace tolvik {

namespace fs = std::filesystem;

TolvikState::TolvikState(std::string programFolder, bool setUpFolders) {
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
