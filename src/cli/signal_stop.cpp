/*
 * Turns SIGINT and SIGTERM into a cooperative stop: the handler only stores the signal's number,
 * and a watcher thread polls it, requests the stop on source_ and runs the callbacks outside
 * signal context. The stored number and the saved handlers are shared by the whole process, so
 * only one SignalStop may exist at a time.
 */
#include "cli/signal_stop.h"

#include <chrono>
#include <csignal>

namespace tolvik::cli {

namespace {

// The signal that asked for the stop (SIGINT or SIGTERM), 0 while none did. A lock-free atomic: written
// by the handler, read by the watcher thread.
std::atomic<int> gStopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);
struct sigaction gOldInt {
}, gOldTerm{};

extern "C" void onStopSignal(int sig) { gStopSignal = sig; }

}  // namespace

SignalStop::SignalStop(std::function<void()> onStop, std::function<void()> tick) {
    gStopSignal = 0;
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    // System calls that can be restarted resume after the handler instead of failing with EINTR.
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &sa, &gOldInt);
    ::sigaction(SIGTERM, &sa, &gOldTerm);
    watcher_ = std::jthread([this, onStop = std::move(onStop), tick = std::move(tick)](std::stop_token self) {
        using namespace std::chrono;
        auto nextTick = steady_clock::now();
        while (!self.stop_requested()) {
            // The number stays set, so the second test keeps onStop to a single call.
            if (gStopSignal != 0 && !source_.stop_requested()) {
                source_.request_stop();
                if (onStop) onStop();
            }
            if (tick && steady_clock::now() >= nextTick) {
                tick();
                nextTick = steady_clock::now() + milliseconds(250);
            }
            std::this_thread::sleep_for(milliseconds(10));
        }
    });
}

SignalStop::~SignalStop() {
    watcher_.request_stop();
    watcher_.join();
    ::sigaction(SIGINT, &gOldInt, nullptr);
    ::sigaction(SIGTERM, &gOldTerm, nullptr);
}

int SignalStop::exitStatus() const {
    const int sig = gStopSignal.load();
    // SIGINT gives 130 and SIGTERM 143; without a signal it is 130.
    return 128 + (sig ? sig : SIGINT);
}

}  // namespace tolvik::cli
