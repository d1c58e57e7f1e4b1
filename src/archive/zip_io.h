// ZIP archives as export and import use them: one archive written from files at its root, and an
// archive unpacked into a folder without any entry reaching outside it.
#pragma once
#include <cstdint>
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

// Bounds on what one unpacking may write. An entry that would take the total beyond `maxTotalBytes`
// is refused (it would not fit); an entry of at least `ratioCheckFrom` bytes unpacked whose size is
// more than `maxRatio` times its packed size is no real database file: the archive is damaged.
struct UnzipLimits {
    uint64_t maxTotalBytes = UINT64_MAX;
    uint64_t ratioCheckFrom = 1 << 20;
    uint64_t maxRatio = 250;
};

// Free bytes of the file system holding `folder` less a margin kept free for the program's own
// files (1 MiB and 1/64 of what is free), or 0 when it cannot be asked.
uint64_t unpackAllowance(const std::string& folder);

// Unpacks every entry into `folder` (ending with "/") under its stored name. An entry whose name is
// absolute, holds a ".." part, or is a symbolic link is skipped and reported; folders are created
// inside `folder` only. Fails for a file that is not a ZIP archive or one whose data is damaged; the
// entries unpacked before the fault stay in `folder`. Only a regular file is read as an archive. An
// entry beyond `limits` ends the unpacking with an error, and no entry is written beyond its stated size.
Status unzipInto(const std::string& archivePath, const std::string& folder, UnzipReport& report,
                 const UnzipLimits& limits = {});

// True for an entry name that stays inside the folder it is unpacked into.
bool isSafeEntryName(const std::string& name);

}  // namespace tolvik
