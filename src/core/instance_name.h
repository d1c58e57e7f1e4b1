// Name of the local channel through which a second copy of the window program (or the command line)
// finds a running one: one per user, so users never block each other.
#pragma once
#include <string>

namespace tolvik {

// "$XDG_RUNTIME_DIR/tolvik-instance" when that is an absolute folder (the user's own runtime folder),
// else "tolvik-UID", which Qt places in the temp folder.
std::string singleInstanceName();

}  // namespace tolvik
