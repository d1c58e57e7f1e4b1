/*
 * Announces a program folder on a local socket: every client taken from the queue is sent the
 * folder and a line feed and then disconnected, and nothing it sends is read.
 */
#include "core/single_instance.h"

#include <QLocalServer>
#include <QLocalSocket>

#include "core/instance_name.h"
#include "core/path_helpers.h"

namespace tolvik {

namespace {

QString channelName() { return QString::fromStdString(singleInstanceName()); }

}  // namespace

InstanceChannel::InstanceChannel(std::string programFolder) : folder_(withSlash(std::move(programFolder))) {}

// Defined here, where QLocalServer is a complete type, as the unique_ptr needs to delete it.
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
        // One signal may stand for several waiting clients, so the queue is drained.
        while (QLocalSocket* s = server->nextPendingConnection()) {
            QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            s->write(answer);
            s->flush();
            // Closes after pending bytes are written; disconnected then frees the socket.
            s->disconnectFromServer();
        }
    });
    return true;
}

}  // namespace tolvik
