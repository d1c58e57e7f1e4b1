#include "cli/guards.h"

#include <QLocalSocket>
#include <filesystem>
#include <iostream>

#include "core/instance_name.h"
#include "index/semaphore.h"

namespace tolvik::cli {

bool windowProgramRunning() {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(singleInstanceName()));
    bool up = socket.waitForConnected(500);
    if (up) socket.disconnectFromServer();
    return up;
}

bool refuseCatalogueChange() {
    if (!windowProgramRunning()) return false;
    std::cerr << "tolvik-cli: the Tolvik window program is running; close it first (it keeps its own copy of "
                 "the catalogue and would overwrite this change).\n";
    return true;
}

bool refuseWhileIndexing(const TolvikState& state) {
    // A semaphore left by a run that died is removed here and blocks nothing.
    if (!semaphoreInUse(state.semaphorePath())) return false;
    std::cerr << "tolvik-cli: " << state.captions.get("vCap4180") << "\n";
    return true;
}

}  // namespace tolvik::cli
