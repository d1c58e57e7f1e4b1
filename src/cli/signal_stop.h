// Ctrl-C and SIGTERM behind a std::stop_token for the commands that run long: while the object lives,
// the signals only set a flag, which a watcher thread turns into the stop request and the stop action.
#pragma once
#include <functional>
#include <stop_token>
#include <thread>

namespace tolvik::cli {

class SignalStop {
  public:
    // `onStop` runs once on the watcher thread when a signal came; `tick` every 250 ms there (a
    // progress line reads a run's published snapshot). Both must be safe to call from that thread.
    explicit SignalStop(std::function<void()> onStop = {}, std::function<void()> tick = {});
    // Restores the old handlers and ends the watcher.
    ~SignalStop();
    SignalStop(const SignalStop&) = delete;
    SignalStop& operator=(const SignalStop&) = delete;

    std::stop_token token() const { return source_.get_token(); }
    // The source itself, for a run that takes its stop whole (IndexRun::setStopSource).
    std::stop_source source() const { return source_; }
    // A signal asked for the stop.
    bool stopped() const { return source_.stop_requested(); }
    // Exit status of a run stopped by a signal: 128 + its number (130 for SIGINT, 143 for SIGTERM).
    int exitStatus() const;

  private:
    std::stop_source source_;
    std::jthread watcher_;
};

}  // namespace tolvik::cli
