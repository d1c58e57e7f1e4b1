// tolvik: the window program.
#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>

#include "core/instance_name.h"
#include "core/state.h"
#include "dialogs/stop_notices.h"
#include "views/tolvik_main.h"

namespace {

// Only one copy runs: a second one finds the first on the local channel and quits without a window.
bool anotherCopyRuns(const QString& name) {
    QLocalSocket probe;
    probe.connectToServer(name);
    return probe.waitForConnected(300);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString channel = QString::fromStdString(tolvik::singleInstanceName());
    // A second copy touches none of the first copy's files: it quits before the state sets up folders.
    if (anotherCopyRuns(channel)) return 0;
    QLocalServer instance;
    QLocalServer::removeServer(channel);  // a channel left by a copy that crashed
    instance.listen(channel);
    // Messages on the channel are ignored; a connection only tells that this copy runs.
    QObject::connect(&instance, &QLocalServer::newConnection, [&instance] {
        while (QLocalSocket* s = instance.nextPendingConnection()) {
            QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            s->disconnectFromServer();
        }
    });

    tolvik::TolvikState state(tolvik::executableFolder());
    tolvik::TTolvikMain window(state);
    tolvik::registerStopNotices(state.captions);
    window.startUp();
    window.showAsStored();
    return app.exec();
}
