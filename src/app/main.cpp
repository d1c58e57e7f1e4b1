// tolvik: the window program.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include "core/program_folder.h"
#include "core/single_instance.h"
#include "core/state.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Only one copy runs per user: a second one finds the first on the channel and quits without a window.
    if (tolvik::probeRunningInstance(300).running) return 0;
    const tolvik::ProgramFolders where = tolvik::locateProgramFolders();
    tolvik::InstanceChannel instance(where.folder);  // answers with the folder this copy owns
    instance.listen();

    tolvik::TolvikState state(where.folder);
    state.vPathLng = where.langFolder;
    QMainWindow window;
    window.setWindowTitle(QString::fromStdString(state.windowTitle()));
    window.setMinimumSize(938, 400);
    window.resize(938, 400);
    auto* label = new QLabel(QStringLiteral("Tolvik"), &window);
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.show();
    return app.exec();
}
