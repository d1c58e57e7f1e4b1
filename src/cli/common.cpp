/*
 * Gives the commands a common start and a common way to end their output. A command that needs an
 * existing folder calls requireProgramFolder before loadProgram, which builds the state step by
 * step and falls back to the default databases folder when the configured one is gone. At the
 * other end, writeShown keeps control characters off a terminal and outputWritten turns a failed
 * flush into a message and a false result.
 */
#include "cli/common.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "core/format.h"
#include "core/json_text.h"
#include "core/program_folder.h"
#include "core/terminal_text.h"
#include "core/text.h"
#include "search/search_run.h"

namespace tolvik::cli {

std::string programFolder(const Args& args) {
    // The ending slash matters because file names are appended to this path directly. A --home of
    // "/data/t" becomes "/data/t/"; back() needs a non-empty folder.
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
    // Must come before the catalogue is read, since the settings can name another databases
    // folder.
    SettingsReadReport ini = readINI(state);
    for (const auto& line : ini.skipped) std::cerr << "tolvik-cli: " << line << "\n";
    p.searchTicksStored = ini.searchTicksStored;
    std::error_code ec;
    if (state.vPathDB != state.defaultPathDB() && !std::filesystem::is_directory(state.vPathDB, ec)) {
        std::cerr << "tolvik-cli: databases folder " << state.vPathDB << " not found, using "
                  << state.defaultPathDB() << "\n";
        state.vPathDB = state.defaultPathDB();
    }
    p.report = ReadDataBases(state);
    for (const auto& line : p.report.problems)
        std::cerr << "tolvik-cli: " << forTerminal(line, stderr) << "\n";
    readINICheckDB(state);
    return p;
}

bool requireProgramFolder(const Args& args) {
    if (args.home.empty()) return true;
    std::error_code ec;
    if (std::filesystem::is_directory(args.home, ec)) return true;
    // symlink_status does not follow the link, so a dangling link counts as present and is
    // reported as not a folder instead of as missing.
    const bool present = std::filesystem::exists(std::filesystem::symlink_status(args.home, ec));
    std::cerr << "tolvik-cli: the program folder " << args.home
              << (present ? " is not a folder" : " does not exist")
              << " (--home names the folder that holds tolvik.ini and databases/)\n";
    return false;
}

bool makeProgramFolder(const Args& args) {
    const std::string folder = programFolder(args);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The folder itself is tested, not the result of the call above, which is also false when the
    // folder was already there.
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

namespace {

// Repeats because write may take only part of the bytes. An interrupted call is tried again; a
// result of 0 counts as failure, since it would otherwise loop without progress.
bool writeAll(int fd, const char* p, size_t left) {
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// Appends `text` with its control characters escaped, TAB and LF kept (they lay out the lines).
void appendShown(std::string& out, std::string_view text) {
    size_t from = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // In UTF-8 the controls U+0080 to U+009F are C2 followed by 80 to 9F. The mask accepts C2
        // 9B but leaves C2 A0, the no-break space, alone.
        const bool c1 =
            c == 0xC2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80;
        if (!c1 && (c == '\t' || c == '\n' || (c >= 0x20 && c != 0x7F))) continue;
        // Plain bytes are copied in stretches: for "ab", ESC, "c" this appends "ab", then the
        // escaped ESC, and the line after the loop adds "c".
        out.append(text.substr(from, i - from));
        const size_t len = c1 ? 2 : 1;
        out += escapeControlCharacters(text.substr(i, len));
        i += len - 1;
        from = i + 1;
    }
    out.append(text.substr(from));
}

}  // namespace

void sayOutputNotWritten(int error) {
    std::cerr << "tolvik-cli: cannot write the output"
              << (error ? std::string(": ") + std::strerror(error) : std::string()) << "\n";
}

bool outputWritten() {
    errno = 0;
    std::cout.flush();
    // The stream remembers a failure, so a write that failed before this flush is noticed too.
    if (std::cout) return true;
    sayOutputNotWritten(errno);
    return false;
}

bool writeShown(int fd, const std::function<bool(int)>& write) {
    if (::isatty(fd) != 1) return write(fd);
    int scratch = ::memfd_create("tolvik-output", MFD_CLOEXEC);
    if (scratch < 0) return false;
    // The writer leaves the offset at the end of the scratch file; without the rewind the first
    // read would find nothing.
    bool ok = write(scratch) && ::lseek(scratch, 0, SEEK_SET) == 0;
    std::string in(1 << 16, '\0'), out;
    size_t carried = 0;  // a first byte of a two-byte control character kept for the next read
    while (ok) {
        ssize_t n = ::read(scratch, in.data() + carried, in.size() - carried);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        size_t have = carried + static_cast<size_t>(n);
        // A read can cut a two-byte control in half. A C2 at the end is held back and put in front
        // of the next read, so that C2 and 9B are judged together.
        carried = static_cast<unsigned char>(in[have - 1]) == 0xC2 ? 1 : 0;
        out.clear();
        appendShown(out, std::string_view(in.data(), have - carried));
        ok = writeAll(fd, out.data(), out.size());
        if (carried) in[0] = '\xC2';
    }
    // A held C2 that ends the data has no partner and is written as it is.
    if (ok && carried) {
        out.clear();
        appendShown(out, std::string_view(in.data(), carried));
        ok = writeAll(fd, out.data(), out.size());
    }
    ::close(scratch);
    return ok;
}

void appendJsonNumber(std::string& out, const std::string& text) {
    int64_t n = 0;
    // The parsed value is written instead of the text, because JSON forbids forms such as leading
    // zeros. Text with blanks around it stays a string.
    if (!text.empty() && trimView(text).size() == text.size() && parseInt64(text, n)) {
        out += std::to_string(n);
        return;
    }
    appendJsonString(out, text);
}

bool parseSizeOption(const std::string& text, int64_t& bytes) {
    std::string_view t = trimView(text);
    size_t digits = 0;
    while (digits < t.size() && t[digits] >= '0' && t[digits] <= '9') ++digits;
    if (digits == 0) return false;
    // For "10 mb" the digits are "10" and the unit becomes "MB", index 2. "1.5GB" leaves ".5GB",
    // which matches no unit and is refused; a bare number counts as bytes.
    std::string unit(trimView(t.substr(digits)));
    for (auto& c : unit) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    static const char* units[] = {"B", "KB", "MB", "GB", "TB"};
    int index = unit.empty() ? 0 : -1;
    for (int i = 0; i < 5; ++i)
        if (unit == units[i]) index = i;
    if (index < 0) return false;
    return sizeFromBox(t.substr(0, digits), index, bytes);
}

}  // namespace tolvik::cli
