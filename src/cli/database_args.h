// What the database commands of tolvik-cli share: naming a database by title or file stem, reading
// schedule options, and saving the catalogue (with the settings file's tick strings kept in step).
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/common.h"
#include "cli/options.h"
#include "store/catalogue_update.h"

namespace tolvik::cli {

// Row of the database named `name`: its RealName, else its title (exact). Prints why and returns -1
// when there is none or the title is not unique.
int findDatabase(const TolvikState& state, const std::string& name);

// "minute", "hour", "day", "month" (or their plurals) as the unit position 0..3; -1 for anything else.
int unitPosition(const std::string& text);

// "YYYY-MM-DD HH:MM:SS" (seconds or the whole time may be left out) as local seconds.
std::optional<int64_t> parseStart(const std::string& text);

// A value that would break a line-based file (CR or LF).
bool hasLineBreak(const std::string& value);

// Saves the catalogue as a read-modify-write under the catalogue lock: the file is read again (rows
// keep this process's ticks), `change` is applied to the rows it concerns (found by RealName), and the
// result written; when tolvik.ini exists, it is rewritten under the same lock so its tick strings keep
// matching the rows. Prints and returns false on failure.
bool saveCatalogue(Program& program,
                   const std::function<Status(TolvikState&, CatalogueChange&)>& change = {});

}  // namespace tolvik::cli
