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
// at its delegate, and never calls one that has gone, whatever the order of the delegate's base
// classes: destroying the AsyncSocketDelegate part detaches it from every socket, and a delegate
// that is also a QObject is forgotten as soon as its QObject destruction starts (QPointer). A
// delegate whose sockets must stop calling it earlier (a widget deletes its child sockets before
// its QObject part goes) calls detachFromSockets() first thing in its destructor.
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

protected:
    // Stops every socket that uses this delegate from calling it again.
    void detachFromSockets();

private:
    friend class AsyncSocket;
    std::vector<AsyncSocket *> sockets_; // sockets whose delegate this is
};

} // namespace splitac::net
