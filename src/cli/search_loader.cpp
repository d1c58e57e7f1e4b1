/*
 * Builds the state a search needs from two files. tolvik.ini comes first, because it can name the
 * folder in which Databases.ini is then opened; the tick string is laid over the finished rows
 * last. What goes wrong is collected in problems instead of printed, and loading goes on with what
 * could be read; a settings file or catalogue that cannot be opened adds no entry.
 */
#include "cli/search_loader.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "core/format.h"

namespace tolvik::cli {

namespace {

// Appends to `lines` and returns false only when the file cannot be opened. Empty lines are kept,
// since the catalogue is read by line number; a line end at the very end of the file adds none.
bool readLines(const std::string& path, std::vector<std::string>& lines) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    // Line ends LF, CR LF and CR are all accepted.
    std::string cur;
    for (size_t i = 0; i < text.size(); ++i) {
        char ch = text[i];
        if (ch == '\r' || ch == '\n') {
            lines.push_back(std::move(cur));
            // A moved-from string has no guaranteed content, so it is emptied before the next line
            // is gathered.
            cur.clear();
            if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            cur += ch;
        }
    }
    if (!cur.empty()) lines.push_back(std::move(cur));
    return true;
}

// The value starts at byte 16, after a fixed-width label; a line of 16 bytes or fewer gives an
// empty value.
std::string valueAt(const std::string& line) {
    return line.size() > 16 ? std::string(trimView(std::string_view(line).substr(16))) : std::string();
}

}  // namespace

SearchProgram loadSearchProgram(const Args& args) {
    SearchProgram p;
    p.state = std::make_unique<TolvikState>(args.home.empty() ? executableFolder() : args.home, false);
    TolvikState& state = *p.state;

    std::string searchTicks;
    std::vector<std::string> ini;
    if (readLines(state.vPathTolvik + "tolvik.ini", ini)) {
        for (const auto& raw : ini) {
            std::string_view line = trimView(raw);
            if (line.size() < 9 || line[0] == ';') continue;
            std::string_view key = line.substr(0, 8);
            // The key takes bytes 0 to 7 and a separator byte 8, so the value starts at byte 9.
            // When a key occurs twice, the later line wins.
            std::string value(trimView(line.size() > 9 ? line.substr(9) : std::string_view()));
            if (key == "00001040" && !value.empty()) {
                state.vPathDB = value;
                // File names are appended to this folder directly, so it must end in a slash.
                if (state.vPathDB.back() != '/') state.vPathDB += '/';
            } else if (key == "00000700") {
                searchTicks = value;
                p.ticksStored = true;
            }
        }
    }

    struct stat st;
    // Only a folder that differs from the default is tested; the default is used as it is.
    if (state.vPathDB != state.defaultPathDB() && (::stat(state.vPathDB.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
        p.problems.push_back("databases folder " + state.vPathDB + " not found, using " + state.defaultPathDB());
        state.vPathDB = state.defaultPathDB();
    }
    std::vector<std::string> cat;
    if (!readLines(state.vPathDB + "Databases.ini", cat)) return p;
    int64_t count = 0;
    if (cat.size() < 2 || !parseInt64(valueAt(cat[1]), count) || count < 0) {
        p.problems.push_back("catalogue " + state.vPathDB + "Databases.ini: unreadable database count");
        return p;
    }
    for (int64_t i = 0; i < count; ++i) {
        size_t base = 3 + static_cast<size_t>(i) * 16;  // 0-based line of the block's first line
        if (base + 14 >= cat.size()) {
            p.problems.push_back("catalogue: block " + std::to_string(i + 1) + " is missing");
            break;
        }
        SearchRow row;
        row.entry.Name = valueAt(cat[base + 1]);
        row.entry.ItemRealHide = valueAt(cat[base + 4]);
        row.entry.NameRealHide = valueAt(cat[base + 13]);
        int64_t items = 0;
        if (!parseInt64(row.entry.ItemRealHide, items)) {
            p.problems.push_back("catalogue: database '" + row.entry.Name + "' has no readable item count");
            continue;
        }
        // Databases without items get no row and so no place in the tick string: with counts 5, 0
        // and 7, the second tick belongs to the third database.
        if (items <= 0) continue;
        row.entry.Item = FormatCount(items);
        state.searchList.push_back(std::move(row));
    }
    // Ticks by position; rows beyond the string keep their (unticked) state.
    for (size_t k = 0; k < searchTicks.size() && k < state.searchList.size(); ++k)
        state.searchList[k].ticked = searchTicks[k] == 't';
    // Without a stored string every row is ticked; a stored but empty one ticks none here.
    if (!p.ticksStored)
        for (auto& r : state.searchList) r.ticked = true;
    return p;
}

}  // namespace tolvik::cli
