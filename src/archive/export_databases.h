// Export: chosen databases packed into one archive another installation can import — a catalogue of
// just those databases ("Active:False" for each) and a byte copy of each one's path and item files.
#pragma once
#include <string>
#include <vector>

#include "archive/archive_job.h"
#include "core/database_entry.h"
#include "core/result.h"
#include "store/state.h"

namespace tolvik {

// First line of the export log, shown before the user picks databases.
std::string exportGreeting(const Captions& captions);

// The catalogue that travels in the archive: the header, the count of `chosen`, and one 16-line
// block per entry in the given order.
std::string exportCatalogueText(const std::vector<DatabaseEntry>& chosen);

// Writes the archive `targetFile` for `chosen` (the ticked rows of the export list, in list order),
// logging through `sink`. The archive is assembled in a folder of its own under the scratch folder
// vPathTmp, and `targetFile` is replaced only once the whole archive is written. A database file that
// does not exist is left out (its block is written all the same: a database never indexed); one that
// exists but cannot be copied, or any write that fails, fails the export, and nothing is left behind.
// Nothing happens for an empty choice. On failure the log's last lines say why. Nothing in the
// state's lists changes.
Status exportDatabases(TolvikState& state, const std::vector<DatabaseEntry>& chosen,
                       const std::string& targetFile, const ArchiveSink& sink);

}  // namespace tolvik
