#include "core/scratch_folder.h"

#include <filesystem>

namespace tolvik {

namespace fs = std::filesystem;

void clearScratchFolder(const std::string& folder, ScratchClear how) {
    std::error_code ec;
    const fs::file_status own = fs::symlink_status(folder, ec);
    if (!fs::exists(own)) return;
    if (!fs::is_directory(own)) {
        fs::remove(folder, ec);  // a link or a file where the folder should be
        return;
    }
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it =
             fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code e2;
        if (it->is_symlink(e2)) {  // the link itself: its target, wherever it is, is left alone
            fs::remove(it->path(), e2);
        } else if (it->is_directory(e2)) {  // before the iterator descends into it
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, e2);
        } else {
            fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, e2);
            fs::remove(it->path(), e2);
        }
    }
    if (how == ScratchClear::Everything)
        fs::remove_all(folder, ec);
    else
        fs::remove(folder, ec);  // fails, without notice, while sub-folders remain
}

}  // namespace tolvik
