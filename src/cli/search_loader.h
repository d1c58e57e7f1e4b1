// What `tolvik-cli search` needs of the program's files: the databases folder and the stored search
// ticks from tolvik.ini, and the search selection from Databases.ini. Read-only; a small stand-in
// for the shared program loader.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "core/state.h"

namespace tolvik::cli {

struct SearchProgram {
    std::unique_ptr<TolvikState> state;
    bool ticksStored = false;           // the settings file holds a tick string for the search list
    std::vector<std::string> problems;  // what could not be read, one line each
};

SearchProgram loadSearchProgram(const Args& args);

}  // namespace tolvik::cli
