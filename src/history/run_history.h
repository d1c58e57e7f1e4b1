// The history of runs: what an index run records when it replaces a database's files (the comparison of
// the old pair with the new one), and the readers that list the runs and the changes of a database.
#pragma once
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>

#include "core/result.h"
#include "history/catalogue_compare.h"
#include "history/history_file.h"

namespace tolvik {

// What an index run asks of the history when it writes a database's files.
struct HistoryOptions {
    bool record = false;                      // off: the files are replaced without a record
    int64_t maxBytes = kDefaultHistoryBytes;  // bound of the history file; <= 0 keeps none
};

// The history file of database `realName` in the databases folder `folder` (ending with "/").
std::string historyPath(const std::string& folder, const std::string& realName);

// A record made before the new files replace the old ones, appended once they are in place.
struct PendingRecord {
    RunSummary summary;
    std::string lines;  // the change lines
};

// Compares the database's current pair (if any) with `now` (the new files, not yet in place) and builds
// the record of the run: "first" with the counts when there is no old pair (or it cannot be read),
// else the changed entries. An entry removed from one folder and added in another with the same name,
// kind, size and time is one moved entry. `time` is the run's moment in local seconds.
Status prepareHistoryRecord(const std::string& folder, const std::string& realName, const CatalogueFiles& now,
                            int64_t time, const HistoryOptions& options, PendingRecord& out,
                            std::stop_token stop = {});

// Appends a prepared record to the database's history.
Status appendPendingRecord(const std::string& folder, const std::string& realName, PendingRecord& record,
                           const HistoryOptions& options);

// A reading of one database's history: where it is and which part of it.
struct HistoryRequest {
    std::string folder;    // databases folder, ends with "/"
    std::string realName;  // the database's file stem
    std::string title;     // for messages
    // Changes: of run `run` (0: the last run), or of every run from the moment `since` (local seconds) on,
    // or of every run from number `fromRun` on (when not 0).
    int64_t run = 0;
    std::optional<int64_t> since;
    int64_t fromRun = 0;
    // Which changes: bit (1 << n) for the n-th of added, removed, modified, moved; 0 means all.
    unsigned kinds = 0;
};

class HistorySink {
  public:
    virtual ~HistorySink() = default;
    virtual void run(const RunSummary& /*run*/) {}
    virtual void change(const RunSummary& /*run*/, const ChangeView& /*change*/) {}
};

// Bit of a change in HistoryRequest::kinds.
unsigned changeBit(Change change);

// Hands every run of the history to the sink, oldest first. `damaged`, when given, counts records lost.
Status listRuns(const HistoryRequest& request, HistorySink& sink, std::stop_token stop = {},
                int64_t* damaged = nullptr);

// Hands the changes the request names to the sink, run by run. Fails when the run does not exist (then
// `noSuchRun`, when given, is set, and the sink has been handed nothing).
Status listChanges(const HistoryRequest& request, HistorySink& sink, std::stop_token stop = {},
                   bool* noSuchRun = nullptr);

}  // namespace tolvik
