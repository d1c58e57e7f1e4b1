// The one emptier of the scratch folder (tmp/): files and links under it are removed (read-only marks
// cleared first), links are never followed, and nothing outside the folder is ever touched.
#pragma once
#include <string>

namespace tolvik {

enum class ScratchClear {
    // Start-up: every file under the folder, in sub-folders too, is removed; sub-folders stay, and the
    // folder itself goes only when nothing is left in it.
    FilesOnly,
    // Export and import: the folder goes with everything in it.
    Everything,
};

// A link or a file where the folder should be is removed itself, never followed. Failures are silent:
// whatever could not be removed stays.
void clearScratchFolder(const std::string& folder, ScratchClear how);

}  // namespace tolvik
