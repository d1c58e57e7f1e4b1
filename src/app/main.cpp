// tolvik: the window program.
#include <QApplication>
#include <iostream>
#include <string_view>

#include "core/local_time.h"
#include "core/program_folder.h"
#include "core/single_instance.h"
#include "core/version.h"
#include "core/window_lock.h"
#include "dialogs/main_window_dialogs.h"
#include "dialogs/stop_notices.h"
#include "store/state.h"
#include "views/tolvik_main.h"

namespace {

constexpr const char* kHelp =
    "Usage: tolvik [-h | --help | --version] [Qt options such as -platform NAME]\n"
    "\n"
    "The window program of Tolvik: catalogues folder trees (whole volumes, removable disks, any folder)\n"
    "into plain-text databases and searches them without touching the disk, so a volume that is unplugged\n"
    "stays searchable. It works on the program folder beside the executable when that folder is\n"
    "writable, else ~/.local/share/tolvik ($XDG_DATA_HOME/tolvik). One copy runs per user: a second one\n"
    "quits without a window.\n"
    "\n"
    "Options:\n"
    "  -h, --help     this help\n"
    "  --version      the version\n"
    "\n"
    "Everything the window does is also available on the command line: see tolvik-cli --help.\n";

}  // namespace

int main(int argc, char** argv) {
    tolvik::nameZoneFileOnce();
    // Help and version answer on the terminal, before anything needs a display.
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "-h" || a == "--help") {
            std::cout << kHelp;
            return 0;
        }
        if (a == "--version") {
            std::cout << "tolvik " << tolvik::kVersionText << "\n";
            return 0;
        }
    }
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
