/*
 * Turns the state's settings into the text of the settings file and applies such text to the state
 * again, one keyed line at a time. settingsText builds the text and WriteIni stores it; readINI
 * splits it with forEachValueLine and passes each value to the rule of kKeyRules that covers its
 * key. The key numbers are spelled out in the writer, in the rule table and in the small readers
 * of one key, so a change to a key has to be made in each place. Tick strings hold no names, only
 * positions, so state.catalogueOrder and the lists must be loaded before ticks are read.
 */
#include "store/settings.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/file_names.h"
#include "core/format.h"
#include "core/line_file.h"
#include "core/path_helpers.h"
#include "core/text.h"
#include "store/state.h"
#include "texts/language.h"

namespace tolvik {

namespace {

// Gives eight digits and a colon: 40 becomes "00000040:". The reader relies on this fixed width,
// taking the key from the first eight characters and the value from index 9 on.
std::string settingsKey(int k) {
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
        // A character other than 't' or 'f' still uses up its row, so the characters after it keep
        // their places.
        if (ticks[i] == 't')
            rows[i].ticked = true;
        else if (ticks[i] == 'f')
            rows[i].ticked = false;
    }
}

// Key of a value line: its first eight characters as a number, or -1.
int lineKey(std::string_view line) {
    // The ';' heading lines end up as -1 too. Eight digits reach at most 99999999, so k cannot
    // overflow an int.
    if (line.size() < 8) return -1;
    int k = 0;
    for (char c : line.substr(0, 8)) {
        if (c < '0' || c > '9') return -1;
        k = k * 10 + (c - '0');
    }
    return k;
}

bool parseInt32(std::string_view text, int32_t& out) {
    // Parsed in 64 bits so that a number such as 3000000000 is recognised as out of range instead
    // of being cut down. On failure `out` keeps its value.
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
        // Without a newline, find gives npos and substr takes the rest, so a last line that is not
        // ended is read as well. The views handed to fn point into the text and are good only as
        // long as it is.
        std::string_view line = trimView(text.substr(0, nl));
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        // Counted before lines are filtered, so headings and blank lines count too and a reported
        // number matches the line in the file.
        ++lineNo;
        int k = lineKey(line);
        if (k < 0) continue;
        // The character at index 8 is passed over without a check. "00000040:938" gives key 40 and
        // value "938"; a line of eight or nine characters gives an empty value.
        std::string_view value = line.size() > 9 ? trimView(line.substr(9)) : std::string_view();
        fn(k, value, lineNo);
    }
}

bool readSettingsFile(const ProgramPaths& state, std::string& text) {
    const std::string path = state.vPathTolvik + kSettingsFileName;
    struct stat st;
    // Something of that name that is not a regular file, such as a folder, is treated like a
    // missing file; the readers then fall back to what they had.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return static_cast<bool>(readWholeFile(path, text));
}

// Ticks in the order of the catalogue file, where the next start applies them; a list sorted since the
// last save would otherwise hand its ticks to other databases. Without a known order, the list's own.
template <typename Row, typename NameOf>
std::string ticksInCatalogueOrder(const TolvikState& state, const std::vector<Row>& rows, bool onlyWithItems,
                                  NameOf nameOf) {
    if (state.catalogueOrder.empty()) return ticksOf(rows);
    std::unordered_map<std::string_view, bool> ticked;  // by name, the first row's
    // The map's keys are views, so nameOf has to return a reference to the row's own string; a
    // returned copy would be gone after this statement. That is why the callers' lambdas spell out
    // their return type.
    for (const Row& r : rows) ticked.try_emplace(nameOf(r), r.ticked);
    std::string s;
    for (const auto& [name, items] : state.catalogueOrder) {
        // With onlyWithItems, a database without items gets no character at all, so positions in
        // that string count only the databases that have items.
        if (onlyWithItems && !items) continue;
        const auto it = ticked.find(name);
        // A name without a row still gets an 'f', which keeps the later characters in place. With
        // the catalogue order A, B, C and a list sorted C, A, B where only C is ticked, the string
        // is "fft".
        s += it != ticked.end() && it->second ? 't' : 'f';
    }
    return s;
}

