// Changes of the mount table as the kernel reports them: /proc/self/mountinfo held open, which the kernel
// flags with a priority event (POLLPRI) after every mount and unmount in this process's mount namespace.
#pragma once
#include <signal.h>

#include <chrono>

namespace tolvik {

class MountTableChanges {
  public:
    // Opens /proc/self/mountinfo; valid() is false when it cannot be opened.
    MountTableChanges();
    ~MountTableChanges();
    MountTableChanges(const MountTableChanges&) = delete;
    MountTableChanges& operator=(const MountTableChanges&) = delete;

    bool valid() const { return fd_ >= 0; }
    // The descriptor to watch for a priority event (POLLPRI, or an exception for select). Each poll that
    // reports the event also takes it: the next one waits for the next change.
    int fd() const { return fd_; }

    // Whether the table changed since the last poll of the descriptor, waiting at most `wait` (zero: look
    // and return). With `signalMask`, the wait runs with that signal mask (ppoll), so a caller that blocks
    // its stop signals until here loses none. Interrupted by a signal: false.
    bool changed(std::chrono::milliseconds wait = std::chrono::milliseconds(0),
                 const sigset_t* signalMask = nullptr);

  private:
    int fd_ = -1;
};

}  // namespace tolvik
