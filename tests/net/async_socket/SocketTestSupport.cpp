/*
 * Provides test doubles for exercising AsyncSocket over real loopback TCP. RecordingDelegate turns
 * each delegate callback into a short text line in events, keeps the data and errors it was
 * handed, and runs optional hooks so a test can act on the socket from inside a callback.
 * LoopbackPeer is a Qt server that accepts one connection and appends whatever arrives to
 * received_. SilentListener works on raw POSIX sockets and never accepts by itself, so connections
 * wait in the kernel backlog until acceptAndDrain takes one. closedLoopbackPort returns a port
 * whose listener has just been closed.
 */
#include "SocketTestSupport.h"

#include <QElapsedTimer>
#include <QTest>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace splitac::net::testing {

bool RecordingDelegate::onSocketWillConnect(AsyncSocket *) {
    events << QStringLiteral("willConnect");
    // The willConnect line is recorded before the answer is returned, so a refused attempt still
    // shows up in events.
    return allowConnect;
}

void RecordingDelegate::onSocketDidConnectToHost(AsyncSocket *sock, const QString &host,
                                                 quint16 port) {
    events << QStringLiteral("didConnect");
    // Captured at callback time, so a test can check that the socket already reports itself
    // connected while didConnect runs.
    connectedDuringDidConnect = sock->isConnected();
    connectedHost = host;
    connectedPort = port;
    // The hook runs after the record is written, so anything it triggers appears after didConnect
    // in events.
    if (afterConnect)
        afterConnect(sock);
}

void RecordingDelegate::onSocketDidReadData(AsyncSocket *sock, const QByteArray &data, qint64 tag) {
    events << QStringLiteral("read:%1").arg(tag);
    reads << data;
    if (afterRead)
        afterRead(sock, data, tag);
}

void RecordingDelegate::onSocketDidReadPartialDataOfLength(AsyncSocket *, quint64 length,
                                                           qint64 tag) {
    events << QStringLiteral("partialRead:%1:%2").arg(tag).arg(length);
}

void RecordingDelegate::onSocketDidWriteDataWithTag(AsyncSocket *, qint64 tag) {
    events << QStringLiteral("wrote:%1").arg(tag);
}

void RecordingDelegate::onSocketDidWritePartialDataOfLength(AsyncSocket *, quint64 length,
                                                            qint64 tag) {
    events << QStringLiteral("partialWrite:%1:%2").arg(tag).arg(length);
}

double RecordingDelegate::onSocketShouldTimeoutReadWithTag(AsyncSocket *, qint64, double elapsed,
                                                           quint64) {
    readElapsedSeen << elapsed;
    // Each read time-out query consumes the next queued answer in order, and 0.0 is returned once
    // the queue is empty; with readExtensions {0.5, 1.0} the answers are 0.5, then 1.0, then 0.0.
    return readExtensions.isEmpty() ? 0.0 : readExtensions.takeFirst();
}

void RecordingDelegate::onSocketWillDisconnectWithError(AsyncSocket *sock,
                                                        const platform::Error &err) {
    // A null error, as on an orderly peer close, is written as willDisconnect:null; otherwise the
    // domain and code are appended, as in willDisconnect:NSPOSIXErrorDomain followed by the
    // ECONNREFUSED value.
    events << (err.isNull()
                   ? QStringLiteral("willDisconnect:null")
                   : QStringLiteral("willDisconnect:%1:%2").arg(err.domain()).arg(err.code()));
    disconnectError = err;
    // Read during the callback, because the tests show unreadData() is null again once the socket
    // has closed.
    unreadAtDisconnect = sock->unreadData();
}

void RecordingDelegate::onSocketDidDisconnect(AsyncSocket *sock) {
    events << QStringLiteral("didDisconnect");
    if (afterDidDisconnect)
        afterDidDisconnect(sock);
}

// Keeps recorded order; the prefix "will" matches both willConnect and willDisconnect lines.
QStringList RecordingDelegate::eventsStartingWith(const QString &prefix) const {
    QStringList result;
    for (const QString &event : events) {
        if (event.startsWith(prefix))
            result << event;
    }
    return result;
}