// The index list's ticks are stored by the position of each database's block in the catalogue file. Rows
// are found by RealName through state.catalogueOrder, so a block left out by the load (an empty name there)
// takes its character with it instead of handing it to the next database. Without a known order, the
// list's own order.
void applyIndexTicks(TolvikState& state, std::string_view ticks) {
    if (state.catalogueOrder.empty()) return applyTicks(state.indexList, ticks);
    // The rows of each name in list order, taken one after the other by the blocks of that name.
    std::unordered_map<std::string_view, std::vector<size_t>> rowsOf;
    // Filled from the last row to the first, so that back() is the first unused row of a name and
    // pop_back moves on to the next. For the rows A, B, A the entry of A is {2, 0}: the first
    // block named A takes row 0, the second row 2. The keys are views of RealName, so the rows
    // must not be moved while the map is in use.
    for (size_t r = state.indexList.size(); r-- > 0;) rowsOf[state.indexList[r].entry.RealName].push_back(r);
    for (size_t k = 0; k < state.catalogueOrder.size() && k < ticks.size(); ++k) {
        const std::string& name = state.catalogueOrder[k].first;
        if (name.empty()) continue;
        auto it = rowsOf.find(name);
        if (it == rowsOf.end() || it->second.empty()) continue;
        const size_t r = it->second.back();
        it->second.pop_back();
        if (ticks[k] == 't')
            state.indexList[r].ticked = true;
        else if (ticks[k] == 'f')
            state.indexList[r].ticked = false;
    }
}

// The names of key 1070: each followed by the field separator; anything that is not a plain file stem is
// left out.
std::vector<std::string> parseNameList(std::string_view value) {
    std::vector<std::string> names;
    std::unordered_set<std::string_view> seen;  // views into `value`
    while (!value.empty()) {
        size_t end = value.find(kFieldSeparator);
        std::string_view name = value.substr(0, end);
        // Of repeated names the first keeps its place and the later ones are dropped. The set
        // holds only views, while the result gets copies and may outlive `value`.
        if (isPlainFileStem(name) && seen.insert(name).second) names.emplace_back(name);
        // The last name may lack its separator: it has been taken above, and leaving here avoids
        // adding to npos below.
        if (end == std::string_view::npos) break;
        value.remove_prefix(end + kFieldSeparator.size());
    }
    return names;
}

// The value of key 1070: the names of databases the catalogue holds. While the last load left a damaged
// block out, whose name is unknown, every name is kept: it may be that block's.
std::string indexOnConnectValue(const TolvikState& state, const std::vector<std::string>& names) {
    // Serves keys 1070, 1100 and 1110 alike. With the names A and B and only A in the index list,
    // the value is A and its separator; if the catalogue order has an empty name, both are kept.
    // Without this exception, a save after a load with a damaged block would drop that database's
    // choice for good.
    bool blockLeftOut = false;
    for (const auto& [name, items] : state.catalogueOrder) blockLeftOut = blockLeftOut || name.empty();
    std::string value;
    for (const std::string& name : names) {
        if (!isPlainFileStem(name)) continue;
        bool held = blockLeftOut;
        for (size_t r = 0; r < state.indexList.size() && !held; ++r)
            held = state.indexList[r].entry.RealName == name;
        if (held) value.append(name).append(kFieldSeparator);
    }
    return value;
}

}  // namespace

bool indexesOnConnect(const Settings& settings, std::string_view realName) {
    return std::find(settings.indexOnConnect.begin(), settings.indexOnConnect.end(), realName) !=
           settings.indexOnConnect.end();
}

void setIndexOnConnect(Settings& settings, const std::string& realName, bool on) {
    auto& names = settings.indexOnConnect;
    auto it = std::find(names.begin(), names.end(), realName);
    // Switching on a name already present, or off one that is absent, changes nothing. This keeps
    // the list free of duplicates, so erasing a single entry below is enough.
    if (on && it == names.end()) names.push_back(realName);
    if (!on && it != names.end()) names.erase(it);
}

std::vector<std::string> readIndexOnConnect(const ProgramPaths& state) {
    std::string text;
    std::vector<std::string> names;
    if (!readSettingsFile(state, text)) return names;
    forEachValueLine(text, [&](int k, std::string_view v, int) {
        // Assigned, not appended, so a later line with the same key replaces an earlier one. The
        // names come from the file and not from the state's Settings, so a change not yet written
        // does not show here.
        if (k == 1070) names = parseNameList(v);
    });
    return names;
}

bool keepsFingerprints(const Settings& settings, std::string_view realName) {
    return std::find(settings.fingerprints.begin(), settings.fingerprints.end(), realName) !=
           settings.fingerprints.end();
}

