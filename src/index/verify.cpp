/*
 * Checks catalogued files against their stored fingerprints in three phases. The catalogue is
 * first read into a job list, leaving out entries without a fingerprint. The calling thread and
 * any helpers then take jobs from a shared atomic index and write each verdict into the job
 * itself. After the helpers have joined, the caller alone tallies the verdicts and feeds the sink,
 * so neither the counts nor the sink needs a lock.
 */
#include "index/verify.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include "core/local_time.h"
#include "core/run_progress.h"
#include "history/catalogue_compare.h"
#include "index/fingerprints.h"

namespace tolvik {

const char* verifyStateWord(VerifyState state) {
    switch (state) {
        case VerifyState::Ok:
            return "ok";
        case VerifyState::Modified:
            return "modified";
        case VerifyState::Corrupted:
            return "corrupted";
        case VerifyState::Missing:
            return "missing";
        case VerifyState::Unreadable:
            return "unreadable";
    }
    return "?";
}

Status verifyDatabase(const VerifyRequest& request, VerifySink& sink, VerifyCounts& counts,
                      std::stop_token stop, bool reportOk, IndexProgress* progress) {
    counts = {};
    const CatalogueFiles files{request.folder + request.realName + ".dbt",
                               request.folder + request.realName + ".prt"};
    FingerprintSet set;
    Status st = readFingerprintFile(fingerprintPath(request.folder, request.realName), files.items, set);
    if (!st)
        return Status::error("Database \"" + request.title +
                             "\" has no fingerprints to verify: " + st.message);
    counts.damaged = set.damaged;

    struct Job {
        VerifyItem item;
        Fingerprint expected;
    };
    std::vector<Job> jobs;
    int64_t bytesToRead = 0;
    st = forEachCatalogueEntry(files, [&](const EntryView& e) {
        if (e.kind != 'a') return;
        // This test must come before the lookup below, which indexes `values` by the entry's line.
        if (!set.has(e.line)) {
            ++counts.without;
            return;
        }
        Job j;
        j.item.path.assign(e.folder).append(e.name);
        j.item.size = e.size;
        j.item.time = e.time;
        j.expected = set.values[static_cast<size_t>(e.line)];
        bytesToRead += e.size;
        jobs.push_back(std::move(j));
    });
    if (!st) return st;
    if (progress) progress->setFingerprintBytes(0, bytesToRead);

    // From here the job list must not grow or shrink: the workers hold references into it.
    std::atomic<size_t> next{0};
    std::atomic<int64_t> bytesRead{0};
    auto work = [&] {
        std::string buffer;
        LocalSecondsConverter times;
        for (;;) {
            // Each fetch_add hands out a different index, so no two threads write the same job.
            // Relaxed order is enough because the jobs were filled before the threads start and
            // are read again only after the join.
            const size_t i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= jobs.size() || stop.stop_requested()) return;
            VerifyItem& it = jobs[i].item;
            struct stat st;
            if (::lstat(it.path.c_str(), &st) != 0) {
                // ENOTDIR counts as missing too: with /a/b/c catalogued and b now a plain file,
                // nothing can exist at that path.
                it.state =
                    errno == ENOENT || errno == ENOTDIR ? VerifyState::Missing : VerifyState::Unreadable;
                continue;
            }
            it.nowSize = static_cast<int64_t>(st.st_size);
            it.nowTime = times.convert(static_cast<int64_t>(st.st_mtim.tv_sec));
            // lstat does not follow links, so a symbolic link now at the path ends here, whatever
            // it points to.
            if (!S_ISREG(st.st_mode)) {
                it.state = VerifyState::Unreadable;
                continue;
            }
            // A difference here settles the verdict without reading the contents.
            if (it.nowSize != it.size || it.nowTime != it.time) {
                it.state = VerifyState::Modified;
                continue;
            }
            Fingerprint fp;
            switch (fingerprintOneFile(it.path, fp, buffer, &bytesRead, stop)) {
                case ReadOutcome::Read:
                    it.state = fp == jobs[i].expected ? VerifyState::Ok : VerifyState::Corrupted;
                    break;
                case ReadOutcome::Missing:
                    it.state = VerifyState::Missing;
                    break;
                case ReadOutcome::Changed:
                    it.state = VerifyState::Modified;
                    break;
                // The job keeps its initial Ok although it was not judged; the stop check after
                // the join returns before that could be counted.
                case ReadOutcome::Stopped:
                    return;
                default:
                    it.state = VerifyState::Unreadable;
                    break;
            }
            if (progress) progress->setFingerprintBytes(bytesRead.load(std::memory_order_relaxed), -1);
        }
    };
    {
        // The caller works as well, so `threads` = 2 starts one helper, and 1 or less starts none.
        // The jthreads join when this block closes, before any verdict is read.
        std::vector<std::jthread> helpers;
        for (int t = 1; t < request.threads && jobs.size() > 1; ++t) helpers.emplace_back(work);
        work();
    }
    if (stop.stop_requested()) return Status::error("Stopped");
    for (const Job& j : jobs) {
        switch (j.item.state) {
            case VerifyState::Ok:
                ++counts.ok;
                break;
            case VerifyState::Modified:
                ++counts.modified;
                break;
            case VerifyState::Corrupted:
                ++counts.corrupted;
                break;
            case VerifyState::Missing:
                ++counts.missing;
                break;
            case VerifyState::Unreadable:
                ++counts.unreadable;
                break;
        }
        if (j.item.state != VerifyState::Ok || reportOk) sink.item(j.item);
    }
    return Status::success();
}

}  // namespace tolvik
