// The whole state of one program (and of one test): its folders, run flags, walk cursor, settings (the
// display options among them), the edit form's snapshot, both database lists and the captions. Functions take
// the piece they use.
#pragma once
#include <memory>
#include <string>
#include <utility>

#include "core/catalogue_lists.h"
#include "core/program_paths.h"
#include "core/run_flags.h"
#include "core/walk_cursor.h"
#include "store/edit_snapshot.h"
#include "store/settings.h"
#include "texts/captions.h"

namespace tolvik {

// Each piece converts implicitly: a function that takes ProgramPaths, RunFlags, WalkCursor, Settings
// (and its DisplayOptions), EditFormSnapshot or CatalogueLists is called with the whole state as well.
class TolvikState : public ProgramPaths,
                    public RunFlags,
                    public WalkCursor,
                    public Settings,
                    public EditFormSnapshot,
                    public CatalogueLists {
  public:
    // `programFolder` is where tolvik.ini, databases/, lang/ and tmp/ live (a trailing "/" is added).
    // With `setUpFolders`, runs the folder set-up: creates databases/ (one level), clears and removes tmp/.
    explicit TolvikState(std::string programFolder, bool setUpFolders = true)
        : ProgramPaths(std::move(programFolder), setUpFolders) {}
    TolvikState(const TolvikState&) = delete;
    TolvikState& operator=(const TolvikState&) = delete;

    // Caption variables.
    Captions captions;
    // The captions as a piece: a function that takes only the captions is called with the whole state.
    operator Captions&() { return captions; }
    operator const Captions&() const { return captions; }

    // A copy for a run on a worker thread: folders, captions, settings mirrors, both lists and the
    // catalogue's memory, with no listener, no stop and no open files. The worker alone touches it.
    std::unique_ptr<TolvikState> workerCopy() const;
};

}  // namespace tolvik
