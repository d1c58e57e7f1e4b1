// Fingerprints of file contents (XXH3-128) kept beside a database: one record per item line, in blocks with
// a checksum each, tied to the item file they describe; reading files for them opens regular files only.
#pragma once
#include <atomic>
#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

#include "core/result.h"
#include "history/catalogue_compare.h"

namespace tolvik {

class IndexProgress;

struct Fingerprint {
    uint64_t low = 0, high = 0;
    bool operator==(const Fingerprint&) const = default;
};

// The fingerprints of one item file: slot k belongs to item line k (after the header); a slot without a
// fingerprint (a folder, a link, a file that could not be read, a damaged record) has present[k] == 0.
struct FingerprintSet {
    std::vector<Fingerprint> values;
    std::vector<uint8_t> present;
    int64_t damaged = 0;  // records lost to a damaged block when read
    void resize(size_t n) {
        values.assign(n, {});
        present.assign(n, 0);
    }
    bool has(int64_t line) const {
        return line >= 0 && static_cast<size_t>(line) < present.size() && present[static_cast<size_t>(line)];
    }
};

// Records per block of the side file: a block holds a presence bitmap, the 16-byte values and a checksum.
inline constexpr size_t kFingerprintBlockRecords = 4096;

// The side file of database `realName` in the databases folder `folder` (ending with "/").
std::string fingerprintPath(const std::string& folder, const std::string& realName);

// The tie between a side file and its item file: the item file's size and XXH3-64 of its bytes.
struct ItemFileTie {
    uint64_t size = 0, hash = 0;
    bool operator==(const ItemFileTie&) const = default;
};
Status tieOfItemFile(const std::string& itemPath, ItemFileTie& out);

// Writes the set as the side file `path` through a temporary file, fsync and rename.
Status writeFingerprintFile(const std::string& path, const FingerprintSet& set, const ItemFileTie& tie);

// Reads the side file of the item file `itemPath`. A file that is missing, of another item file or with a
// damaged header fails (`out` is then empty); a damaged block leaves its records without a fingerprint,
// counted in out.damaged.
Status readFingerprintFile(const std::string& path, const std::string& itemPath, FingerprintSet& out);

// Reads the side file `path` block by block, without its item file (which it does not check): `tie` gets
// the item file it was written for, `records` its count of records, and fn(line, fingerprint) is called for
// each record with a fingerprint in an undamaged block, in line order; `damaged` counts the records of
// damaged blocks. Fails when the file is missing or its header damaged (fn is then never called).
class FingerprintRecordFn {
  public:
    virtual ~FingerprintRecordFn() = default;
    virtual void record(int64_t line, const Fingerprint& fp) = 0;
};
Status readFingerprintRecords(const std::string& path, ItemFileTie& tie, int64_t& records,
                              FingerprintRecordFn& fn, int64_t& damaged);

// The lines `lines` (ascending, among the lines after the header, from 0) of the item file `itemPath`,
// read in one pass that also checks the file is the one `tie` names; out[i] is line lines[i] (empty for
// a line the file does not have). Fails when the file cannot be read or is another.
Status readTiedItemLines(const std::string& itemPath, const ItemFileTie& tie,
                         const std::vector<int64_t>& lines, std::vector<std::string>& out);

// How reading one file for its fingerprint ended.
enum class ReadOutcome { Read, Missing, Unreadable, NotRegular, Changed, Stopped };

// Reads the file at `path` (never following a final link, never a FIFO, socket or device) in large blocks
// with the page cache advised away behind the read, and hashes its bytes. Changed: its size or time
// differed after the read from before it. `size`/`mtime` (when given) get what fstat said before the read.
ReadOutcome fingerprintOneFile(const std::string& path, Fingerprint& out, std::string& buffer,
                               std::atomic<int64_t>* bytesRead = nullptr, const std::stop_token& stop = {},
                               int64_t* size = nullptr, int64_t* mtime = nullptr);

// Files opened for a fingerprint since the program started (the tests count reads with it).
int64_t fingerprintFilesOpened();

// What fingerprinting one database did.
struct FingerprintCounts {
    int64_t files = 0;   // regular-file entries
    int64_t reused = 0;  // kept from the previous run (same path, size and time)
    int64_t read = 0;    // read and fingerprinted
    int64_t failed = 0;  // could not be read or changed while read: no fingerprint
    int64_t bytesToRead = 0;
};

// Fingerprints the file entries of the new catalogue `now` (not yet in place, `entries` item lines). When
// the database's current pair and side file (`old`, `oldSide`) agree, entries matched by path with the same
// size and time keep their old fingerprint and only the rest are read, on `threads` threads. Progress (bytes
// read of bytes to read) goes to `progress` when given. Fails when stopped or the new catalogue cannot be
// read.
Status computeFingerprints(const CatalogueFiles& now, int64_t entries, const CatalogueFiles& old,
                           const std::string& oldSide, FingerprintSet& out, FingerprintCounts& counts,
                           IndexProgress* progress = nullptr, std::stop_token stop = {}, int threads = 2);

}  // namespace tolvik
