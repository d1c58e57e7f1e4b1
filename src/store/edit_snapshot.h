// The edit dialog's snapshot of the row it opened on: the Include and Exclude lists as they were, so
// that applying the edit knows whether the folders changed.
#pragma once
#include <string>

namespace tolvik {

struct EditFormSnapshot {
    // State of the edit dialog: the row's Include and Exclude as they were when the dialog opened
    // (loadEditForm sets them); applyEdit recomputes DiskId only when a list differs from them.
    std::string vEditIncludeFolder;
    std::string vEditExcludeFolder;
};

}  // namespace tolvik
