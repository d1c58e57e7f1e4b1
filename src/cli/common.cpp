#include "cli/common.h"

#include <filesystem>
#include <iostream>

namespace tolvik::cli {

Program loadProgram(const Args& args, bool setUpFolders) {
    Program p;
    std::string folder = args.home.empty() ? executableFolder() : args.home;
    p.state = std::make_unique<TolvikState>(folder, setUpFolders);
    TolvikState& state = *p.state;
    state.captions.ResetLang();
    SettingsReadReport ini = readINI(state, p.settings);
    for (const auto& line : ini.skipped) std::cerr << "tolvik-cli: " << line << "\n";
    p.searchTicksStored = ini.searchTicksStored;
    std::error_code ec;
    if (state.vPathDB != state.defaultPathDB() && !std::filesystem::is_directory(state.vPathDB, ec)) {
        std::cerr << "tolvik-cli: databases folder " << state.vPathDB << " not found, using "
                  << state.defaultPathDB() << "\n";
        state.vPathDB = state.defaultPathDB();
    }
    p.report = ReadDataBases(state);
    for (const auto& line : p.report.problems) std::cerr << "tolvik-cli: " << line << "\n";
    readINICheckDB(state);
    return p;
}

bool makeProgramFolder(const Args& args) {
    if (args.home.empty()) return true;
    std::error_code ec;
    std::filesystem::create_directories(args.home, ec);
    if (std::filesystem::is_directory(args.home, ec)) return true;
    std::cerr << "tolvik-cli: cannot make the program folder " << args.home << "\n";
    return false;
}

}  // namespace tolvik::cli
