#pragma once

#include "platform/url_session/HTTPResponseParser.h"
#include "platform/url_session/Transfer.h"

#include <QAbstractSocket>
#include <QObject>

#include <optional>

class QNetworkCookieJar;
class QTcpSocket;

namespace splitac::url_session {

class HTTPConnectionPool;

// A request spoken as HTTP/1.1 over a plain TCP connection by the network thread itself, without
// another thread in between: the common case (the checksum service, the network probe) at a
// fraction of a general access manager's cost. Connections are kept for the next request to the
// same server; one that the server had closed while it was idle is replaced and the request sent
// again when no byte of a response had come. Follows redirects to other plain HTTP addresses (a
// redirect elsewhere is handed on as the response it is) and keeps cookies in the shared jar.
class PlainHTTPTransfer final : public QObject, public Transfer {
    Q_OBJECT
public:
    PlainHTTPTransfer(HTTPConnectionPool &connections, QNetworkCookieJar &cookies,
                      TransferRequest request, TransferEvents events);
    ~PlainHTTPTransfer() override;

    // Whether a request is one this transfer speaks: plain http, no credentials in the URL, and
    // not one to be answered from a cache only.
    static bool handles(const TransferRequest &request);

    static constexpr int MaxRedirects = 50;

    void start() override;
    void abort() override;

private:
    // Sends the current request on a kept connection when one is there (and mayReuse), else on a
    // new one.
    void begin(bool mayReuse);
    void send();
    QByteArray requestHead() const;
    void onReadyRead();
    void onBytesWritten(qint64 bytes);
    void onDisconnected();
    void onSocketError(QAbstractSocket::SocketError error);
    // The head has come: keeps its cookies and decides whether it is a redirect to follow.
    void headArrived();
    void responseDone(bool cleanEnd);
    // The connection failed before the response was read: sends again once on a new connection
    // when a kept one had gone stale, else fails.
    void connectionFailed(const platform::Error &error);
    void fail(const platform::Error &error);
    // Lets go of the socket, keeping it for the next request when keep.
    void release(bool keep);

    HTTPConnectionPool &connections_;
    QNetworkCookieJar &cookies_;
    TransferRequest request_; // what is sent now: redirects change it
    const QUrl originalURL_;
    const TransferEvents events_;
    QTcpSocket *socket_ = nullptr;
    std::optional<HTTPResponseParser> parser_;
    std::optional<QUrl> redirectTo_;
    bool reused_ = false;
    bool resent_ = false;
    bool headSeen_ = false;
    bool ended_ = false;
    int redirects_ = 0;
    qint64 headBytes_ = 0;
    qint64 written_ = 0;
};

} // namespace splitac::url_session
