/*
 * Listens on behalf of the simulated gateway and gives each accepted socket a GatewayConnection
 * child that shares the gateway state. The listener is closed and reopened on the remembered
 * address and port as the refuse-connections fault changes. shutdown() removes the listener and
 * every connection.
 */
#include "gateway/GatewayServer.h"

#include "gateway/GatewayConnection.h"

#include <QDebug>
#include <QTcpServer>
#include <QTcpSocket>

namespace splitac::tools::gateway {

GatewayServer::GatewayServer(std::shared_ptr<GatewayState> state)
    : state_(std::move(state)) {}

GatewayServer::~GatewayServer() = default;

bool GatewayServer::listen(const QHostAddress &address, quint16 port, QString *errorText) {
    address_ = address;
    port_ = port;
    if (!openListener(errorText))
        return false;
    applyFaults();
    return true;
}

bool GatewayServer::openListener(QString *errorText) {
    auto *listener = new QTcpServer(this);
    if (!listener->listen(address_, port_)) {
        if (errorText)
            *errorText = listener->errorString();
        delete listener;
        return false;
    }
    // When port 0 was asked for, the system picks a port; keeping that port makes a reopening
    // after a refusal bind the same one.
    port_ = listener->serverPort();
    listener_ = listener;
    connect(listener_, &QTcpServer::newConnection, this, &GatewayServer::onNewConnection);
    return true;
}

void GatewayServer::applyFaults() {
    const bool refuse = state_->faults().refuseConnections;
    if (refuse && listener_) {
        delete listener_; // closes the socket: the kernel now refuses connection attempts
        listener_ = nullptr;
    } else if (!refuse && !listener_ && port_ != 0) {
        QString errorText;
        if (!openListener(&errorText))
            qWarning().noquote() << "gateway: could not listen again on port" << port_ << errorText;
    }
}

void GatewayServer::onNewConnection() {
    while (QTcpSocket *socket = listener_->nextPendingConnection()) {
        state_->countConnection();
        // The connection is owned as a child of the server and deletes itself when its socket
        // disconnects or fails.
        new GatewayConnection(socket, state_, this);
    }
}

void GatewayServer::shutdown() {
    delete listener_;
    listener_ = nullptr;
    // Only direct children are deleted, and onNewConnection makes every connection one.
    qDeleteAll(findChildren<GatewayConnection *>(Qt::FindDirectChildrenOnly));
}

int GatewayServer::connectionCount() const {
    return static_cast<int>(findChildren<GatewayConnection *>(Qt::FindDirectChildrenOnly).size());
}

} // namespace splitac::tools::gateway
