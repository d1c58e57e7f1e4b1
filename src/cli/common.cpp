#include "cli/common.h"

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
    p.report = ReadDataBases(state);
    for (const auto& line : p.report.problems) std::cerr << "tolvik-cli: " << line << "\n";
    readINICheckDB(state);
    return p;
}

}  // namespace tolvik::cli