// Follows the rules of setIndexOnConnect on a list of its own; the file learns of the change only
// at the next write.
void setKeepsFingerprints(Settings& settings, const std::string& realName, bool on) {
    auto& names = settings.fingerprints;
    auto it = std::find(names.begin(), names.end(), realName);
    if (on && it == names.end()) names.push_back(realName);
    if (!on && it != names.end()) names.erase(it);
}

std::vector<std::string> readFingerprintNames(const ProgramPaths& state) {
    std::string text;
    std::vector<std::string> names;
    if (!readSettingsFile(state, text)) return names;
    forEachValueLine(text, [&](int k, std::string_view v, int) {
        // parseNameList gives the same filtering of names and duplicates as the rule for key 1100,
        // so both ways of reading agree.
        if (k == 1100) names = parseNameList(v);
    });
    return names;
}

bool listsArchives(const Settings& settings, std::string_view realName) {
    return std::find(settings.archives.begin(), settings.archives.end(), realName) != settings.archives.end();
}

// As setIndexOnConnect, for the archive list: repeating a call has no further effect.
void setListsArchives(Settings& settings, const std::string& realName, bool on) {
    auto& names = settings.archives;
    auto it = std::find(names.begin(), names.end(), realName);
    if (on && it == names.end()) names.push_back(realName);
    if (!on && it != names.end()) names.erase(it);
}

std::vector<std::string> readArchiveNames(const ProgramPaths& state) {
    std::string text;
    std::vector<std::string> names;
    if (!readSettingsFile(state, text)) return names;
    forEachValueLine(text, [&](int k, std::string_view v, int) {
        // As in the other name readers, the last line with this key decides, even when its list is
        // empty.
        if (k == 1110) names = parseNameList(v);
    });
    return names;
}

int32_t readArchiveBudgetMegabytes(const ProgramPaths& state) {
    std::string text;
    // The default comes from a fresh Settings, so it follows the header and stays in force when
    // the file, the key or a usable number is missing.
    int32_t mb = Settings{}.archiveBudgetMegabytes;
    if (!readSettingsFile(state, text)) return mb;
    forEachValueLine(text, [&](int k, std::string_view v, int) {
        int32_t value = 0;
        auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
        // The number must fill the whole value: "512 MB" stops at the space and is passed over.
        // The bounds repeat those of the rule for key 1120 and have to change with them; a stored
        // 0 becomes 1.
        if (k == 1120 && ec == std::errc() && p == v.data() + v.size()) mb = std::clamp(value, 1, 1 << 24);
    });
    return mb;
}

// These four go by list position alone and do not look at state.catalogueOrder, so a string from
// tickString fits only the same rows in the same order. The strings of the settings file are built
// by ticksInCatalogueOrder instead.
std::string tickString(const std::vector<IndexRow>& rows) { return ticksOf(rows); }
std::string tickString(const std::vector<SearchRow>& rows) { return ticksOf(rows); }
void applyTickString(std::vector<IndexRow>& rows, std::string_view ticks) { applyTicks(rows, ticks); }
void applyTickString(std::vector<SearchRow>& rows, std::string_view ticks) { applyTicks(rows, ticks); }

