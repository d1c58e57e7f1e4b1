/*
 * Runs a function on a thread of its own and hands its end to the object's thread through a locked
 * queue. The thread's last act is to post a closure; drain() runs it there, joining the thread,
 * clearing busy_ and calling `done`. A job thus counts as busy until its end is drained, not just
 * until `work` returns.
 */
#include "views/worker_job.h"

#include <QMetaObject>

namespace tolvik {

WorkerJob::WorkerJob(QObject* parent) : QObject(parent) {}

WorkerJob::~WorkerJob() {
    if (thread_.joinable()) {
        stop_.request_stop();
        thread_.join();
    }
}

bool WorkerJob::start(std::function<void(std::stop_token)> work, std::function<void()> done) {
    return start(std::stop_source(), std::move(work), std::move(done));
}

bool WorkerJob::start(std::stop_source stop, std::function<void(std::stop_token)> work,
                      std::function<void()> done) {
    if (busy_) return false;
    if (thread_.joinable()) thread_.join();  // the last job has posted its end: it is returning
    busy_ = true;
    stop_ = std::move(stop);
    thread_ = std::jthread([this, work = std::move(work), done = std::move(done), stop = stop_.get_token()] {
        work(stop);
        post([this, done] {
            if (thread_.joinable()) thread_.join();
            // Cleared before `done` runs, so that `done` can start the next job.
            busy_ = false;
            done();
        });
    });
    return true;
}

void WorkerJob::requestStop() {
    if (busy_) stop_.request_stop();
}

void WorkerJob::post(std::function<void()> f) {
    {
        std::lock_guard<std::mutex> lock(postedMutex_);
        posted_.push_back(std::move(f));
    }
    QMetaObject::invokeMethod(this, "drain", Qt::QueuedConnection);
}

void WorkerJob::drain() {
    for (;;) {
        std::function<void()> f;
        {
            std::lock_guard<std::mutex> lock(postedMutex_);
            if (posted_.empty()) return;
            f = std::move(posted_.front());
            posted_.pop_front();
        }
        // Called with the lock released, so `f` may itself call post() without deadlock.
        f();
    }
}

}  // namespace tolvik
