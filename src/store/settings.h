// The settings file "tolvik.ini" in the program folder: what the user arranged in the window and chose
// in the settings dialog. Written whole and atomically; read line by line, a bad line never stops it.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "core/database_entry.h"
#include "core/display_options.h"
#include "core/program_paths.h"
#include "core/result.h"
#include "store/results_columns.h"

namespace tolvik {

class TolvikState;

inline constexpr const char* kSettingsFileName = "tolvik.ini";

enum class WindowState { Normal, Minimized, Maximized, FullScreen };

// Column widths and display positions of one list, in the order of the settings keys.
template <size_t N>
struct ColumnLayout {
    std::array<int32_t, N> widths;
    std::array<int32_t, N> positions;
};

// The results list's stored columns as the column table starts them: its widths, at its places.
inline constexpr ColumnLayout<kStoredResultsColumns> kDefaultResultsLayout = [] {
    ColumnLayout<kStoredResultsColumns> l{};
    for (size_t k = 0; k < kStoredResultsColumns; ++k) {
        l.widths[k] = kFileColumns[kStoredResultsColumnOf[k]].defaultWidth;
        l.positions[k] = kStoredResultsColumnOf[k];
    }
    return l;
}();

// The values the settings file holds: the display options (font, size, language, the two icon choices)
// and the window part. The state holds the one Settings of a program. The window fills the window part
// from its controls before a write and applies it after a read; the reader changes only the fields whose
// keys it met. The databases folder is the state's vPathDB.
struct Settings : DisplayOptions {
    WindowState windowState = WindowState::Normal;
    bool centred = true;  // cleared by a stored width: the window then takes the stored place
    int32_t width = 938, height = 400, top = 0, left = 0;

    // Results list: the stored columns of the column table; search-selection list columns 1-3; index list
    // columns 2-10 and 20.
    ColumnLayout<kStoredResultsColumns> results = kDefaultResultsLayout;
    ColumnLayout<3> selectDb{{70, 120, 95}, {1, 2, 3}};
    ColumnLayout<10> indexDb{{80, 150, 150, 150, 100, 100, 150, 150, 100, 200},
                             {2, 3, 4, 5, 6, 7, 8, 9, 10, 20}};

    // Tick strings as read ("t"/"f" per row); a write takes them from the lists.
    std::string searchTicks, indexTicks;

    bool treePreview = false;
    int32_t splitter = 336;
    bool gridLines = true;

    // RealNames of the databases indexed when their disk is connected (key 1070, each name followed by the
    // field separator). Names the catalogue no longer holds are left out at the next write.
    std::vector<std::string> indexOnConnect;

    bool searchAsYouType = true;  // key 1080; a file without it means on

    // Bound of each database's history of index runs, in MB (key 1090, written only when not the default;
    // 0 keeps no history).
    int32_t historyMegabytes = 64;

    // RealNames of the databases whose index runs keep fingerprints of their files' contents (key 1100,
    // written as key 1070 is).
    std::vector<std::string> fingerprints;

    // RealNames of the databases whose index runs list the members of their archives (key 1110, written as
    // key 1070 is), and how many MB one compressed archive stream may be decompressed by to list it (key
    // 1120, written only when not the default).
    std::vector<std::string> archives;
    int32_t archiveBudgetMegabytes = 512;
};

struct SettingsReadReport {
    bool found = false;                // the file existed
    bool searchTicksStored = false;    // it holds a tick string for the search-selection list
    std::vector<std::string> skipped;  // one readable line per value line that could not be applied
};

// "t" per ticked row, "f" per other row, in list order.
std::string tickString(const std::vector<IndexRow>& rows);
std::string tickString(const std::vector<SearchRow>& rows);

// The file text for the state's settings and tick strings; the tick strings follow the order of the catalogue
// file (state.catalogueOrder), so that the next start gives every database its own tick even when a list was
// sorted since the last save. A vPathDB folder that does not exist is first replaced by the default databases
// folder.
std::string settingsText(TolvikState& state);

// Writes vPathTolvik + "tolvik.ini" through a temporary file and a rename.
Status WriteIni(TolvikState& state);

// Reads the file and applies every key to the state: font, size, databases folder, the language (only
// when the file vPathLng + value exists), the window part, and the tick strings to the lists present. Trimmed
// lines; key = characters 1-8, value = character 10 on, trimmed; a later line wins; unknown keys are skipped;
// a numeric value that is not a 32-bit integer skips its line.
SettingsReadReport readINI(TolvikState& state);

// Whether the database `realName` is indexed when its disk is connected, and switching that on or off.
bool indexesOnConnect(const Settings& settings, std::string_view realName);
void setIndexOnConnect(Settings& settings, const std::string& realName, bool on);

// The names of key 1070 as the settings file holds them now (empty when it has none or cannot be read).
std::vector<std::string> readIndexOnConnect(const ProgramPaths& state);

// Whether the database `realName` keeps fingerprints of its files' contents, and switching that on or off.
bool keepsFingerprints(const Settings& settings, std::string_view realName);
void setKeepsFingerprints(Settings& settings, const std::string& realName, bool on);

// The names of key 1100 as the settings file holds them now (empty when it has none or cannot be read).
std::vector<std::string> readFingerprintNames(const ProgramPaths& state);

// Whether the database `realName` lists the members of its archives, and switching that on or off.
bool listsArchives(const Settings& settings, std::string_view realName);
void setListsArchives(Settings& settings, const std::string& realName, bool on);

// The names of key 1110 and the budget of key 1120 as the settings file holds them now (none, and the
// default, when it has none or cannot be read).
std::vector<std::string> readArchiveNames(const ProgramPaths& state);
int32_t readArchiveBudgetMegabytes(const ProgramPaths& state);

// Applies only the two tick strings (search-selection list, index list) by position.
void readINICheckDB(TolvikState& state);

// 't' ticks row k, 'f' unticks it, other characters leave it; rows past the string keep their tick.
void applyTickString(std::vector<IndexRow>& rows, std::string_view ticks);
void applyTickString(std::vector<SearchRow>& rows, std::string_view ticks);

}  // namespace tolvik

// The state holds the Settings; a reader of this header gets the whole state as well.
#include "store/state.h"  // IWYU pragma: export
