#include "store/settings.h"

#include <sys/stat.h>

#include <climits>
#include <cstdio>

#include "core/file_names.h"
#include "core/format.h"
#include "core/language.h"
#include "core/line_file.h"

namespace tolvik {

namespace {

bool isFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string key(int k) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08d:", k);
    return buf;
}

const char* flag(bool b) { return b ? "t" : "f"; }

template <typename Row>
std::string ticksOf(const std::vector<Row>& rows) {
    std::string s;
    s.reserve(rows.size());
    for (const Row& r : rows) s += r.ticked ? 't' : 'f';
    return s;
}

template <typename Row>
void applyTicks(std::vector<Row>& rows, std::string_view ticks) {
    for (size_t i = 0; i < rows.size() && i < ticks.size(); ++i) {
        if (ticks[i] == 't')
            rows[i].ticked = true;
        else if (ticks[i] == 'f')
            rows[i].ticked = false;
    }
}

// Key of a value line: its first eight characters as a number, or -1.
int lineKey(std::string_view line) {
    if (line.size() < 8) return -1;
    int k = 0;
    for (char c : line.substr(0, 8)) {
        if (c < '0' || c > '9') return -1;
        k = k * 10 + (c - '0');
    }
    return k;
}

bool parseInt32(std::string_view text, int32_t& out) {
    int64_t v = 0;
    if (!parseInt64(text, v) || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int32_t>(v);
    return true;
}

// Calls fn(key, value, lineNumber) for every trimmed line whose first eight characters are digits.
template <typename Fn>
void forEachValueLine(std::string_view text, Fn fn) {
    int lineNo = 0;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = trimView(text.substr(0, nl));
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        ++lineNo;
        int k = lineKey(line);
        if (k < 0) continue;
        std::string_view value = line.size() > 9 ? trimView(line.substr(9)) : std::string_view();
        fn(k, value, lineNo);
    }
}

bool readSettingsFile(const TolvikState& state, std::string& text) {
    const std::string path = state.vPathTolvik + kSettingsFileName;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return static_cast<bool>(readWholeFile(path, text));
}

// Ticks in the order of the catalogue file, where the next start applies them; a list sorted since the
// last save would otherwise hand its ticks to other databases. Without a known order, the list's own.
template <typename Row, typename NameOf>
std::string ticksInCatalogueOrder(const TolvikState& state, const std::vector<Row>& rows, bool onlyWithItems,
                                  NameOf nameOf) {
    if (state.catalogueOrder.empty()) return ticksOf(rows);
    std::string s;
    for (const auto& [name, items] : state.catalogueOrder) {
        if (onlyWithItems && !items) continue;
        char c = 'f';
        for (const Row& r : rows) {
            if (nameOf(r) == name) {
                c = r.ticked ? 't' : 'f';
                break;
            }
        }
        s += c;
    }
    return s;
}

}  // namespace

std::string tickString(const std::vector<IndexRow>& rows) { return ticksOf(rows); }
std::string tickString(const std::vector<SearchRow>& rows) { return ticksOf(rows); }
void applyTickString(std::vector<IndexRow>& rows, std::string_view ticks) { applyTicks(rows, ticks); }
void applyTickString(std::vector<SearchRow>& rows, std::string_view ticks) { applyTicks(rows, ticks); }

std::string settingsText(TolvikState& state, const Settings& w) {
    std::string s;
    auto line = [&s](std::string_view text) { s.append(text).append("\n"); };
    auto value = [&s](int k, std::string_view v) { s.append(key(k)).append(v).append("\n"); };
    auto number = [&value](int k, int32_t v) { value(k, std::to_string(v)); };

    line(";Tolvik INI");
    line(";Font Tolvik");
    value(0, state.vFontName);
    line(";Language File");
    value(10, state.vLangTolvik);
    line(";Size");
    value(20, state.vFontSize);
    line(";Windows State wsNormal - wsMaximized - wsMinimized");
    switch (w.windowState) {
        case WindowState::Normal:
            value(30, "wsNormal");
            break;
        case WindowState::Minimized:
            value(30, "wsMinimized");
            break;
        case WindowState::Maximized:
            value(30, "wsMaximized");
            break;
        case WindowState::FullScreen:
            break;  // never written
    }
    line(";Size Form");
    number(40, w.width);
    number(50, w.height);
    line(";Location Form");
    number(60, w.top);
    number(70, w.left);
    line(";Size Columns Results");
    for (int i = 0; i < 6; ++i) number(100 + 10 * i, w.results.widths[i]);
    line(";Position Columns Results");
    for (int i = 0; i < 6; ++i) number(200 + 10 * i, w.results.positions[i]);
    line(";Size Columns Select DB");
    for (int i = 0; i < 3; ++i) number(300 + 10 * i, w.selectDb.widths[i]);
    line(";Position Columns Select DB");
    for (int i = 0; i < 3; ++i) number(400 + 10 * i, w.selectDb.positions[i]);
    line(";Size Columns Index DB");
    for (int i = 0; i < 10; ++i) number(500 + 10 * i, w.indexDb.widths[i]);
    line(";Position Columns Index DB");
    for (int i = 0; i < 10; ++i) number(600 + 10 * i, w.indexDb.positions[i]);
    line(";Check DbSearch");
    value(700,
          ticksInCatalogueOrder(state, state.searchList, true, [](const SearchRow& r) -> const std::string& {
              return r.entry.NameRealHide;
          }));
    line(";Check DbIndex");
    value(800,
          ticksInCatalogueOrder(state, state.indexList, false,
                                [](const IndexRow& r) -> const std::string& { return r.entry.RealName; }));
    line(";Check TreeDB");
    value(1000, flag(w.treePreview));
    line(";Spliter Position");
    number(1010, w.splitter);
    line(";Check GridLines");
    value(1020, flag(w.gridLines));
    line(";Original Icon");
    value(1030, flag(w.originalIcons));
    // The file never names a databases folder that is gone.
    if (!isFolder(state.vPathDB)) state.vPathDB = state.defaultPathDB();
    line(";DB Path");
    value(1040, state.vPathDB);
    line(";Show Icons");
    value(1060, flag(w.showIcons));
    return s;
}

