// The line of a database over its recorded index runs: how many entries it held and how many bytes its
// files and links took after each run, read from its history file.
#pragma once
#include <cstdint>
#include <stop_token>
#include <vector>

#include "core/result.h"
#include "history/run_history.h"

namespace tolvik {

struct HistoryPoint {
    int64_t number = 0;   // the run's number
    int64_t time = 0;     // local seconds
    int64_t entries = 0;  // entries after the run
    int64_t bytes = 0;    // bytes of files and links after the run
    bool bytesKnown = true;
};

// One point per good record of the history of request.folder + request.realName, oldest first (an empty
// history gives none). A history stores the bytes a run gained and lost; the totals count up from a
// "first" record (a first index, which holds them all). With no "first" record kept (the older records
// were dropped to keep within the bound) they count down from the catalogue as it is now, read from its
// item and path files. Runs before a "first" record that started the history afresh have no known bytes.
Status readHistoryLine(const HistoryRequest& request, std::vector<HistoryPoint>& out,
                       std::stop_token stop = {});

}  // namespace tolvik
