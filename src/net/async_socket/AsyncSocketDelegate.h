#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <vector>

namespace splitac::net {

class AsyncSocket;

// The callbacks of an AsyncSocket. Every one is optional: the defaults do nothing (the two
// time-out questions answer "do not extend", onSocketWillConnect answers "go on").
//
// Ownership: the owner of a socket (normally the delegate itself) owns it; the socket only points
// at its delegate. The pointer never dangles: destroying a delegate detaches it from every socket
// that uses it, and those sockets make no further callbacks. A delegate that keeps its socket as a
// QObject child must list AsyncSocketDelegate after its QObject base, so it detaches before Qt
// deletes the children; one that keeps it as a member and must not be called back while it is
// being destroyed disconnects or destroys the socket first thing in its destructor.
class AsyncSocketDelegate {
public:
    AsyncSocketDelegate() = default;
    virtual ~AsyncSocketDelegate();
    Q_DISABLE_COPY_MOVE(AsyncSocketDelegate)

    // A started connection is closing because of an error, a time-out or the peer's end of stream
    // (error null). sock->unreadData() is still available here.
    virtual void onSocketWillDisconnectWithError(AsyncSocket *sock, const platform::Error &err);
    // The last act of closing a started connection; the socket may be destroyed from here.
    virtual void onSocketDidDisconnect(AsyncSocket *sock);
    // Asked during connect, before the connection is opened; false cancels the connect.
    virtual bool onSocketWillConnect(AsyncSocket *sock);
    virtual void onSocketDidConnectToHost(AsyncSocket *sock, const QString &host, quint16 port);
    virtual void onSocketDidReadData(AsyncSocket *sock, const QByteArray &data, qint64 tag);
    virtual void onSocketDidReadPartialDataOfLength(AsyncSocket *sock, quint64 partialLength,
                                                    qint64 tag);
    virtual void onSocketDidWriteDataWithTag(AsyncSocket *sock, qint64 tag);
    virtual void onSocketDidWritePartialDataOfLength(AsyncSocket *sock, quint64 partialLength,
                                                     qint64 tag);
    // Seconds to extend a read (write) that timed out; 0 or less lets it time out.
    virtual double onSocketShouldTimeoutReadWithTag(AsyncSocket *sock, qint64 tag, double elapsed,
                                                    quint64 bytesDone);
    virtual double onSocketShouldTimeoutWriteWithTag(AsyncSocket *sock, qint64 tag, double elapsed,
                                                     quint64 bytesDone);

private:
    friend class AsyncSocket;
    std::vector<AsyncSocket *> sockets_; // sockets whose delegate this is
};

} // namespace splitac::net
