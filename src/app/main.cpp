// tolvik: the window program.
#include <QApplication>

#include "core/program_folder.h"
#include "core/single_instance.h"
#include "core/window_lock.h"
#include "dialogs/main_window_dialogs.h"
#include "dialogs/stop_notices.h"
#include "store/state.h"
#include "views/tolvik_main.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Only one copy runs per user: a second one finds the first on the channel and quits without a window,
    // before the state sets up folders, so it touches none of the first copy's files.
    if (tolvik::probeRunningInstance(300).running) return 0;
    const tolvik::ProgramFolders where = tolvik::locateProgramFolders();
    // The folder's own guard, for the window's whole life: a second window on it quits, and the command
    // line refuses catalogue changes there, whatever the environment either was started in.
    tolvik::FileLock folderLock;
    if (!tolvik::holdProgramFolder(where.folder, folderLock)) return 0;
    tolvik::InstanceChannel instance(where.folder);  // answers with the folder this copy owns
    instance.listen();

    tolvik::TolvikState state(where.folder);
    state.vPathLng = where.langFolder;
    tolvik::TTolvikMain window(state);
    tolvik::registerStopNotices(state.captions);
    new tolvik::MainWindowDialogs(
        window);  // a child of the window: New, Edit, Delete, Import, Export, Setup, About
    window.startUp();
    window.showAsStored();
    return app.exec();
}
