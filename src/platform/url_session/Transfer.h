#pragma once

#include "platform/Error.h"
#include "platform/url_session/URLRequest.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>

namespace splitac::url_session {

// What a transfer sends: the request as the session prepared it, with the session's additional
// header fields merged in. No field name or value holds a line break.
struct TransferRequest {
    QByteArray method;
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headerFields;
    QByteArray body;
    bool handlesCookies = true;
    bool usesPipelining = false;
    URLRequest::CachePolicy cachePolicy = URLRequest::CachePolicy::UseProtocolCachePolicy;
};

// What a transfer reports, in this order: the response head once, body bytes as they arrive,
// the body bytes sent so far (for a request with a body; a count may repeat), then the end, exactly
// once: a null error for a response read whole, or the transport failure. Nothing is reported after
// abort().
struct TransferEvents {
    std::function<void(const QUrl &url, int statusCode,
                       const QList<QPair<QString, QString>> &headerFields)>
        response;
    std::function<void(const QByteArray &data)> data;
    std::function<void(qint64 sent, qint64 total)> bodySent;
    std::function<void(const platform::Error &error)> finished;
};

// One request on the wire, on the network thread: started once, reporting through its events.
class Transfer {
public:
    virtual ~Transfer() = default;
    virtual void start() = 0;
    // Stops the exchange at once and reports nothing more.
    virtual void abort() = 0;

protected:
    Transfer() = default;
    Transfer(const Transfer &) = delete;
    Transfer &operator=(const Transfer &) = delete;
};

} // namespace splitac::url_session
