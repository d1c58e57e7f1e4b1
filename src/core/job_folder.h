// A private scratch folder under tmp/ for one export or import, locked (flock on the folder) for as
// long as the job runs: two jobs never share files, and the folder of a job that died is known as stale.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/file_lock.h"
#include "core/result.h"

namespace tolvik {

class JobFolder {
  public:
    JobFolder() = default;
    ~JobFolder() { remove(); }
    JobFolder(const JobFolder&) = delete;
    JobFolder& operator=(const JobFolder&) = delete;

    // Creates `scratchRoot` (one level) when missing and a new folder "<kind>-XXXXXX" inside it, locked.
    Status create(const std::string& scratchRoot, const std::string& kind);
    // Deletes the folder and everything in it (and the scratch root when that is left empty), then
    // drops the lock.
    void remove();
    // The folder, ending with "/"; empty when none was created.
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    std::string root_;
    FileLock lock_;
};

// Job folders ("import-…", "export-…") directly under `scratchRoot` whose job is no longer running.
std::vector<std::string> deadJobFolders(const std::string& scratchRoot);

// Deletes every file under `folder` (read-only marks cleared, links removed, never followed), then the
// folder.
void removeFolderTree(const std::string& folder);

}  // namespace tolvik
