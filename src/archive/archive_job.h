// What export and import share: the receiver of their log lines and progress positions, the scratch
// folder, file moves and copies that never leave a half-written file, and the check of file stems.
#pragma once
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/file_names.h"
#include "core/result.h"
#include "texts/captions.h"

namespace tolvik {

// The receiver of a running export or import. Every member may be left empty. It is called on the
// run's thread: the dialogs' receiver (a run on a worker) posts each call to the window's thread,
// where it fills a log and a progress bar; the command line prints.
struct ArchiveSink {
    std::function<void()> clearLog;                   // the run starts a fresh log
    std::function<void(const std::string&)> logLine;  // one line of the log, as it comes
    std::function<void(int)> progress;                // import step position, 0 to 7
};

// Logs one line.
void archiveLog(const ArchiveSink& sink, const std::string& line);
void archiveProgress(const ArchiveSink& sink, int position);

// Text of a log caption in the current language.
std::string archiveCaption(const Captions& captions, std::string_view key);
// `text` with "%1" to "%9" replaced by `values` in order (a "%" followed by anything else stays).
std::string fillCaption(std::string text, std::initializer_list<std::string> values);

// Deletes every file under `folder` (read-only marks cleared first), then the folder itself.
void removeScratchFolder(const std::string& folder);
// removeScratchFolder, then creates the folder again (one level).
Status renewScratchFolder(const std::string& folder);

// Copies `from` to `to` through a temporary file beside `to` and a rename.
Status copyFileReplacing(const std::string& from, const std::string& to);
// Moves `from` to `to`, replacing `to`; across file systems by copy and delete.
Status moveFileReplacing(const std::string& from, const std::string& to);

}  // namespace tolvik