std::string settingsText(TolvikState& state) {
    // Settings are only read through w; the state parameter is not const because the databases
    // folder may be replaced further down.
    const Settings& w = state;
    std::string s;
    // Heading lines start with ';' and are for people: forEachValueLine passes over them, so their
    // wording can change without effect on reading.
    auto line = [&s](std::string_view text) { s.append(text).append("\n"); };
    auto value = [&s](int k, std::string_view v) { s.append(settingsKey(k)).append(v).append("\n"); };
    auto number = [&value](int k, int32_t v) { value(k, std::to_string(v)); };

    line(";Tolvik INI");
    line(";Font Tolvik");
    value(0, state.vFontName);
    line(";Language File");
    value(10, state.vLangTolvik);
    line(";Size");
    value(20, state.vFontSize);
    line(";Windows State wsNormal - wsMaximized - wsMinimized");
    // In full screen no line with key 30 is written, so the next read leaves windowState as it
    // finds it, which is Normal in fresh Settings.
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
    // Six columns are stored, giving width keys 100 to 150 and place keys 200 to 250. The rule
    // table derives its ranges from the same constants.
    for (size_t i = 0; i < kStoredResultsColumns; ++i) number(resultsWidthKey(i), w.results.widths[i]);
    line(";Position Columns Results");
    for (size_t i = 0; i < kStoredResultsColumns; ++i)
        number(resultsWidthKey(i) + 100, w.results.positions[i]);
    line(";Size Columns Select DB");
    // The counts here and in the next three loops must match the ColumnLayout sizes in Settings
    // and the rule ranges: three columns end at key 320, ten at 590.
    for (int i = 0; i < 3; ++i) number(300 + 10 * i, w.selectDb.widths[i]);
    line(";Position Columns Select DB");
    for (int i = 0; i < 3; ++i) number(400 + 10 * i, w.selectDb.positions[i]);
    line(";Size Columns Index DB");
    for (int i = 0; i < 10; ++i) number(500 + 10 * i, w.indexDb.widths[i]);
    line(";Position Columns Index DB");
    for (int i = 0; i < 10; ++i) number(600 + 10 * i, w.indexDb.positions[i]);
    line(";Check DbSearch");
    // With a known catalogue order, only databases with items have a character here, while key 800
    // has one for each entry of that order, so the two strings can differ in length.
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
    value(1030, flag(w.CreateIconOK));
    // The file never names a databases folder that is gone.
    if (!isFolder(state.vPathDB)) state.vPathDB = state.defaultPathDB();
    line(";DB Path");
    value(1040, state.vPathDB);
    line(";Show Icons");
    value(1060, flag(w.xShowIcons));
    // Written only when some database has it, so a file of a user without such databases stays as it was.
    if (std::string names = indexOnConnectValue(state, w.indexOnConnect); !names.empty()) {
        line(";Index When Connected");
        value(1070, names);
    }
    line(";Search As You Type");
    value(1080, flag(w.searchAsYouType));
    // Compared with a fresh Settings, so going back to the default removes the line at the next
    // write. A user without the line therefore follows the default if it is changed in the header.
    if (w.historyMegabytes != Settings{}.historyMegabytes) {
        line(";History Size MB");
        value(1090, std::to_string(w.historyMegabytes));
    }
    if (std::string names = indexOnConnectValue(state, w.fingerprints); !names.empty()) {
        line(";Fingerprints");
        value(1100, names);
    }
    if (std::string names = indexOnConnectValue(state, w.archives); !names.empty()) {
        line(";List Archives");
        value(1110, names);
    }
    if (w.archiveBudgetMegabytes != Settings{}.archiveBudgetMegabytes) {
        line(";Archive Read Budget MB");
        value(1120, std::to_string(w.archiveBudgetMegabytes));
    }
    return s;
}

// Building the text can replace state.vPathDB, so that change stays in the state even when the
// write itself fails.
Status WriteIni(TolvikState& state) {
    return writeFileAtomic(state.vPathTolvik + kSettingsFileName, settingsText(state));
}

namespace {

// One value line being applied: where it goes and how a bad value is reported.
struct ReadContext {
    // readINI passes the same object for `state` and `st`; `st` is its settings part. A context
    // lives for one line only.
    TolvikState& state;
    Settings& st;
    SettingsReadReport& report;
    int key;
    int lineNo;
    // A view into the file text held by readINI, so a rule has to copy what it wants to keep.
    std::string_view value;

