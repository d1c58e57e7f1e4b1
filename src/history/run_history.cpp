/*
 * Builds the record of an index run by comparing the old catalogue pair with the new one, and
 * hands stored records to a sink. A collector takes the comparison's callbacks: modified entries
 * are written at once, while added and removed ones wait for finished(), so that moves can be
 * paired first. The callbacks all work on one RunSummary and one string of change lines, which
 * belong to the caller's PendingRecord. Preparing reads the old pair under its final names, so it
 * has to run before the new files take those names; appending is a separate call.
 */
#include "history/run_history.h"

#include <sys/stat.h>

#include <new>
#include <unordered_map>
#include <vector>

namespace tolvik {

namespace {

bool isFolderKind(char kind) { return kind == 'f'; }

// Collects the changed entries of a comparison and writes them as change lines. Only changed entries are
// kept (an added entry's name is copied: its view ends with the call).
class ChangeCollector : public CatalogueVisitor {
  public:
    ChangeCollector(RunSummary& summary, std::string& lines, size_t maxLines)
        : s_(summary), lines_(lines), maxLines_(maxLines) {}

    void matched(const EntryView& old, const EntryView& now) override {
        ++s_.entries;
        // A folder does not count as modified even when its size or time differs. For the rest,
        // equal size and time mean unchanged; contents are not compared.
        if (isFolderKind(now.kind) || (old.size == now.size && old.time == now.time)) return;
        ++s_.modified;
        // The sign picks the counter and the amount is added without it, so a file going from 100
        // to 70 bytes adds 30 to bytesLost.
        const int64_t delta = now.size - old.size;
        (delta > 0 ? s_.bytesGained : s_.bytesLost) += delta > 0 ? delta : -delta;
        path_.assign(now.folder).append(now.name);
        ChangeView c{Change::Modified, now.kind, now.size, now.time, old.size, old.time, path_, {}};
        put(c);
    }
    void added(const EntryView& now) override {
        ++s_.entries;
        // The name is kept as offset and length because addedNames_ may move in memory as it
        // grows. The folder stays a view, so its text has to live until finished().
        Side side{now.kind, now.size, now.time, now.folder, addedNames_.size(), now.name.size(), false};
        addedNames_.append(now.name);
        added_.push_back(side);
    }
    // removed_ and removedNames_ grow together and share their index. Name and folder are views
    // here, so the old catalogue's text has to stay in place until finished().
    void removed(const EntryView& old) override {
        removed_.push_back({old.kind, old.size, old.time, old.folder, 0, 0, false});
        removedNames_.push_back(old.name);
    }
    void finished() override {
        // Pairing has to come first: it marks the sides that the two loops below pass over.
        // Otherwise a moved file would also count as added and as removed, with its bytes both
        // gained and lost.
        pairMoved();
        for (const Side& a : added_) {
            if (a.paired) continue;
            ++s_.added;
            if (!isFolderKind(a.kind)) s_.bytesGained += a.size;
            path_.assign(a.folder).append(addedNames_, a.nameAt, a.nameLength);
            put({Change::Added, a.kind, a.size, a.time, 0, 0, path_, {}});
        }
        for (size_t i = 0; i < removed_.size(); ++i) {
            const Side& r = removed_[i];
            if (r.paired) continue;
            ++s_.removed;
            if (!isFolderKind(r.kind)) s_.bytesLost += r.size;
            path_.assign(r.folder).append(removedNames_[i]);
            put({Change::Removed, r.kind, r.size, r.time, 0, 0, path_, {}});
        }
    }

  private:
    struct Side {
        char kind;
        int64_t size, time;
        std::string_view folder;
        size_t nameAt, nameLength;  // added: the name in addedNames_
        bool paired;
    };

    // The view holds only while addedNames_ no longer grows, which is so once finished() runs.
    std::string_view addedName(const Side& a) const { return {addedNames_.data() + a.nameAt, a.nameLength}; }

    // Removed and added entries with the same name, kind, size and time in different folders are moves.
    void pairMoved() {
        if (added_.empty() || removed_.empty()) return;
        std::unordered_multimap<std::string_view, size_t> byName;
        byName.reserve(removed_.size());
        for (size_t i = 0; i < removed_.size(); ++i) byName.emplace(removedNames_[i], i);
        std::string oldPath;
        for (Side& a : added_) {
            const std::string_view name = addedName(a);
            auto [it, end] = byName.equal_range(name);
            for (; it != end; ++it) {
                Side& r = removed_[it->second];
                // A removed entry serves one move at most. If two equal copies of a name were
                // removed and one was added elsewhere, the first unpaired match becomes the move
                // and the other copy stays removed.
                if (r.paired || r.kind != a.kind || r.size != a.size || r.time != a.time ||
                    r.folder == a.folder)
                    continue;
                r.paired = a.paired = true;
                // added() has already counted the entry, and a move changes no byte total, so only
                // this counter rises.
                ++s_.moved;
                oldPath.assign(r.folder).append(name);
                path_.assign(a.folder).append(name);
                put({Change::Moved, a.kind, a.size, a.time, 0, 0, path_, oldPath});
                break;
            }
        }
    }

    void put(const ChangeView& c) {
        if (!s_.listed) return;
        appendChangeLine(lines_, c);
        if (lines_.size() > maxLines_) {  // too many to keep: the counts only
            s_.listed = false;
            // The swap gives the buffer back, where clear() would normally keep its capacity.
            // Counting goes on without lines, and a bound of 0 leads here at the first line.
            std::string().swap(lines_);
        }
    }

