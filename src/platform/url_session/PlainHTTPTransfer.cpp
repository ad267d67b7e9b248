/*
 * Runs one request as HTTP/1.1 over a raw TCP socket on the current thread. begin() takes a kept
 * socket from the pool or opens a new one, send() writes the head built by requestHead() together
 * with the body, and onReadyRead() feeds the arriving bytes to an HTTPResponseParser made fresh
 * for each exchange. headArrived() stores cookies and either reports the response or records a
 * plain-http redirect target, whose body is then dropped. responseDone() returns the socket to the
 * pool or closes it, then finishes or starts the next hop; socket failures go through
 * connectionFailed(), which may send once more on a new connection.
 */
#include "platform/url_session/PlainHTTPTransfer.h"

#include "platform/url_session/HTTPConnectionPool.h"
#include "platform/url_session/URLError.h"

#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QTcpSocket>

namespace splitac::url_session {

namespace {

// Used both to connect and as part of the pool key, and left out of the Host field when a URL
// names it explicitly.
constexpr quint16 DefaultPort = 80;

bool isPlainHTTP(const QUrl &url) {
    // Serves handles() and redirects alike: a redirect whose target fails this test is reported as
    // the response rather than followed.
    return url.isValid() && url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 &&
           !url.host().isEmpty() && url.userInfo().isEmpty();
}

// The access manager's name for a socket failure, so that both transports fail alike.
QNetworkReply::NetworkError replyErrorFor(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    default:
        // The text then tells a network that is down ("Network unreachable") from the rest.
        return QNetworkReply::UnknownNetworkError;
    }
}

// Only these are followed; a 300 or 304 reaches the caller as an ordinary response.
bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

PlainHTTPTransfer::PlainHTTPTransfer(HTTPConnectionPool &connections, QNetworkCookieJar &cookies,
                                     TransferRequest request, TransferEvents events)
    : connections_(connections)
    , cookies_(cookies)
    , request_(std::move(request))
    , originalURL_(request_.url)
    , events_(std::move(events)) {}

PlainHTTPTransfer::~PlainHTTPTransfer() {
    // A transfer destroyed mid-exchange aborts its socket instead of returning it to the pool.
    abort();
}

bool PlainHTTPTransfer::handles(const TransferRequest &request) {
    // This transfer reads no cache, so a request to be answered only from one is not taken.
    return isPlainHTTP(request.url) &&
           request.cachePolicy != URLRequest::CachePolicy::ReturnCacheDataDontLoad;
}

void PlainHTTPTransfer::start() {
    begin(true);
}

void PlainHTTPTransfer::abort() {
    // Set before releasing, so a handler still running reports nothing more; release(false) closes
    // the socket rather than pooling it.
    ended_ = true;
    release(false);
}

void PlainHTTPTransfer::begin(bool mayReuse) {
    const QString host = request_.url.host();
    // port(DefaultPort) gives 80 when the URL has no port, the same key release() uses when
    // keeping the socket.
    const quint16 port = quint16(request_.url.port(DefaultPort));
    socket_ = mayReuse ? connections_.take(host, port) : nullptr;
    reused_ = socket_ != nullptr;
    // A pooled socket is reparented to this transfer so it is deleted with it.
    if (socket_)
        socket_->setParent(this);
    else
        socket_ = new QTcpSocket(this);
    connect(socket_, &QTcpSocket::readyRead, this, &PlainHTTPTransfer::onReadyRead);
    connect(socket_, &QTcpSocket::bytesWritten, this, &PlainHTTPTransfer::onBytesWritten);
    connect(socket_, &QTcpSocket::disconnected, this, &PlainHTTPTransfer::onDisconnected);
    connect(socket_, &QTcpSocket::errorOccurred, this, &PlainHTTPTransfer::onSocketError);
    // A pooled socket is already connected, so the request goes out at once; a new one waits for
    // connected.
    if (reused_) {
        send();
        return;
    }
    connect(socket_, &QTcpSocket::connected, this, &PlainHTTPTransfer::send);
    socket_->connectToHost(host, port);
}

QByteArray PlainHTTPTransfer::requestHead() const {
    const QUrl &url = request_.url;
    QByteArray target =
        url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!target.startsWith('/'))
        target.prepend('/');
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // An IPv6 literal such as ::1 must be written in brackets, as [::1], to be told apart from a
    // port.
    if (host.contains(':'))
        host = '[' + host + ']';
    // url.port() is -1 when the URL has none, so the port appears only when given and not 80.
    if (url.port() >= 0 && url.port() != DefaultPort)
        host += ':' + QByteArray::number(url.port());

