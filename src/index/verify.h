// Verifying a database's files against the fingerprints its index runs kept: every fingerprinted file is
// read again (on two threads) and judged; nothing of the database is changed.
#pragma once
#include <cstdint>
#include <stop_token>
#include <string>

#include "core/result.h"

namespace tolvik {

class IndexProgress;

struct VerifyRequest {
    std::string folder;    // databases folder, ends with "/"
    std::string realName;  // the database's file stem
    std::string title;     // for messages
    int threads = 2;
};

// Ok: same contents. Modified: its size or time differ from the catalogue's (or changed while read).
// Corrupted: same size and time, other contents. Missing: no file there. Unreadable: it cannot be read
// (or is no regular file any more).
enum class VerifyState { Ok, Modified, Corrupted, Missing, Unreadable };
const char* verifyStateWord(VerifyState state);

struct VerifyItem {
    VerifyState state = VerifyState::Ok;
    std::string path;
    int64_t size = 0, time = 0;        // as catalogued
    int64_t nowSize = 0, nowTime = 0;  // as found (Modified, Corrupted, Ok)
};

// Receives the files in the item file's order, on the caller's thread; `ok` ones only when asked for.
class VerifySink {
  public:
    virtual ~VerifySink() = default;
    virtual void item(const VerifyItem& item) = 0;
};

struct VerifyCounts {
    int64_t ok = 0, modified = 0, corrupted = 0, missing = 0, unreadable = 0;
    int64_t without = 0;  // file entries without a fingerprint (not read)
    int64_t damaged = 0;  // records of the side file lost to damage
    bool allOk() const { return modified == 0 && corrupted == 0 && missing == 0 && unreadable == 0; }
};

// Fails when the database has no whole side file for its item file, a catalogue file cannot be read, or
// the stop was requested. `reportOk`: the sink also gets the files found ok.
Status verifyDatabase(const VerifyRequest& request, VerifySink& sink, VerifyCounts& counts,
                      std::stop_token stop = {}, bool reportOk = false, IndexProgress* progress = nullptr);

}  // namespace tolvik
