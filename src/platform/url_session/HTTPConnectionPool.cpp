/*
 * Keeps idle sockets in a map from host and port to a list with the oldest socket first. Each
 * socket is paired with an expiry timer that is a child of the socket. keep() reparents the socket
 * to the pool and wires its timer and its socket signals to drop(). take() hands back the newest
 * usable socket and closes any unusable ones it passes. drop() removes one socket wherever it is
 * kept and closes it.
 */
#include "platform/url_session/HTTPConnectionPool.h"

#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace splitac::url_session {

HTTPConnectionPool::HTTPConnectionPool(QObject *parent)
    : QObject(parent) {}

HTTPConnectionPool::~HTTPConnectionPool() {
    for (auto &[key, sockets] : idle_) {
        for (Idle &idle : sockets) {
            idle.socket->disconnect(this);
            delete idle.socket;
        }
    }
}

QTcpSocket *HTTPConnectionPool::take(const QString &host, quint16 port) {
    const auto found = idle_.find({host, port});
    if (found == idle_.end())
        return nullptr;
    std::vector<Idle> &sockets = found->second;
    while (!sockets.empty()) {
        // The most recently used first: the one least likely to have been closed meanwhile.
        const Idle idle = sockets.back();
        sockets.pop_back();
        idle.socket->disconnect(this);
        delete idle.expiry;
        // Unread bytes on an idle socket mean the server sent something unasked, so that socket is
        // discarded like a closed one. Deleting the expiry first stops it from dropping a socket
        // that has changed hands.
        if (idle.socket->state() == QAbstractSocket::ConnectedState &&
            idle.socket->bytesAvailable() == 0) {
            idle.socket->setParent(nullptr);
            if (sockets.empty())
                idle_.erase(found);
            return idle.socket;
        }
        idle.socket->deleteLater();
    }
    idle_.erase(found);
    return nullptr;
}

void HTTPConnectionPool::keep(const QString &host, quint16 port, QTcpSocket *socket) {
    socket->setParent(this);
    std::vector<Idle> &sockets = idle_[{host, port}];
    // At the limit, the front entry, which is the oldest, is closed: with four kept, a fifth keep
    // closes the first one kept. Its timer, being a child, goes with it.
    if (sockets.size() >= MaxIdlePerServer) {
        Idle oldest = sockets.front();
        sockets.erase(sockets.begin());
        oldest.socket->disconnect(this);
        oldest.socket->deleteLater();
    }
    auto *expiry = new QTimer(socket);
    expiry->setSingleShot(true);
    expiry->setTimerType(Qt::VeryCoarseTimer);
    // Each lambda captures the raw socket; drop() searches every list for it and does nothing once
    // the socket is no longer kept.
    connect(expiry, &QTimer::timeout, this, [this, socket] { drop(socket); });
    expiry->start(IdleTime);
    // An idle connection that the server closes, or that receives bytes nobody asked for, can
    // carry no further request.
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { drop(socket); });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] { drop(socket); });
    sockets.push_back({socket, expiry});
}

void HTTPConnectionPool::drop(QTcpSocket *socket) {
    for (auto it = idle_.begin(); it != idle_.end(); ++it) {
        std::vector<Idle> &sockets = it->second;
        const auto found = std::find_if(sockets.begin(), sockets.end(), [socket](const Idle &idle) {
            return idle.socket == socket;
        });
        if (found == sockets.end())
            continue;
        sockets.erase(found);
        if (sockets.empty())
            idle_.erase(it);
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
        return;
    }
}

} // namespace splitac::url_session
