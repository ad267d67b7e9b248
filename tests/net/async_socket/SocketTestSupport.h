#pragma once

#include "net/async_socket/AsyncSocket.h"
#include "net/async_socket/AsyncSocketDelegate.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

namespace splitac::net::testing {

namespace platform = splitac::platform;

// Delegate that records every callback as a short line ("didConnect", "read:1:abc",
// "willDisconnect:AsyncSocketErrorDomain:4", "didDisconnect", ...) and can act from inside them.
class RecordingDelegate : public AsyncSocketDelegate {
public:
    QStringList events;
    QList<QByteArray> reads;
    platform::Error disconnectError;
    QByteArray unreadAtDisconnect;
    bool connectedDuringDidConnect = false;
    QString connectedHost;
    quint16 connectedPort = 0;
    bool allowConnect = true;
    QList<double> readExtensions;  // answers to the read time-out question, in turn
    QList<double> readElapsedSeen; // elapsed values the socket asked with
    std::function<void(AsyncSocket *)> afterConnect;
    std::function<void(AsyncSocket *, const QByteArray &, qint64)> afterRead;
    std::function<void(AsyncSocket *)> afterDidDisconnect;

    bool onSocketWillConnect(AsyncSocket *sock) override;
    void onSocketDidConnectToHost(AsyncSocket *sock, const QString &host, quint16 port) override;
    void onSocketDidReadData(AsyncSocket *sock, const QByteArray &data, qint64 tag) override;
    void onSocketDidReadPartialDataOfLength(AsyncSocket *sock, quint64 length, qint64 tag) override;
    void onSocketDidWriteDataWithTag(AsyncSocket *sock, qint64 tag) override;
    void onSocketDidWritePartialDataOfLength(AsyncSocket *sock, quint64 length,
                                             qint64 tag) override;
    double onSocketShouldTimeoutReadWithTag(AsyncSocket *sock, qint64 tag, double elapsed,
                                            quint64 bytesDone) override;
    void onSocketWillDisconnectWithError(AsyncSocket *sock, const platform::Error &err) override;
    void onSocketDidDisconnect(AsyncSocket *sock) override;

    bool disconnected() const { return events.contains(QStringLiteral("didDisconnect")); }
    QStringList eventsStartingWith(const QString &prefix) const;
};

// A loopback TCP server (127.0.0.1, ephemeral port) that accepts one connection and collects what
// arrives on it.
class LoopbackPeer final {
public:
    LoopbackPeer();
    quint16 port() const { return server_.serverPort(); }
    QTcpSocket *socket() const { return socket_; }
    bool waitForConnection(int ms = 3000);
    const QByteArray &received() const { return received_; }
    bool peerClosed() const { return closed_; }
    // Sends bytes as separate TCP segments, letting the event loop run between them.
    void sendInPieces(const QList<QByteArray> &pieces, int pauseMs = 5);

private:
    QTcpServer server_;
    QPointer<QTcpSocket> socket_;
    QByteArray received_;
    bool closed_ = false;
};

// A loopback listening socket that never accepts on its own: connections wait in the kernel's
// backlog, and data sent to them is buffered by the kernel and never read.
class SilentListener final {
public:
    explicit SilentListener(int backlog = 8);
    ~SilentListener();
    Q_DISABLE_COPY_MOVE(SilentListener)
    quint16 port() const { return port_; }
    // Fills the backlog with plain connections so that further ones are not answered at all.
    bool fillBacklog();
    // Takes one waiting connection and reads (and drops) what it holds until it is closed.
    qint64 acceptAndDrain(int ms);

private:
    int fd_ = -1;
    quint16 port_ = 0;
    QList<int> fillers_;
};

// A loopback port with nothing listening on it.
quint16 closedLoopbackPort();

} // namespace splitac::net::testing
