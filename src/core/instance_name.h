// Name of the local channel through which a second copy of the window program (or the command line)
// finds a running one: the executable's name and the user's id, so users never block each other.
#pragma once
#include <string>

namespace tolvik {

std::string singleInstanceName();

}  // namespace tolvik
