// The start every tolvik-cli command shares with the window program: program folder, built-in English
// captions, settings file, catalogue, stored ticks; and the small output helpers the commands share.
// Problems found on the way are printed on stderr.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "cli/command.h"
#include "core/json_text.h"
#include "store/catalogue.h"
#include "store/settings.h"
#include "store/state.h"

namespace tolvik::cli {

struct Program {
    std::unique_ptr<TolvikState> state;  // its settings as the settings file holds them
    CatalogueLoadReport report;          // what the catalogue load found wrong (already printed)
    bool searchTicksStored = false;      // the settings file holds ticks for the search selection
    // A change of the settings a command makes (edit --index-on-connect); saveCatalogue applies it to the
    // settings file as it is at the save, and writes that file even when it did not exist.
    std::function<void(Settings&)> settingsChange;
};

// The program folder: --home, or the folder the window program uses (beside the executable when
// writable, else the user's data folder), "/" ended.
std::string programFolder(const Args& args);

// Program folder as above. A databases folder named by the settings that no longer exists falls back
// to the default one with a notice, as the window program does at start. `setUpFolders` runs the window
// program's folder set-up (creates databases/, clears tmp/); commands that only read leave the folders.
Program loadProgram(const Args& args, bool setUpFolders = false);

// Commands that work on an existing program folder: false, after saying so on stderr, when --home names
// a folder that does not exist (the caller exits with kExitUsage).
bool requireProgramFolder(const Args& args);

// Commands that create the first database of a program folder (new, import) make the program folder when
// it does not exist yet. False, with a message on stderr, when it cannot be made.
bool makeProgramFolder(const Args& args);

// A value as one cell of a tab-separated line: TAB, CR and LF become blanks; on a terminal, other
// control characters come out escaped.
std::string plainCell(const std::string& value);

// Runs `write` on `fd`; when `fd` is a terminal, `write` fills a scratch file instead, which is then
// copied to `fd` with every control character but TAB and LF shown escaped ("\033", "\r" …), so names
// cannot move the cursor or recolour the screen. Pipes and files get the bytes unchanged. False when a
// write failed.
bool writeShown(int fd, const std::function<bool(int)>& write);

// Says on stderr that the output could not all be written, with the system's reason for `error` (errno; 0:
// none known).
void sayOutputNotWritten(int error);

// Flushes stdout; false, after saying why on stderr, when what was printed there could not all be
// written (a full disk, a closed pipe), so the command does not report success.
bool outputWritten();

// `text` as a JSON number when it is a whole number, else as a JSON string.
void appendJsonNumber(std::string& out, const std::string& text);

// A size option (search --min, duplicates --min-size): a whole number with an optional unit B, KB, MB,
// GB or TB (powers of 1024), any case, blanks allowed between them. False for anything else or a size
// beyond 64 bits.
bool parseSizeOption(const std::string& text, int64_t& bytes);

}  // namespace tolvik::cli
