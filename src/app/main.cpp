// tolvik: the window program.
#include <QApplication>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMainWindow>

#include "core/instance_name.h"
#include "core/state.h"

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
