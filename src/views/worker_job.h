// One job at a time on a worker thread, its end reported on the window's thread. The job gets a
// std::stop_token; the destructor asks it to stop and waits for it, so nothing runs past its owner.
#pragma once
#include <QObject>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace tolvik {

class WorkerJob : public QObject {
    Q_OBJECT
  public:
    explicit WorkerJob(QObject* parent = nullptr);
    ~WorkerJob() override;

    // Starts `work` on a thread of its own; `done` runs afterwards on this object's thread (never when
    // this object is gone). Only one job at a time: false (and nothing started) while one is busy.
    bool start(std::function<void(std::stop_token)> work, std::function<void()> done);
    // The same with a stop of the caller's: the job gets its token, and requestStop() and the destructor
    // request it.
    bool start(std::stop_source stop, std::function<void(std::stop_token)> work, std::function<void()> done);
    bool busy() const { return busy_; }
    // Asks the job in progress to stop; its `done` still comes.
    void requestStop();
    // Runs `f` on this object's thread, in order with the other posts; callable from the job's thread.
    void post(std::function<void()> f);

  private:
    // Runs what was posted, in order. The hand-over goes through our own lock (not only Qt's event
    // queue), so ThreadSanitizer sees it too.
    Q_INVOKABLE void drain();

    std::mutex postedMutex_;
    std::deque<std::function<void()>> posted_;
    std::stop_source stop_;
    std::jthread thread_;
    bool busy_ = false;
};

}  // namespace tolvik