LoopbackPeer::LoopbackPeer() {
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
        QTcpSocket *socket = server_.nextPendingConnection();
        // Only the first accepted connection is tracked; any later one is taken from the queue and
        // ignored.
        if (!socket || socket_)
            return;
        socket_ = socket;
        // Turns off send coalescing so that small writes, such as the pieces from sendInPieces,
        // leave promptly instead of being batched.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // Using server_ as the context object ties these connections to the server's lifetime, so
        // they end when the peer is destroyed.
        QObject::connect(socket, &QTcpSocket::readyRead, &server_,
                         [this, socket] { received_ += socket->readAll(); });
        QObject::connect(socket, &QTcpSocket::disconnected, &server_, [this] { closed_ = true; });
    });
    // Port 0 lets the OS choose a free port, which port() reads back; a failed listen is not
    // reported here.
    server_.listen(QHostAddress::LocalHost, 0);
}

bool LoopbackPeer::waitForConnection(int ms) {
    QElapsedTimer timer;
    timer.start();
    // Polls in 5 ms steps while running the event loop, because the newConnection lambda that sets
    // socket_ only runs from the loop.
    while (!socket_ && timer.elapsed() < ms)
        QTest::qWait(5);
    return socket_ != nullptr;
}

void LoopbackPeer::sendInPieces(const QList<QByteArray> &pieces, int pauseMs) {
    for (const QByteArray &piece : pieces) {
        // Precondition: a connection has already been accepted, because socket_ is used without a
        // null check.
        socket_->write(piece);
        socket_->flush();
        // Running the event loop between writes lets each piece go out before the next is written,
        // so the reader sees separate arrivals.
        QTest::qWait(pauseMs);
    }
}

SilentListener::SilentListener(int backlog) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Binding to port 0 on loopback makes the kernel pick the port, and getsockname then reads
    // back the one it assigned.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // Any failing step returns early and leaves port_ at 0, which is how callers can see that
    // setup failed.
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
        ::listen(fd_, backlog) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return;
    port_ = ntohs(address.sin_port);
}

SilentListener::~SilentListener() {
    for (int filler : fillers_)
        ::close(filler);
    if (fd_ >= 0)
        ::close(fd_);
}

bool SilentListener::fillBacklog() {
    // With backlog 0 the kernel queues one finished handshake; a second connection then gets no
    // answer to its SYN. Two fillers make sure the queue is full.
    for (int i = 0; i < 2; ++i) {
        const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
        ::fcntl(filler, F_SETFL, O_NONBLOCK);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port_);
        // A non-blocking connect returns at once; EINPROGRESS means the handshake is still
        // pending, which is expected once the queue is full.
        const int rc = ::connect(filler, reinterpret_cast<sockaddr *>(&address), sizeof(address));
        if (rc != 0 && errno != EINPROGRESS) {
            ::close(filler);
            return false;
        }
        // Fillers stay open until the destructor, so the backlog stays occupied for the whole
        // test.
        fillers_ << filler;
    }
    // The short pause gives the kernel time to settle the fillers' handshakes before the test
    // makes its own connection.
    QTest::qWait(50);
    return true;
}

qint64 SilentListener::acceptAndDrain(int ms) {
    // fd_ was never made non-blocking, so this waits until a queued connection is available.
    const int peer = ::accept(fd_, nullptr, nullptr);
    if (peer < 0)
        return -1;
    ::fcntl(peer, F_SETFL, O_NONBLOCK);
    qint64 total = 0;
    char chunk[65536];
    QElapsedTimer timer;
    timer.start();
    // Reading stops when the peer closes (read returns 0) or when ms runs out; a failed read waits
    // 2 ms with the event loop running, so the socket under test can keep writing.
    while (timer.elapsed() < ms) {
        const ssize_t n = ::read(peer, chunk, sizeof(chunk));
        if (n == 0)
            break;
        if (n > 0)
            total += n;
        else
            QTest::qWait(2);
    }
    ::close(peer);
    // Returns -1 only if accept failed; otherwise it returns the number of bytes read and dropped,
    // which can fall short if time ran out.
    return total;
}

quint16 closedLoopbackPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    // Closing the server frees the port again, so a later connect to it finds no listener and is
    // refused.
    server.close();
    return port;
}

} // namespace splitac::net::testing
