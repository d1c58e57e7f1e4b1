// What the database commands of tolvik-cli share: naming a database by title or file stem, the options
// of the New and Edit forms, and saving the catalogue (with the settings file's tick strings in step).
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/common.h"
#include "store/catalogue_update.h"
#include "store/database_edit.h"

namespace CLI {
class App;
}

namespace tolvik::cli {

// Row of the database named `name` (file stem, else exact title). Prints why and returns -1 when there
// is none or the title is not unique.
int findDatabase(const CatalogueLists& state, const std::string& name);

// "minute", "hour", "day", "month" (or their plurals) as the unit position 0..3; -1 for anything else.
int unitPosition(const std::string& text);

// "YYYY-MM-DD HH:MM:SS" (seconds or the whole time may be left out) as local seconds.
std::optional<int64_t> parseStart(const std::string& text);

// A value that would break a line-based file (CR or LF).
bool hasLineBreak(const std::string& value);

// A folder as the user typed it, made absolute from the current folder when it is relative
// ("." and ".." steps of a relative folder resolved); an absolute folder is kept byte for byte.
std::string absoluteFolder(const std::string& folder);

// The options of the New and Edit forms: title, folder lists and schedule.
struct FormOptions {
    std::string title;
    std::vector<std::string> include, exclude;
    std::string every, unit, start;
    CLI::App* app = nullptr;

    void define(CLI::App& app);
    bool given(const char* option) const;  // e.g. given("--title")
    // Applies the options given to `form`. Returns kExitOk, or the exit status of a bad value (printed).
    int apply(DatabaseForm& form, bool& scheduleGiven) const;
    // Warnings for what the user may not have meant: include folders that are missing now, a title
    // that another database (other than row `self`) already has.
    void warn(const CatalogueLists& state, const DatabaseForm& form, int self) const;
};

// Saves the catalogue as a read-modify-write under the catalogue lock: the file is read again (rows
// keep this process's ticks), `change` is applied to the rows it concerns (found by RealName), and the
// result written; when tolvik.ini exists, it is rewritten under the same lock so its tick strings keep
// matching the rows; the names indexed when their disk is connected are taken from tolvik.ini as it is then
// (another command's choice made meanwhile stays), with the program's settingsChange applied. Prints and
// returns false on failure.
bool saveCatalogue(Program& program,
                   const std::function<Status(TolvikState&, CatalogueChange&)>& change = {});

}  // namespace tolvik::cli