    void skip(const char* why) {
        report.skipped.push_back(std::string(kSettingsFileName) + " line " + std::to_string(lineNo) +
                                 ": key " + settingsKey(key).substr(0, 8) + " " + why + " \"" +
                                 std::string(value) + "\"; skipped");
    }
    // A whole number, brought into [lo, hi]: a value out of bounds is applied (and so saved back) clamped.
    void integer(int32_t& out, int32_t lo, int32_t hi) {
        // Parsed into a local first, so a bad value leaves `out` as it was. A height of 50 becomes
        // 100 without a report line, since clamping does not count as skipping.
        int32_t n = 0;
        if (parseInt32(value, n))
            out = std::clamp(n, lo, hi);
        else
            skip("needs a whole number, not");
    }
    // Only the exact letters count: "T" or "1" is reported and the field keeps its value.
    void boolean(bool& out) {
        if (value == "t")
            out = true;
        else if (value == "f")
            out = false;
        else
            skip("needs \"t\" or \"f\", not");
    }
};

// Bounds of the numeric keys. The window then fits its size and place to the screen it opens on.
constexpr int32_t kWindowSideMin = 100, kWindowSideMax = 32767;  // width, height
constexpr int32_t kWindowPlaceMax = 32767;                       // |top|, |left|
constexpr int32_t kColumnWidthMax = 5000;
constexpr int32_t kColumnPositionMax = 63;
constexpr int32_t kSplitterMax = 32767;
constexpr int32_t kFontSizeMin = 4, kFontSizeMax = 72;

void applyLanguage(ReadContext& c) {
    // A value that is not a plain stem or not UTF-8 is dropped without a report line, and the
    // language stays as it is.
    if (!isPlainFileStem(c.value) || !isValidUtf8(c.value)) return;
    std::string name(c.value);
    bool loaded = false;
    Status ls = ChangeLanguage(c.state, c.state, c.state.captions, c.state, name, &loaded);
    // A failed load adds its own message to the report and reading goes on with the next line.
    if (!ls) c.report.skipped.push_back(ls.message);
}

void applyFontSize(ReadContext& c) {
    int32_t n = 0;
    if (!parseInt32(c.value, n)) return c.skip("needs a whole number, not");
    const int32_t points = std::clamp(n, kFontSizeMin, kFontSizeMax);
    // The size is kept as text. A number within bounds keeps the text it was written with; one
    // outside is written anew, so "100" becomes "72".
    c.state.vFontSize = points == n ? std::string(c.value) : std::to_string(points);
}

// A font name that is not UTF-8 text would be written back byte for byte: the default stays instead.
void applyFontName(ReadContext& c) {
    if (!isValidUtf8(c.value)) return;
    c.state.vFontName = c.value;
}

void applyWindowState(ReadContext& c) {
    static constexpr std::pair<std::string_view, WindowState> names[] = {
        {"wsNormal", WindowState::Normal},
        {"wsMinimized", WindowState::Minimized},
        {"wsMaximized", WindowState::Maximized},
        {"wsFullScreen", WindowState::FullScreen}};
    // An unknown word matches no entry and leaves windowState alone, without a report line.
    for (const auto& [name, ws] : names)
        if (c.value == name) c.st.windowState = ws;
}

void applyWidth(ReadContext& c) {
    int32_t n = 0;
    if (!parseInt32(c.value, n)) return c.skip("needs a whole number, not");
    // Cleared only once the width has proved to be a number. A file with a place but no usable
    // width therefore leaves the window centred.
    c.st.centred = false;
    c.st.width = std::clamp(n, kWindowSideMin, kWindowSideMax);
}

void applyDatabaseFolder(ReadContext& c) {
    if (c.value.empty()) return c.skip("names no databases folder:");
    std::string path(c.value);
    // Ends the path with '/', whether or not the file had one. Whether the folder exists is not
    // tested here; settingsText does that at the next write.
    if (path.back() != '/') path += '/';
    c.state.vPathDB = path;
}

// Every key the file may hold; a rule covers the keys first, first + 10, ... last, and gets the position
// of the key among them. Keys not in the table are skipped.
struct KeyRule {
    // With {300, 320}, key 320 gets index 2. The rules use this index on their arrays without a
    // check, so `last` must not go past first + 10 * (array size - 1).
    int first, last;
    void (*apply)(ReadContext&, size_t index);
};

// The ranges must not share a key, because readINI stops at the first rule that fits. The lambdas
// cannot capture, since `apply` is a plain function pointer; what they need comes through the
// context.
constexpr KeyRule kKeyRules[] = {
    {0, 0, [](ReadContext& c, size_t) { applyFontName(c); }},
    {10, 10, [](ReadContext& c, size_t) { applyLanguage(c); }},
    {20, 20, [](ReadContext& c, size_t) { applyFontSize(c); }},
    {30, 30, [](ReadContext& c, size_t) { applyWindowState(c); }},
    {40, 40, [](ReadContext& c, size_t) { applyWidth(c); }},
    {50, 50, [](ReadContext& c, size_t) { c.integer(c.st.height, kWindowSideMin, kWindowSideMax); }},
    {60, 60, [](ReadContext& c, size_t) { c.integer(c.st.top, -kWindowPlaceMax, kWindowPlaceMax); }},
    {70, 70, [](ReadContext& c, size_t) { c.integer(c.st.left, -kWindowPlaceMax, kWindowPlaceMax); }},
    {resultsWidthKey(0), resultsWidthKey(kStoredResultsColumns - 1),
     [](ReadContext& c, size_t i) { c.integer(c.st.results.widths[i], 0, kColumnWidthMax); }},
    {resultsWidthKey(0) + 100, resultsWidthKey(kStoredResultsColumns - 1) + 100,
     [](ReadContext& c, size_t i) { c.integer(c.st.results.positions[i], 0, kColumnPositionMax); }},
    {300, 320, [](ReadContext& c, size_t i) { c.integer(c.st.selectDb.widths[i], 0, kColumnWidthMax); }},
    {400, 420,
     [](ReadContext& c, size_t i) { c.integer(c.st.selectDb.positions[i], 0, kColumnPositionMax); }},
    {500, 590, [](ReadContext& c, size_t i) { c.integer(c.st.indexDb.widths[i], 0, kColumnWidthMax); }},
    {600, 690, [](ReadContext& c, size_t i) { c.integer(c.st.indexDb.positions[i], 0, kColumnPositionMax); }},
    {700, 700,
     [](ReadContext& c, size_t) {
         // An empty string was written when no database had items yet: it holds no choice, so the
         // databases indexed since keep the default selection (all of them).
         c.report.searchTicksStored = !trimView(c.value).empty();
         // Search ticks are applied by list position, so the list must at this point hold the
         // databases with items in the order of the catalogue file, as the string was written.
         c.st.searchTicks = c.value;
         applyTicks(c.state.searchList, c.value);
     }},
    {800, 800,
     [](ReadContext& c, size_t) {
         // Unlike the search ticks, these find their rows by name when the catalogue order is
         // known, so the index list may already be sorted differently.
         c.st.indexTicks = c.value;
         applyIndexTicks(c.state, c.value);
     }},
    {1000, 1000, [](ReadContext& c, size_t) { c.boolean(c.st.treePreview); }},
    {1010, 1010, [](ReadContext& c, size_t) { c.integer(c.st.splitter, 0, kSplitterMax); }},
    {1020, 1020, [](ReadContext& c, size_t) { c.boolean(c.st.gridLines); }},
    {1030, 1030, [](ReadContext& c, size_t) { c.boolean(c.st.CreateIconOK); }},
    {1040, 1040, [](ReadContext& c, size_t) { applyDatabaseFolder(c); }},
    {1060, 1060, [](ReadContext& c, size_t) { c.boolean(c.st.xShowIcons); }},
    {1070, 1070, [](ReadContext& c, size_t) { c.st.indexOnConnect = parseNameList(c.value); }},
    {1080, 1080, [](ReadContext& c, size_t) { c.boolean(c.st.searchAsYouType); }},
    {1090, 1090, [](ReadContext& c, size_t) { c.integer(c.st.historyMegabytes, 0, 1 << 20); }},
    {1100, 1100, [](ReadContext& c, size_t) { c.st.fingerprints = parseNameList(c.value); }},
    {1110, 1110, [](ReadContext& c, size_t) { c.st.archives = parseNameList(c.value); }},
    {1120, 1120, [](ReadContext& c, size_t) { c.integer(c.st.archiveBudgetMegabytes, 1, 1 << 24); }},
};

}  // namespace

