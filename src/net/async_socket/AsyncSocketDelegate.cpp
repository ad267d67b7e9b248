/*
 * Default bodies for the delegate callbacks, each doing nothing or giving the neutral answer, plus
 * the teardown that makes each socket in sockets_ drop its pointer to this delegate.
 */
#include "net/async_socket/AsyncSocketDelegate.h"

#include "net/async_socket/AsyncSocket.h"

namespace splitac::net {

// Detaching here means no socket in sockets_ keeps pointing at this delegate once it is gone.
AsyncSocketDelegate::~AsyncSocketDelegate() {
    detachFromSockets();
}

void AsyncSocketDelegate::detachFromSockets() {
    // Copy first: forgetting the delegate edits sockets_.
    const std::vector<AsyncSocket *> sockets = sockets_;
    for (AsyncSocket *sock : sockets)
        sock->forgetDelegate(this);
}

void AsyncSocketDelegate::onSocketWillDisconnectWithError(AsyncSocket *, const platform::Error &) {}

void AsyncSocketDelegate::onSocketDidDisconnect(AsyncSocket *) {}

bool AsyncSocketDelegate::onSocketWillConnect(AsyncSocket *) {
    return true;
}

void AsyncSocketDelegate::onSocketDidConnectToHost(AsyncSocket *, const QString &, quint16) {}

void AsyncSocketDelegate::onSocketDidReadData(AsyncSocket *, const QByteArray &, qint64) {}

void AsyncSocketDelegate::onSocketDidReadPartialDataOfLength(AsyncSocket *, quint64, qint64) {}

void AsyncSocketDelegate::onSocketDidWriteDataWithTag(AsyncSocket *, qint64) {}

void AsyncSocketDelegate::onSocketDidWritePartialDataOfLength(AsyncSocket *, quint64, qint64) {}

// 0.0 is not a positive extension, so a read that reaches its time-out ends instead of being
// extended.
double AsyncSocketDelegate::onSocketShouldTimeoutReadWithTag(AsyncSocket *, qint64, double,
                                                             quint64) {
    return 0.0;
}

double AsyncSocketDelegate::onSocketShouldTimeoutWriteWithTag(AsyncSocket *, qint64, double,
                                                              quint64) {
    return 0.0;
}

} // namespace splitac::net
