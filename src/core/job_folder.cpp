/*
 * Gives each job a fresh folder and keeps a lock on it while the job lives, so a job folder whose
 * lock can be taken has lost its job. create() makes the folder and then locks it, remove()
 * deletes before unlocking, and deadJobFolders() tests candidates by trying the same lock. The
 * scratch root is joined to names without a separator, so it must be passed with its trailing
 * slash.
 */
#include "core/job_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace tolvik {

namespace fs = std::filesystem;

namespace {

bool isJobFolderName(const std::string& name) {
    // Six characters must follow the prefix, as many as mkdtemp fills in: "import-a1B2c3" has 7 +
    // 6 = 13 and passes, "import-old" does not.
    for (const char* kind : {"import-", "export-"}) {
        size_t n = std::strlen(kind);
        if (name.size() == n + 6 && name.compare(0, n, kind) == 0) return true;
    }
    return false;
}

}  // namespace

Status JobFolder::create(const std::string& scratchRoot, const std::string& kind) {
    remove();
    if (::mkdir(scratchRoot.c_str(), 0777) != 0 && errno != EEXIST)
        return Status::error("Cannot create the scratch folder " + scratchRoot + ": " + std::strerror(errno));
    struct stat st;
    // mkdir reports EEXIST for a plain file of that name too, so the type is checked separately.
    if (::lstat(scratchRoot.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return Status::error("The scratch folder " + scratchRoot + " is not a folder");
    std::string templ = scratchRoot + kind + "-XXXXXX";
    if (!::mkdtemp(templ.data()))
        return Status::error("Cannot create a folder in " + scratchRoot + ": " + std::strerror(errno));
    int fd = ::open(templ.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 || !lock_.tryLockDescriptor(fd)) {
        // Saved first, because close and rmdir may overwrite errno before the message is built.
        int err = errno;
        if (fd >= 0) ::close(fd);
        ::rmdir(templ.c_str());
        return Status::error("Cannot lock the folder " + templ + ": " + std::strerror(err));
    }
    path_ = templ + "/";
    root_ = scratchRoot;
    return Status::success();
}

void JobFolder::remove() {
    if (!path_.empty()) {
        removeFolderTree(path_);
        ::rmdir(root_.c_str());  // the scratch root too, when no other job uses it
    }
    path_.clear();
    // Unlocked last: while the deletion runs, another process calling deadJobFolders() still finds
    // the lock taken and does not list this folder.
    lock_.unlock();
}

std::vector<std::string> deadJobFolders(const std::string& scratchRoot) {
    std::vector<std::string> out;
    DIR* dir = ::opendir(scratchRoot.c_str());
    if (!dir) return out;
    while (dirent* d = ::readdir(dir)) {
        std::string name = d->d_name;
        if (!isJobFolderName(name)) continue;
        std::string path = scratchRoot + name;
        int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        FileLock probe;
        if (probe.tryLockDescriptor(fd))
            out.push_back(path + "/");  // its job is gone (its lock with it); the probe lets go at once
        else
            ::close(fd);
    }
    ::closedir(dir);
    return out;
}

void removeFolderTree(const std::string& folderPath) {
    // A trailing slash would make a link resolve to its target, so the slashes go before the type
    // is looked up.
    std::string folder = folderPath;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(folder, ec))) {
        if (fs::exists(fs::symlink_status(folder, ec))) fs::remove(folder, ec);
        return;
    }
    // A folder is visited before the iterator descends into it, so it has its owner rights back by
    // the time its contents are read. Links are skipped because changing permissions would reach
    // through to their targets.
    for (auto it =
             fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code e2;
        if (it->is_symlink(e2)) continue;
        fs::permissions(
            it->path(),
            fs::perms::owner_write | (it->is_directory(e2) ? fs::perms::owner_all : fs::perms::none),
            fs::perm_options::add, e2);
    }
    fs::remove_all(folder, ec);
}

}  // namespace tolvik