SettingsReadReport readINI(TolvikState& state) {
    SettingsReadReport report;
    std::string text;
    if (!readSettingsFile(state, text)) return report;
    report.found = true;

    forEachValueLine(text, [&](int k, std::string_view v, int lineNo) {
        for (const KeyRule& rule : kKeyRules) {
            // A key inside a range but off its steps of ten, such as 305, does not fit and goes on
            // to the next rule. A key that no rule takes is passed over without a report line.
            if (k < rule.first || k > rule.last || (k - rule.first) % 10 != 0) continue;
            ReadContext c{state, state, report, k, lineNo, v};
            rule.apply(c, static_cast<size_t>((k - rule.first) / 10));
            // Leaves only the lambda, so reading goes on with the next line. Lines are applied in
            // file order, which is why a later one wins.
            return;
        }
    });
    return report;
}

void readINICheckDB(TolvikState& state) {
    std::string text;
    if (!readSettingsFile(state, text)) return;
    // applyIndexTicks changes state.indexList itself, so the row parameter has no name here. The
    // search edit is nested inside so that one pass over the text serves both lists.
    state.editIndexRows([&](std::vector<IndexRow>&) {
        state.editSearchRows([&](std::vector<SearchRow>& searchRows) {
            forEachValueLine(text, [&](int k, std::string_view v, int) {
                // Only the rows' ticks change: searchTicks and indexTicks in the settings stay as
                // they were, unlike with the rules for keys 700 and 800 in readINI.
                if (k == 700)
                    applyTicks(searchRows, v);
                else if (k == 800)
                    applyIndexTicks(state, v);
            });
        });
    });
}

}  // namespace tolvik
