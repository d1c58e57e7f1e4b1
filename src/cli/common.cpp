#include "cli/common.h"

#include <filesystem>
#include <iostream>

#include "core/format.h"
#include "core/program_folder.h"
#include "core/terminal_text.h"

namespace tolvik::cli {

std::string programFolder(const Args& args) {
    std::string folder = args.home.empty() ? locateProgramFolders().folder : args.home;
    if (folder.back() != '/') folder += '/';
    return folder;
}

Program loadProgram(const Args& args, bool setUpFolders) {
    Program p;
    if (args.home.empty()) {
        // An install that keeps its files in the user's data folder reads the shipped language files.
        ProgramFolders where = locateProgramFolders();
        p.state = std::make_unique<TolvikState>(where.folder, setUpFolders);
        p.state->vPathLng = where.langFolder;
    } else {
        p.state = std::make_unique<TolvikState>(programFolder(args), setUpFolders);
    }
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

bool requireProgramFolder(const Args& args) {
    if (args.home.empty()) return true;
    std::error_code ec;
    if (std::filesystem::is_directory(args.home, ec)) return true;
    std::cerr << "tolvik-cli: the program folder " << args.home
              << " does not exist (--home names the folder that holds tolvik.ini and databases/)\n";
    return false;
}

bool makeProgramFolder(const Args& args) {
    const std::string folder = programFolder(args);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (std::filesystem::is_directory(folder, ec)) return true;
    std::cerr << "tolvik-cli: cannot make the program folder " << folder << "\n";
    return false;
}

std::string plainCell(const std::string& value) {
    std::string out = forTerminal(value);  // on a terminal, control characters come out escaped
    for (char& c : out)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return out;
}

void appendJsonString(std::string& out, std::string_view s) {
    out += '"';
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    for (size_t i = 0; i < n;) {
        unsigned char c = p[i];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
            ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else {
            size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
            bool ok = len > 0 && i + len <= n && c <= 0xF4;
            for (size_t k = 1; ok && k < len; ++k) ok = (p[i + k] & 0xC0) == 0x80;
            if (ok && len == 3) {
                unsigned second = p[i + 1];
                ok = !(c == 0xE0 && second < 0xA0) && !(c == 0xED && second > 0x9F);
            }
            if (ok && len == 4) {
                unsigned second = p[i + 1];
                ok = !(c == 0xF0 && second < 0x90) && !(c == 0xF4 && second > 0x8F);
            }
            if (ok) {
                out.append(s.substr(i, len));
                i += len;
            } else {
                out += "\xEF\xBF\xBD";
                ++i;
            }
        }
    }
    out += '"';
}

void appendJsonNumber(std::string& out, const std::string& text) {
    int64_t n = 0;
    if (!text.empty() && trimView(text).size() == text.size() && parseInt64(text, n)) {
        out += std::to_string(n);
        return;
    }
    appendJsonString(out, text);
}

}  // namespace tolvik::cli
