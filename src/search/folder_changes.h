// The names of the files of one folder that changed since the last look, from the kernel's change
// notices (inotify): what a reader of thousands of files looks at again instead of every one. It says so
// whenever it cannot know (no notices to be had, a network file system, notices lost), so that the caller
// then looks at every file.
#pragma once
#include <string>
#include <vector>

namespace tolvik {

class FolderChanges {
  public:
    FolderChanges() = default;
    FolderChanges(const FolderChanges&) = delete;
    FolderChanges& operator=(const FolderChanges&) = delete;
    ~FolderChanges();

    // Watches `folder` (another folder's watch ends) and adds to `names` the files of it created, written,
    // replaced, renamed, removed or changed in their attributes since the last call for the same folder.
    // False when some may be missing: the first call for the folder, no notices to be had, the folder
    // itself moved or removed, or notices lost (too many at once); the caller then looks at every file.
    // Never blocks; one thread at a time.
    bool take(const std::string& folder, std::vector<std::string>& names);

  private:
    void close();
    int fd_ = -1;
    std::string folder_;
};

}  // namespace tolvik
