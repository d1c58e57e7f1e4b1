// ZIP archives as export and import use them: one archive written from files at its root, and an
// archive unpacked into a folder without any entry reaching outside it.
#pragma once
#include <string>
#include <vector>

#include "core/result.h"

namespace tolvik {

struct ZipInput {
    std::string entryName;  // name inside the archive
    std::string filePath;   // file whose bytes it holds
};

// Writes a new archive at `archivePath` (replacing any file there) holding the given files.
Status writeZipArchive(const std::string& archivePath, const std::vector<ZipInput>& files);

struct UnzipReport {
    std::vector<std::string> skipped;  // one readable line per entry left out, and why
};

// Unpacks every entry into `folder` (ending with "/") under its stored name. An entry whose name is
// absolute, holds a ".." part, or is a symbolic link is skipped and reported; folders are created
// inside `folder` only. Fails for a file that is not a ZIP archive or one whose data is damaged; the
// entries unpacked before the fault stay in `folder`.
Status unzipInto(const std::string& archivePath, const std::string& folder, UnzipReport& report);

// True for an entry name that stays inside the folder it is unpacked into.
bool isSafeEntryName(const std::string& name);

}  // namespace tolvik