    QByteArray head = request_.method + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    bool hasCookie = false;
    for (const auto &[name, value] : request_.headerFields) {
        // Host and Content-Length are written by this code itself; a caller's copy would give the
        // server two values.
        if (name.compare("Host", Qt::CaseInsensitive) == 0 ||
            name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            continue;
        hasCookie = hasCookie || name.compare("Cookie", Qt::CaseInsensitive) == 0;
        head += name + ": " + value + "\r\n";
    }
    // Jar cookies are added only when the caller wrote no Cookie field, so an explicit one wins.
    if (request_.handlesCookies && !hasCookie) {
        QList<QByteArray> pairs;
        for (const QNetworkCookie &cookie : cookies_.cookiesForUrl(url))
            pairs.append(cookie.toRawForm(QNetworkCookie::NameAndValueOnly));
        if (!pairs.isEmpty())
            head += "Cookie: " + pairs.join("; ") + "\r\n";
    }
    const bool bodyMethod =
        request_.method == "POST" || request_.method == "PUT" || request_.method == "PATCH";
    // POST, PUT and PATCH always state a length, even "Content-Length: 0" for an empty body; other
    // methods only when they carry one.
    if (!request_.body.isEmpty() || bodyMethod)
        head += "Content-Length: " + QByteArray::number(request_.body.size()) + "\r\n";
    head += "\r\n";
    return head;
}

void PlainHTTPTransfer::send() {
    // A HEAD response carries no body whatever its fields say; the redirect target and head flag
    // are reset so a resend or next hop starts clean.
    parser_.emplace(request_.method == "HEAD");
    redirectTo_.reset();
    headSeen_ = false;
    const QByteArray head = requestHead();
    headBytes_ = head.size();
    written_ = 0;
    socket_->write(head + request_.body);
}

void PlainHTTPTransfer::onBytesWritten(qint64 bytes) {
    written_ += bytes;
    const qint64 total = request_.body.size();
    // written_ counts head and body bytes together. With a 100-byte head and a 1000-byte body, 600
    // bytes written gives sent 500; 40 bytes gives 0, and no event.
    const qint64 sent = std::clamp<qint64>(written_ - headBytes_, 0, total);
    if (total > 0 && sent > 0 && !ended_)
        events_.bodySent(sent, total);
}

void PlainHTTPTransfer::onReadyRead() {
    if (ended_ || !parser_)
        return;
    const QByteArray data = socket_->readAll();
    // used counts how many of data belong to this response; the rest are bytes the server sent
    // past it.
    const qsizetype used = parser_->feed(data);
    if (parser_->hasFailed()) {
        fail(URLError::make(URLError::BadServerResponse, originalURL_)
                 .withUserInfo(URLErrorTransportDescriptionKey, parser_->failure()));
        return;
    }
    if (parser_->hasHead() && !headSeen_)
        headArrived();
    const QByteArray body = parser_->takeBody();
    // The body of a redirect being followed is read but never passed on.
    if (!body.isEmpty() && !redirectTo_)
        events_.data(body);
    // Bytes after the response were not asked for: the connection cannot be trusted with more.
    if (parser_->isComplete())
        responseDone(used == data.size());
}

void PlainHTTPTransfer::headArrived() {
    headSeen_ = true;
    const HTTPResponseParser::Head &head = parser_->head();
    if (request_.handlesCookies) {
        for (const auto &[name, value] : head.fields) {
            if (name.compare("Set-Cookie", Qt::CaseInsensitive) == 0)
                cookies_.setCookiesFromUrl(QNetworkCookie::parseCookies(value), request_.url);
        }
    }
    const QByteArray location = head.value("Location");
    // A redirect status without a Location is reported as the response it is.
    if (isRedirect(head.statusCode) && !location.isEmpty()) {
        const QUrl target = request_.url.resolved(QUrl::fromEncoded(location));
        if (isPlainHTTP(target)) {
            redirectTo_ = target;
            return;
        }
    }
    QList<QPair<QString, QString>> fields;
    for (const auto &[name, value] : head.fields)
        fields.append({QString::fromLatin1(name), QString::fromUtf8(value)});
    events_.response(request_.url, head.statusCode, fields);
}

void PlainHTTPTransfer::responseDone(bool cleanEnd) {
    const int status = parser_->head().statusCode;
    // Kept only when the parser allows it and no extra bytes came. This must run before
    // request_.url changes, since release() keys the pool by it, and before begin(), so a redirect
    // to the same server can take this very socket back.
    release(cleanEnd && parser_->keepsConnection());
    parser_.reset();
    if (!redirectTo_) {
        ended_ = true;
        events_.finished({});
        return;
    }
    // With MaxRedirects at 50, the 51st redirect fails.
    if (++redirects_ > MaxRedirects) {
        fail(URLError::fromNetworkError(QNetworkReply::TooManyRedirectsError,
                                        QStringLiteral("too many redirects"), originalURL_));
        return;
    }
    // As browsers do: a 303, and a 301 or 302 answering a POST, are followed by a GET without the
    // body; 307 and 308 repeat the request as it was.
    if (status == 303 || ((status == 301 || status == 302) && request_.method == "POST")) {
        // A HEAD stays a HEAD, as its answer still must have no body.
        if (request_.method != "HEAD")
            request_.method = "GET";
        request_.body.clear();
        // Content-Type described the body just dropped.
        request_.headerFields.removeIf([](const QPair<QByteArray, QByteArray> &field) {
            return field.first.compare("Content-Type", Qt::CaseInsensitive) == 0;
        });
    }
    request_.url = *redirectTo_;
    // Each hop gets its own single resend on a stale connection.
    resent_ = false;
    begin(true);
}

void PlainHTTPTransfer::onDisconnected() {
    // Kept aside because onReadyRead() may release socket_ or replace it with the next hop's.
    QTcpSocket *const socket = socket_;
    if (ended_ || !parser_ || !socket)
        return;
    if (socket->bytesAvailable() > 0)
        onReadyRead();
    // Reading the last bytes may have ended the exchange, or moved it to another connection.
    if (ended_ || !parser_ || socket_ != socket)
        return;
    // Completes a body framed by the end of the connection; responseDone(false) then closes the
    // socket rather than pooling it.
    parser_->connectionClosed();
    if (parser_->isComplete()) {
        responseDone(false);
        return;
    }
    // Anything else means the response was cut short.
    connectionFailed(URLError::fromNetworkError(QNetworkReply::RemoteHostClosedError,
                                                socket_->errorString(), originalURL_));
}

void PlainHTTPTransfer::onSocketError(QAbstractSocket::SocketError error) {
    if (ended_)
        return;
    // A connection the server closed may still hold the last bytes of a response.
    if (error == QAbstractSocket::RemoteHostClosedError) {
        // The later of this and the disconnected signal finds ended_ set or a different socket_
        // and does nothing.
        onDisconnected();
        return;
    }
    connectionFailed(
        URLError::fromNetworkError(replyErrorFor(error), socket_->errorString(), originalURL_));
}

void PlainHTTPTransfer::connectionFailed(const platform::Error &error) {
    const bool nothingCame = !parser_ || !parser_->hasStarted();
    // Only a pooled socket with no response byte received is retried, and resent_ limits it to
    // once; begin(false) forces a new connection.
    if (reused_ && nothingCame && !resent_) {
        // The server closed the kept connection while it was idle, before this request reached it.
        resent_ = true;
        release(false);
        begin(false);
        return;
    }
    fail(error);
}

void PlainHTTPTransfer::fail(const platform::Error &error) {
    ended_ = true;
    release(false);
    events_.finished(error);
}

void PlainHTTPTransfer::release(bool keep) {
    // Calling this again after the socket is gone does nothing.
    if (!socket_)
        return;
    QTcpSocket *socket = std::exchange(socket_, nullptr);
    // The pooled or closing socket must no longer call into this transfer.
    socket->disconnect(this);
    if (keep) {
        connections_.keep(request_.url.host(), quint16(request_.url.port(DefaultPort)), socket);
        return;
    }
    socket->abort();
    // deleteLater, since this may run inside a signal of that very socket.
    socket->deleteLater();
}

} // namespace splitac::url_session
