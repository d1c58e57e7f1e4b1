#include "core/single_instance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <filesystem>

#include "core/instance_name.h"

namespace tolvik {

namespace {

std::string withSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

QString channelName() { return QString::fromStdString(singleInstanceName()); }

}  // namespace

RunningInstance probeRunningInstance(int timeoutMs) {
    RunningInstance out;
    QLocalSocket socket;
    socket.connectToServer(channelName());
    if (!socket.waitForConnected(timeoutMs)) return out;
    out.running = true;
    // The answer is the folder and a line feed; an older copy closes without a word.
    QByteArray answer;
    while (!answer.contains('\n') && answer.size() < 65536) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(timeoutMs)) break;
        answer += socket.readAll();
    }
    socket.disconnectFromServer();
    if (qsizetype nl = answer.indexOf('\n'); nl > 0) out.folder = withSlash(answer.left(nl).toStdString());
    return out;
}

bool sameFolder(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    std::error_code ea, eb;
    fs::path pa = fs::weakly_canonical(fs::absolute(a), ea), pb = fs::weakly_canonical(fs::absolute(b), eb);
    std::string sa = withSlash(ea ? a : pa.string()), sb = withSlash(eb ? b : pb.string());
    return sa == sb;
}

bool windowOwnsFolder(const std::string& programFolder, int timeoutMs) {
    RunningInstance window = probeRunningInstance(timeoutMs);
    if (!window.running) return false;
    return window.folder.empty() || sameFolder(window.folder, programFolder);
}

InstanceChannel::InstanceChannel(std::string programFolder) : folder_(withSlash(std::move(programFolder))) {}

InstanceChannel::~InstanceChannel() = default;

bool InstanceChannel::listen() {
    server_ = std::make_unique<QLocalServer>();
    QLocalServer::removeServer(channelName());
    // Only this user may connect: the channel tells which folder the window has open.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(channelName())) return false;
    QLocalServer* server = server_.get();
    const QByteArray answer = QByteArray::fromStdString(folder_ + "\n");
    QObject::connect(server, &QLocalServer::newConnection, server, [server, answer] {
        while (QLocalSocket* s = server->nextPendingConnection()) {
            QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            s->write(answer);
            s->flush();
            s->disconnectFromServer();
        }
    });
    return true;
}

}  // namespace tolvik
