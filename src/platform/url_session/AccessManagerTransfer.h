#pragma once

#include "platform/Error.h"
#include "platform/url_session/URLRequest.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>

namespace splitac::url_session {

// What a transfer sends: the request as the session prepared it, with the session's additional
// header fields merged in (no field name or value holds a line break), and its deadline.
struct TransferRequest {
    QByteArray method;
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headerFields;
    QByteArray body;
    bool handlesCookies = true;
    bool usesPipelining = false;
    URLRequest::CachePolicy cachePolicy = URLRequest::CachePolicy::UseProtocolCachePolicy;
    // How long the whole exchange may take from start(), however its bytes trickle; none when
    // zero.
    std::chrono::milliseconds deadline{0};
};

// What a transfer reports, in this order: the response head once, body bytes as they arrive,
// the body bytes sent so far (for a request with a body; a count may repeat), then the end, exactly
// once: a null error for a response read whole, or the transport failure (-1001 at the deadline).
// Nothing is reported after abort().
struct TransferEvents {
    std::function<void(const QUrl &url, int statusCode,
                       const QList<QPair<QString, QString>> &headerFields)>
        response;
    std::function<void(const QByteArray &data)> data;
    std::function<void(qint64 sent, qint64 total)> bodySent;
    std::function<void(const platform::Error &error)> finished;
};

// One request through Qt's network access manager, on the network thread, with an overall
// deadline: the manager's own transfer time-out only counts idle time, so an answer that trickles
// in a byte at a time would otherwise hold the request for as long as the server likes.
// Redirects follow the manager's policy (never to a less safe scheme). The manager sends every
// header field the caller set again to wherever a redirect points, so a request that carries the
// caller's credentials or cookies (Authorization, Proxy-Authorization, Cookie, or a user in the
// URL) follows a redirect only within its own origin; a redirect elsewhere is handed back as the
// response it is.
class AccessManagerTransfer final : public QObject {
    Q_OBJECT
public:
    AccessManagerTransfer(QNetworkAccessManager &manager, TransferRequest request,
                          TransferEvents events);
    ~AccessManagerTransfer() override;
    Q_DISABLE_COPY_MOVE(AccessManagerTransfer)

    void start();
    // Stops the exchange at once and reports nothing more.
    void abort();

private:
    void onReadyRead();
    void onFinished();
    void onRedirected(const QUrl &target);
    void onDeadline();
    void reportResponse();

    QNetworkAccessManager &manager_;
    const TransferRequest request_;
    const TransferEvents events_;
    QPointer<QNetworkReply> reply_;
    QTimer deadline_;
    bool responseReported_ = false;
};

} // namespace splitac::url_session
