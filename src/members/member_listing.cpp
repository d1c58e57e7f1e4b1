/*
 * Lists archives on several threads while the calling thread alone writes them, in candidate
 * order. A worker takes the next index, copies the old listing or calls listArchive, and leaves
 * the record in its slot; the writer waits for the slot at `written`, writes it and moves on,
 * which lets the workers go further. The mutex guards the slots, the reuse flags and both
 * positions, while the map of old listings is complete before any worker starts.
 */
#include "members/member_listing.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

namespace tolvik {

namespace {

// Listings finished ahead of the one the writer waits for are held here; the workers wait when they are
// this far ahead, so memory stays bounded by a few archives' members.
constexpr size_t kAheadWindow = 64;

void count(MemberListingCounts& c, ArchiveState state) {
    switch (state) {
        case ArchiveState::Listed:
            ++c.listed;
            break;
        case ArchiveState::Partly:
            ++c.partly;
            break;
        case ArchiveState::Unreadable:
            ++c.unreadable;
            break;
        case ArchiveState::NotArchive:
            ++c.plain;
            break;
    }
}

// Path, line, size and time come from the candidate, since the archive may stand on another line
// of the new item file; only the state, marks and members are carried over.
ArchiveRecord recordOf(const ArchiveView& v, const ArchiveCandidate& c) {
    ArchiveRecord r;
    r.itemLine = c.itemLine;
    r.path = c.path;
    r.size = c.size;
    r.time = c.time;
    r.state = v.state;
    r.marks = v.marks;
    r.members.reserve(v.count);
    v.forEachMember([&](const MemberView& m) {
        r.members.push_back(Member{std::string(m.path), m.kind, m.size, m.time});
    });
    return r;
}

}  // namespace

Status listDatabaseArchives(const MemberListingRequest& request, MemberFileWriter& out,
                            MemberListingCounts& counts, MemberListingProgress* progress,
                            std::stop_token stop) {
    counts = {};
    const auto& cands = request.candidates;
    if (progress) {
        progress->done = 0;
        progress->total = static_cast<int64_t>(cands.size());
    }
    // Must outlive `old`, whose keys and pointers refer into it.
    MemberFile previous;
    std::unordered_map<std::string_view, const ArchiveView*> old;
    // Without a readable previous file the map stays empty and each candidate is listed afresh.
    // Listings cut short by a stop are left out, so those archives are read again.
    if (!request.previous.empty() && previous.open(request.previous).ok)
        for (const ArchiveView& v : previous.archives())
            if (!(v.marks & kMarkStopped)) old[v.path] = &v;

    std::mutex mutex;
    std::condition_variable_any changed;
    std::vector<std::optional<ArchiveRecord>> slots(cands.size());
    std::vector<uint8_t> reused(cands.size(), 0);
    size_t next = 0;     // the next candidate a worker takes
    size_t written = 0;  // candidates the writer has written

    // The token a jthread passes in is ignored: the waits and listArchive follow the caller's
    // `stop`.
    auto work = [&](std::stop_token) {
        for (;;) {
            size_t i;
            {
                std::unique_lock lock(mutex);
                // With 10 written, candidates up to 73 may be taken and 74 waits until 11 are
                // written. The candidate the writer needs is always inside the window, so the two
                // sides cannot wait for each other.
                changed.wait(lock, stop,
                             [&] { return next >= cands.size() || next < written + kAheadWindow; });
                if (stop.stop_requested() || next >= cands.size()) return;
                i = next++;
            }
            const ArchiveCandidate& c = cands[i];
            ArchiveRecord r;
            bool fromOld = false;
            // A changed size or time means a new reading; a listing that ended partly through
            // damage or a bound is reused as it is.
            if (auto it = old.find(c.path);
                it != old.end() && it->second->size == c.size && it->second->time == c.time) {
                r = recordOf(*it->second, c);
                fromOld = true;
            } else {
                ArchiveListing l = listArchive(c.path, request.bounds, stop);
                r.itemLine = c.itemLine;
                r.path = c.path;
                r.size = c.size;
                r.time = c.time;
                r.state = l.state;
                r.marks = l.marks;
                r.members = std::move(l.members);
            }
            {
                std::lock_guard lock(mutex);
                slots[i] = std::move(r);
                reused[i] = fromOld;
            }
            // Workers and writer wait on the same condition, so waking just one could wake a
            // worker and leave the writer asleep.
            changed.notify_all();
            if (progress) progress->done.fetch_add(1, std::memory_order_relaxed);
        }
    };
    std::vector<std::jthread> workers;
    // At least one worker, or the writer would wait for a slot nobody fills; never more workers
    // than candidates.
    const int threads = std::max(1, request.threads);
    for (int t = 0; t < threads && static_cast<size_t>(t) < cands.size(); ++t) workers.emplace_back(work);
    while (written < cands.size()) {
        std::optional<ArchiveRecord> r;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, stop, [&] { return slots[written].has_value(); });
            // Tested before the slot is touched, as a stop ends the wait even when the slot is
            // still empty.
            if (stop.stop_requested()) break;
            r = std::move(slots[written]);
            slots[written].reset();
        }
        // A file that is no archive is kept too (without members), so the next run does not read it again.
        count(counts, r->state);
        // Plain files are left out, since `reused` is a share of the listed, partly and unreadable
        // archives. The flag needs no lock here: it was set under the lock that filled the slot.
        if (reused[written] && r->state != ArchiveState::NotArchive) ++counts.reused;
        counts.members += static_cast<int64_t>(r->members.size());
        out.add(*r);
        {
            std::lock_guard lock(mutex);
            // Moved on only after add(), so the record being written still counts towards the
            // window.
            ++written;
        }
        changed.notify_all();
    }
    for (auto& w : workers) w.join();
    // A stop that comes after the last record was written also fails the run.
    if (stop.stop_requested()) return Status::error("Stopped");
    return Status::success();
}

}  // namespace tolvik
