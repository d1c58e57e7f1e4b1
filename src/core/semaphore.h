// The semaphore file of an index run: created with O_CREAT|O_EXCL and held with flock for the whole
// run, so two runs can never both start, and one whose process died (its lock gone with it) blocks nothing.
#pragma once
#include <string>

#include "core/result.h"

namespace tolvik {

class IndexSemaphore {
  public:
    enum class Outcome {
        Held,    // this object now holds the semaphore (or already did)
        Busy,    // a live index run holds it
        Failed,  // it could not be created (the message says why); no run may start
    };

    IndexSemaphore() = default;
    ~IndexSemaphore() { release(); }
    IndexSemaphore(const IndexSemaphore&) = delete;
    IndexSemaphore& operator=(const IndexSemaphore&) = delete;

    // Creates the semaphore file `path` ("one empty line") and locks it. A semaphore file left by a
    // run that died is removed first.
    Outcome acquire(const std::string& path, std::string& message);
    // Deletes the file and drops the lock; nothing when not held.
    void release();
    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
    std::string path_;
};

// True while a live process holds the semaphore file at `path`. A semaphore file that nobody holds is
// stale: it is removed here, and the answer is false.
bool semaphoreInUse(const std::string& path);

}  // namespace tolvik
