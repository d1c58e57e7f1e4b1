// The folder walker: lists one folder tree into the open item and path files of the state, in the
// fixed order (files, then folder lines, then each sub-folder depth first), numbering folders as met.
#pragma once
#include <string>
#include <string_view>

#include "core/state.h"

namespace tolvik {

// Walks `folder` (absolute, trailing "/" optional). Preconditions, as the index run sets them:
// state.vFInfoFiles/vFInfoPath open, the path line of the include folder written with number
// CONT_FOLDER, STARTDIR_TEMP equal to the folder with its "/", vPathExclDB filled. Runs on any thread
// and touches only the state it is given. Never follows symbolic links; stops as soon as
// state.stopRequested() reads true (looked at before every entry); publishes its count and last path
// to state.walkProgress when set. Depth, path length and open descriptors are not limited by the tree.
void IndexMachine(TolvikState& state, std::string folder, std::string_view mask);

}  // namespace tolvik
