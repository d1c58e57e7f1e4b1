// One copy of the window program per user, and which program folder it owns: the window listens on a
// local channel named after the user and answers every connection with its program folder.
#pragma once
#include <memory>
#include <string>

class QLocalServer;

namespace tolvik {

struct RunningInstance {
    bool running = false;  // a window program answered on the user's channel
    std::string folder;    // the program folder it owns ("/" ended); empty when it did not say
};

// Looks for a running window program of this user, waiting at most `timeoutMs` for each step.
RunningInstance probeRunningInstance(int timeoutMs = 500);

// True when a window program holds `programFolder`'s lock (core/window_lock.h), or answers on the channel
// that it owns `programFolder`, or runs without saying which folder it owns
// (an older copy): its catalogue in memory would overwrite what is changed there.
bool windowOwnsFolder(const std::string& programFolder, int timeoutMs = 500);

// The same folder, compared by their real paths (links resolved, trailing "/" ignored).
bool sameFolder(const std::string& a, const std::string& b);

// The window's end of the channel. Needs a running Qt event loop to answer.
class InstanceChannel {
  public:
    explicit InstanceChannel(std::string programFolder);
    ~InstanceChannel();
    InstanceChannel(const InstanceChannel&) = delete;
    InstanceChannel& operator=(const InstanceChannel&) = delete;
    // Takes the user's channel over (a channel left by a copy that crashed is removed first).
    bool listen();

  private:
    std::string folder_;
    std::unique_ptr<QLocalServer> server_;
};

}  // namespace tolvik
