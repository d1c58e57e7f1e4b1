// Import: databases brought in from an export archive of either generation — the current one and the
// older "v5" one (UTF-16 files with other line layouts), which is converted on the way in. Each
// database of the archive becomes a new row at the end of the index list; its files land in the
// databases folder; the catalogue is written once at the end.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_job.h"
#include "core/database_entry.h"
#include "core/result.h"
#include "store/catalogue_update.h"
#include "store/state.h"

namespace tolvik {

// First line of the import log, shown before the user picks an archive.
std::string importGreeting(const Captions& captions);

enum class CatalogueGeneration { Current, V5 };

// Fills a new row from one 16-line catalogue block (values already cut from character 17 and
// trimmed; `values` has at least 15 entries). Status, status code and due mark stay empty.
DatabaseEntry entryFromArchiveBlock(const TolvikState& state, const std::vector<std::string>& values,
                                    CatalogueGeneration generation, int64_t number);

// A v5 path-file line as the current format has it: "k[///]" and the text from its 9th character.
std::string convertV5PathLine(int64_t k, std::string_view line, std::string_view separator);
// A v5 item-file line (not the header) as the current format has it: the number held in its first 7
// characters, the separator, and the text from its 9th character with every "/" made a separator.
// False when the line is too short for its number or the number does not read.
bool convertV5ItemLine(std::string_view line, std::string_view separator, std::string& out);

// Runs a whole import of `archiveFile`, reporting log lines and progress positions (1 to 7, then 0)
// through `sink`. Does nothing while another export or import runs.
// Never throws: a file that is not a ZIP archive, a damaged archive or catalogue, a refused block or
// a database file that does not convert each gives a log line; the rows read before the fault are
// kept, the catalogue is written, and the first fault is returned. The archive is unpacked into a
// folder of its own under vPathTmp, removed at the end; the catalogue lock is held throughout, and the
// catalogue is read again first, so databases saved meanwhile by other processes are kept. An entry
// that would not fit in the free space of the databases folder's file system, or packs more tightly
// than any database file, ends the import. A database whose files could not all be placed is left
// out. Files an import that died had placed, and that no row owns, are removed by the next import.
// `ticks`: whose ticks the catalogue read again keeps (the command line takes those of the files).
Status importArchive(TolvikState& state, const std::string& archiveFile, const ArchiveSink& sink,
                     TicksFrom ticks = TicksFrom::Process);

}  // namespace tolvik