    RunSummary& s_;
    std::string& lines_;
    size_t maxLines_;
    std::string path_;
    std::string addedNames_;
    std::vector<Side> added_, removed_;
    std::vector<std::string_view> removedNames_;
};

bool fileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Keeps only the time of the summary passed in and counts the new catalogue from zero. Folders
// count as entries but add no bytes. On a failed read the counts are partial, so the status
// decides whether they may be used.
Status firstRecord(const CatalogueFiles& now, RunSummary& s) {
    s = RunSummary{0, s.time};
    s.first = true;
    Status st = forEachCatalogueEntry(now, [&](const EntryView& e) {
        ++s.entries;
        if (!isFolderKind(e.kind)) s.bytesGained += e.size;
    });
    s.added = s.entries;
    return st;
}

}  // namespace

std::string historyPath(const std::string& folder, const std::string& realName) {
    return folder + realName + std::string(kHistoryFileExtension);
}

namespace {

Status prepareRecord(const std::string& folder, const std::string& realName, const CatalogueFiles& now,
                     int64_t time, const HistoryOptions& options, PendingRecord& out, std::stop_token stop) {
    out = {};
    out.summary.time = time;
    const CatalogueFiles old{folder + realName + ".dbt", folder + realName + ".prt"};
    // One file without the other cannot be compared, so both must be present as regular files; if
    // not, the run is recorded as a first one.
    if (!fileExists(old.items) || !fileExists(old.paths)) return firstRecord(now, out.summary);
    // A negative bound would become a huge size_t in the cast, so it is turned into 0.
    const size_t maxLines = options.maxBytes > 0 ? static_cast<size_t>(options.maxBytes) : 0;
    ChangeCollector collector(out.summary, out.lines, maxLines);
    Status st = compareCatalogues(old, now, collector, nullptr, stop);
    if (!st) {
        // The collector may have written counts and lines before the failure, and these must not
        // mix with a fresh count. A stop is passed on as an error, since it says nothing about
        // whether the old pair can be read.
        out = {};
        out.summary.time = time;
        if (stop.stop_requested()) return st;
        // The old pair cannot be read: the new one starts the history afresh.
        return firstRecord(now, out.summary);
    }
    return st;
}

}  // namespace

// Memory that runs out costs the record, never the index run: the run goes on without one.
Status prepareHistoryRecord(const std::string& folder, const std::string& realName, const CatalogueFiles& now,
                            int64_t time, const HistoryOptions& options, PendingRecord& out,
                            std::stop_token stop) {
    try {
        return prepareRecord(folder, realName, now, time, options, out, stop);
    } catch (const std::bad_alloc&) {
        out = {};
        return Status::error("Not enough memory to compare the catalogues; no history record");
    }
}

Status appendPendingRecord(const std::string& folder, const std::string& realName, PendingRecord& record,
                           const HistoryOptions& options) {
    try {
        return appendHistoryRecord(historyPath(folder, realName), record.summary, record.lines,
                                   options.maxBytes);
    } catch (const std::bad_alloc&) {
        return Status::error("Not enough memory to write the history record");
    }
}

unsigned changeBit(Change change) {
    switch (change) {
        case Change::Added:
            return 1;
        case Change::Removed:
            return 2;
        case Change::Modified:
            return 4;
        case Change::Moved:
            return 8;
    }
    return 0;
}

Status listRuns(const HistoryRequest& request, HistorySink& sink, std::stop_token stop, int64_t* damaged) {
    HistoryFile file;
    Status st = file.read(historyPath(request.folder, request.realName));
    if (!st) return st;
    if (damaged) *damaged = file.damaged();
    for (const HistoryRecord& r : file.records()) {
        if (stop.stop_requested()) return Status::error("Stopped");
        sink.run(r.summary);
    }
    return st;
}

Status listChanges(const HistoryRequest& request, HistorySink& sink, std::stop_token stop, bool* noSuchRun) {
    if (noSuchRun) *noSuchRun = false;
    HistoryFile file;
    Status st = file.read(historyPath(request.folder, request.realName));
    if (!st) return st;
    const auto& records = file.records();
    std::vector<const HistoryRecord*> chosen;
    // `since` wins over `fromRun`, and either wins over `run`. Finding no record in this branch is
    // no error: the sink just gets nothing, whereas a single run that is absent fails.
    if (request.since || request.fromRun) {
        for (const HistoryRecord& r : records)
            if (request.since ? r.summary.time >= *request.since : r.summary.number >= request.fromRun)
                chosen.push_back(&r);
    } else if (request.run == 0) {
        if (records.empty()) {
            if (noSuchRun) *noSuchRun = true;
            return Status::error("\"" + request.title + "\" has no recorded index run");
        }
        chosen.push_back(&records.back());
    } else {
        for (const HistoryRecord& r : records)
            if (r.summary.number == request.run) chosen.push_back(&r);
        if (chosen.empty() && noSuchRun) *noSuchRun = true;
        if (chosen.empty())
            return Status::error("\"" + request.title + "\" has no recorded run " +
                                 std::to_string(request.run));
    }
    // 15 is the sum of the four bits of changeBit(), 1 + 2 + 4 + 8. A request of 5 lets added and
    // modified entries through.
    const unsigned kinds = request.kinds ? request.kinds : 15u;
    size_t n = 0;
    for (const HistoryRecord* r : chosen) {
        sink.run(r->summary);
        bool stopped = false;
        r->forEachChange([&](const ChangeView& c) {
            if (stopped || !(kinds & changeBit(c.change))) return;
            // forEachChange() cannot be left early, so the flag turns its remaining calls into
            // no-ops. The stop is polled at every 4096th change that passes the filter, counted
            // across runs because n lives outside the loop.
            if ((++n & 0xFFF) == 0 && stop.stop_requested()) stopped = true;
            sink.change(r->summary, c);
        });
        if (stopped) return Status::error("Stopped");
    }
    return st;
}

}  // namespace tolvik
