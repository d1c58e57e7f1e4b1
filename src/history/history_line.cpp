/*
 * Turns the gained and lost bytes of the stored runs into totals per run: forward from a first
 * record or, when none is left, backward from the byte sum of the present catalogue.
 */
#include "history/history_line.h"

namespace tolvik {

Status readHistoryLine(const HistoryRequest& request, std::vector<HistoryPoint>& out, std::stop_token stop) {
    out.clear();
    HistoryFile file;
    if (Status st = file.read(historyPath(request.folder, request.realName)); !st) return st;
    const std::vector<HistoryRecord>& records = file.records();
    if (records.empty()) return Status::success();
    out.reserve(records.size());
    bool known = false;
    for (size_t i = 0; i < records.size(); ++i) {
        const RunSummary& s = records[i].summary;
        HistoryPoint p{s.number, s.time, s.entries, 0, false};
        if (s.first) {
            p.bytes = s.bytesGained;
            known = true;
        } else if (known) {
            // `known` was set by an earlier pass, so `out` already holds the point before this
            // one.
            p.bytes = out.back().bytes + s.bytesGained - s.bytesLost;
        }
        p.bytesKnown = known;
        out.push_back(p);
    }
    if (known) return Status::success();
    if (stop.stop_requested()) return Status::error("Stopped");
    const std::string stem = request.folder + request.realName;
    int64_t now = 0;
    Status st = forEachCatalogueEntry(CatalogueFiles{stem + ".dbt", stem + ".prt"}, [&](const EntryView& e) {
        if (e.kind != 'f') now += e.size;
    });
    if (!st) return Status::success();  // no catalogue to count from: the entries alone
    out.back().bytes = now;
    out.back().bytesKnown = true;
    // Undoing run i gives the total after run i-1: 500 bytes now, with 80 gained and 30 lost in
    // the last run, put the point before it at 450.
    for (size_t i = out.size() - 1; i > 0; --i) {
        const RunSummary& s = records[i].summary;
        out[i - 1].bytes = out[i].bytes - s.bytesGained + s.bytesLost;
        out[i - 1].bytesKnown = true;
    }
    return Status::success();
}

}  // namespace tolvik