Status WriteIni(TolvikState& state, const Settings& window) {
    return writeFileAtomic(state.vPathTolvik + kSettingsFileName, settingsText(state, window));
}

SettingsReadReport readINI(TolvikState& state, Settings& st) {
    SettingsReadReport report;
    std::string text;
    if (!readSettingsFile(state, text)) return report;
    report.found = true;

    forEachValueLine(text, [&](int k, std::string_view v, int lineNo) {
        auto skip = [&](const char* why) {
            report.skipped.push_back(std::string(kSettingsFileName) + " line " + std::to_string(lineNo) +
                                     ": key " + key(k).substr(0, 8) + " " + why + " \"" + std::string(v) +
                                     "\"; skipped");
        };
        auto integer = [&](int32_t& out) {
            int32_t n = 0;
            if (parseInt32(v, n))
                out = n;
            else
                skip("needs a whole number, not");
        };
        auto boolean = [&](bool& out) {
            if (v == "t")
                out = true;
            else if (v == "f")
                out = false;
            else
                skip("needs \"t\" or \"f\", not");
        };
        if (k >= 100 && k <= 150 && k % 10 == 0) return integer(st.results.widths[(k - 100) / 10]);
        if (k >= 200 && k <= 250 && k % 10 == 0) return integer(st.results.positions[(k - 200) / 10]);
        if (k >= 300 && k <= 320 && k % 10 == 0) return integer(st.selectDb.widths[(k - 300) / 10]);
        if (k >= 400 && k <= 420 && k % 10 == 0) return integer(st.selectDb.positions[(k - 400) / 10]);
        if (k >= 500 && k <= 590 && k % 10 == 0) return integer(st.indexDb.widths[(k - 500) / 10]);
        if (k >= 600 && k <= 690 && k % 10 == 0) return integer(st.indexDb.positions[(k - 600) / 10]);
        switch (k) {
            case 0:
                state.vFontName = v;
                st.fontName = v;
                break;
            case 10: {
                if (!isPlainFileStem(v)) break;
                std::string name(v);
                bool loaded = false;
                Status ls = ChangeLanguage(state, name, &loaded);
                if (!ls) report.skipped.push_back(ls.message);
                if (loaded || !ls) st.language = name;
                break;
            }
            case 20: {
                int32_t n = 0;
                if (!parseInt32(v, n)) return skip("needs a whole number, not");
                state.vFontSize = v;
                st.fontSize = v;
                break;
            }
            case 30:
                if (v == "wsNormal")
                    st.windowState = WindowState::Normal;
                else if (v == "wsMinimized")
                    st.windowState = WindowState::Minimized;
                else if (v == "wsMaximized")
                    st.windowState = WindowState::Maximized;
                else if (v == "wsFullScreen")
                    st.windowState = WindowState::FullScreen;
                break;
            case 40: {
                int32_t n = 0;
                if (!parseInt32(v, n)) return skip("needs a whole number, not");
                st.centred = false;
                st.width = n;
                break;
            }
            case 50:
                return integer(st.height);
            case 60:
                return integer(st.top);
            case 70:
                return integer(st.left);
            case 700:
                report.searchTicksStored = true;
                st.searchTicks = v;
                applyTicks(state.searchList, v);
                break;
            case 800:
                st.indexTicks = v;
                applyTicks(state.indexList, v);
                break;
            case 1000:
                return boolean(st.treePreview);
            case 1010:
                return integer(st.splitter);
            case 1020:
                return boolean(st.gridLines);
            case 1030:
                return boolean(st.originalIcons);
            case 1040: {
                if (v.empty()) return skip("names no databases folder:");
                std::string path(v);
                if (path.back() != '/') path += '/';
                state.vPathDB = path;
                st.pathDB = path;
                break;
            }
            case 1060:
                return boolean(st.showIcons);
            default:
                break;  // a key this program does not have
        }
    });
    st.fontName = state.vFontName;
    st.fontSize = state.vFontSize;
    st.language = state.vLangTolvik;
    if (st.pathDB.empty()) st.pathDB = state.vPathDB;
    return report;
}

void readINICheckDB(TolvikState& state) {
    std::string text;
    if (!readSettingsFile(state, text)) return;
    forEachValueLine(text, [&](int k, std::string_view v, int) {
        if (k == 700)
            applyTicks(state.searchList, v);
        else if (k == 800)
            applyTicks(state.indexList, v);
    });
    notifyRowsChanged(state.listListener, ListId::Index, 0, static_cast<int>(state.indexList.size()) - 1);
    notifyRowsChanged(state.listListener, ListId::Search, 0, static_cast<int>(state.searchList.size()) - 1);
}

}  // namespace tolvik
