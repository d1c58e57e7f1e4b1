// The folder walker: lists one folder tree into the open item and path files of the state, in the
// fixed order (files, then folder lines, then each sub-folder depth first), numbering folders as met.
#pragma once
#include <stop_token>
#include <string>
#include <string_view>

#include "core/walk_cursor.h"

namespace tolvik {

// Test hooks of a walk, called on the thread that reads the folder (any thread of the walk): they let a
// test change the tree at a known moment or inject a read error. Production walks pass none.
class WalkProbe {
  public:
    virtual ~WalkProbe() = default;
    // `folder` (with its "/") was opened and is about to be read.
    virtual void opened(const std::string& folder) {}
    // A block of `folder`'s entries was read and its entries are about to be asked about. A value other
    // than 0 is taken as the error of that read (errno), and the block is dropped.
    virtual int listed(const std::string& folder) { return 0; }
    // The walk is about to look at its stop token (on the thread that called the walk): a test may ask
    // for the stop here, at a known look.
    virtual void lookingAtStop() {}
};

// Most threads a walk reads folders on, the caller's included.
inline constexpr unsigned kMaxWalkThreads = 8;

struct WalkOptions {
    // Looked at before every entry and folder, only ever on the thread that called the walk; a stop
    // requested ends the walk. Default: the walk never stops early.
    std::stop_token stop;
    // Threads that read folders, the caller's included: 0 = one per processor this process may run on,
    // at most kMaxWalkThreads.
    unsigned threads = 0;
    // Walk with IndexMachineSerial instead (the benchmark's comparison).
    bool serial = false;
    WalkProbe* probe = nullptr;
};

// How a walk ended.
enum class WalkEnd {
    Finished,
    Stopped,   // the stop check said so
    DiskLeft,  // the folder's disk went away: a read failed with EIO, ENODEV, ENXIO or ENOTCONN, or the
               // folder walked is no longer at its path when the walk ends (its volume was unmounted)
};

// Walks `folder` (absolute, trailing "/" optional) with the cursor `state`; stops at the options' stop
// token. Preconditions, as the index run sets them:
// state.vFInfoFiles/vFInfoPath open, the path line of the include folder written with number
// CONT_FOLDER, STARTDIR_TEMP equal to the folder with its "/", vPathExclDB filled. Runs on any thread and
// touches only the state it is given; publishes its count and last path to state.walkProgress when set.
// Never follows symbolic links; stops as soon as the stop check says so. Folders are read on several threads,
// but every line is written on the caller's thread in the one-thread order, so the files are byte for byte
// those of IndexMachineSerial. Depth, path length and open descriptors are not limited by the tree; memory is
// bounded (see walker.cpp).
WalkEnd IndexMachine(WalkCursor& state, std::string folder, std::string_view mask,
                     const WalkOptions& options = {});

// The one-thread walker of earlier versions, kept as the reference the tests and the benchmark compare
// with: same preconditions and output; a lost disk is not told apart from an unreadable folder.
void IndexMachineSerial(WalkCursor& state, std::string folder, std::string_view mask,
                        const WalkOptions& options = {});

}  // namespace tolvik
