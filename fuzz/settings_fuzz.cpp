// The settings reader: the input is tolvik.ini, read with three databases in the lists. What it applies
// to the window part must survive a write and a second read.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "store/settings.h"
#include "store/state.h"

using namespace tolvik;

namespace {

// Fills both lists with three databases, an index row and a search row sharing each real name
// ("realname0" to "realname2"). Both states get the same rows before their read, so a difference
// found later cannot come from the lists.
void addRows(TolvikState& state) {
    for (int i = 0; i < 3; ++i) {
        IndexRow r;
        r.entry.Name = "db" + std::to_string(i);
        r.entry.RealName = "realname" + std::to_string(i);
        r.entry.Items = std::to_string(i);
        state.indexList.push_back(r);
        SearchRow s;
        s.entry.NameRealHide = r.entry.RealName;
        state.searchList.push_back(s);
    }
}

// Compares window and display settings only. A setting missing from this list can change in the
// round trip without being noticed, so a new window setting needs its own term here.
bool sameWindow(const Settings& a, const Settings& b) {
    return a.windowState == b.windowState && a.width == b.width && a.height == b.height && a.top == b.top &&
           a.left == b.left && a.results.widths == b.results.widths &&
           a.results.positions == b.results.positions && a.selectDb.widths == b.selectDb.widths &&
           a.selectDb.positions == b.selectDb.positions && a.indexDb.widths == b.indexDb.widths &&
           a.indexDb.positions == b.indexDb.positions && a.treePreview == b.treePreview &&
           a.splitter == b.splitter && a.gridLines == b.gridLines && a.CreateIconOK == b.CreateIconOK &&
           a.xShowIcons == b.xShowIcons && a.vFontName == b.vFontName && a.vFontSize == b.vFontSize;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The folder is emptied for each input, so no settings file of an earlier input can be read.
    const std::string home = fuzz::freshFolder("settings");
    TolvikState state(home);
    addRows(state);
    fuzz::writeFile(home + kSettingsFileName, std::string_view(reinterpret_cast<const char*>(data), size));
    readINI(state);
    readINICheckDB(state);
    const Settings& first = state;
    if (first.vFontName.find_first_of("\r\n") != std::string::npos)
        return 0;  // a value cannot hold a line end
    // A refused write ends the input here, since there is no complete file to read back.
    if (!WriteIni(state)) return 0;

    // Opens the same folder, so this state reads what the first one has just written.
    TolvikState again(home);
    addRows(again);
    SettingsReadReport report = readINI(again);
    const Settings& second = again;
    if (!report.found) fuzz::fail("the written settings file is missing");
    // The fuzzed input may hold unreadable lines, but the file the program wrote itself may not.
    if (!report.skipped.empty()) fuzz::fail("the written settings file has lines that do not read");
    if (!sameWindow(first, second)) fuzz::fail("the window settings changed in the write and second read");
    return 0;
}
