// What the export and import dialogs share: their run goes to the dialog's worker, and the log lines, the
// clearing of the log and the progress positions it reports come back as posts to the window's thread.
#pragma once
#include <QString>
#include <functional>
#include <stop_token>
#include <string>

#include "archive/archive_job.h"
#include "dialogs/dialog_texts.h"
#include "views/worker_job.h"

namespace tolvik {

// Where the reports of an archive run land, on the window's thread. `progress` may be left empty.
struct ArchiveJobView {
    std::function<void()> clearLog;
    std::function<void(const QString&)> logLine;
    std::function<void(int)> progress;
};

// Starts `run` on `worker` with a receiver that posts each report to `view`; `done` runs on the window's
// thread afterwards (WorkerJob::start). False while the worker is busy.
inline bool startArchiveJob(WorkerJob& worker, ArchiveJobView view,
                            std::function<void(const ArchiveSink&, std::stop_token)> run,
                            std::function<void()> done) {
    ArchiveSink sink;
    sink.clearLog = [&worker, clear = view.clearLog] { worker.post(clear); };
    sink.logLine = [&worker, log = view.logLine](const std::string& line) {
        worker.post([log, l = qtext(line)] { log(l); });
    };
    if (view.progress)
        sink.progress = [&worker, progress = view.progress](int position) {
            worker.post([progress, position] { progress(position); });
        };
    return worker.start([sink, run = std::move(run)](std::stop_token stop) { run(sink, stop); },
                        std::move(done));
}

}  // namespace tolvik
