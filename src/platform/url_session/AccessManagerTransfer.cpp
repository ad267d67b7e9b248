/*
 * Drives one QNetworkReply and turns its signals into TransferEvents calls. start() builds the
 * request, arms the overall deadline timer and issues the request. onReadyRead passes body bytes
 * on, and onFinished drains the last bytes and reports the end; onDeadline and onRedirected can
 * end the exchange early. Each path that ends the exchange disconnects the reply and clears
 * reply_, and each handler returns at once when reply_ is null, so no end is reported twice or
 * after abort().
 */
#include "platform/url_session/AccessManagerTransfer.h"

#include "platform/url_session/URLError.h"

#include <QNetworkRequest>

namespace splitac::url_session {

namespace {

// Failures of the network layer and of proxies; the other reply errors stand for an HTTP status
// and are a delivered response, not a transport failure.
bool isTransportError(QNetworkReply::NetworkError error) {
    // Compares enum values: the connection and proxy error codes are all numbered below
    // ContentAccessDenied, where the errors that answer an HTTP status begin.
    return error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

// Whether the request carries something of the caller's that only its own server may see.
bool carriesCredentials(const TransferRequest &request) {
    if (!request.url.userInfo().isEmpty())
        return true;
    for (const auto &[name, value] : request.headerFields) {
        // Field names compare case-insensitively, so a field the caller named "cookie" counts as
        // well.
        if (name.compare("Authorization", Qt::CaseInsensitive) == 0 ||
            name.compare("Proxy-Authorization", Qt::CaseInsensitive) == 0 ||
            name.compare("Cookie", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool sameOrigin(const QUrl &a, const QUrl &b) {
    const auto defaultPort = [](const QUrl &url) {
        return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(defaultPort(a)) == b.port(defaultPort(b));
}

} // namespace

AccessManagerTransfer::AccessManagerTransfer(QNetworkAccessManager &manager,
                                             TransferRequest request, TransferEvents events)
    : manager_(manager)
    , request_(std::move(request))
    , events_(std::move(events)) {
    deadline_.setSingleShot(true);
    deadline_.setTimerType(Qt::PreciseTimer);
    connect(&deadline_, &QTimer::timeout, this, &AccessManagerTransfer::onDeadline);
}

AccessManagerTransfer::~AccessManagerTransfer() {
    abort();
}

void AccessManagerTransfer::start() {
    QNetworkRequest networkRequest(request_.url);
    for (const auto &[name, value] : request_.headerFields)
        networkRequest.setRawHeader(name, value);
    // Manual keeps the manager's cookie jar out of this request both ways: no stored cookie is
    // added and no Set-Cookie is saved.
    if (!request_.handlesCookies) {
        networkRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute,
                                    QNetworkRequest::Manual);
        networkRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute,
                                    QNetworkRequest::Manual);
    }
    networkRequest.setAttribute(QNetworkRequest::HttpPipeliningAllowedAttribute,
                                request_.usesPipelining);
    networkRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                                URLRequest::cacheLoadControl(request_.cachePolicy));
    // With UserVerifiedRedirectPolicy the manager stops at each redirect until redirectAllowed()
    // is emitted; onRedirected makes that choice.
    const bool checksRedirects = carriesCredentials(request_);
    if (checksRedirects)
        networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                    QNetworkRequest::UserVerifiedRedirectPolicy);

    // The timer starts before the request is issued, so waiting for a connection counts toward the
    // deadline.
    if (request_.deadline.count() > 0)
        deadline_.start(request_.deadline);
    if (request_.method == "GET" && request_.body.isEmpty())
        reply_ = manager_.get(networkRequest);
    else if (request_.method == "HEAD" && request_.body.isEmpty())
        reply_ = manager_.head(networkRequest);
    else
        reply_ = manager_.sendCustomRequest(networkRequest, request_.method, request_.body);

    connect(reply_, &QNetworkReply::readyRead, this, &AccessManagerTransfer::onReadyRead);
    connect(reply_, &QNetworkReply::finished, this, &AccessManagerTransfer::onFinished);
    connect(reply_, &QNetworkReply::uploadProgress, this,
            [this](qint64 sent, qint64 total) { events_.bodySent(sent, total); });
    if (checksRedirects)
        connect(reply_, &QNetworkReply::redirected, this, &AccessManagerTransfer::onRedirected);
}

void AccessManagerTransfer::onRedirected(const QUrl &target) {
    if (!reply_)
        return;
    // What the manager's own policy allows, and only where the caller's credentials belong.
    const bool lessSafe =
        request_.url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
        target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0;
    // A redirect is followed only when the target keeps the scheme, host and port (with default
    // ports filled in) and does not leave https.
    if (!lessSafe && sameOrigin(request_.url, target)) {
        emit reply_->redirectAllowed();
        return;
    }
    // The redirect is the answer: its status and fields, without its body.
    deadline_.stop();
    // This must come before abort(), which releases the reply whose 3xx status and fields are read
    // here; its body is never passed on.
    reportResponse();
    abort();
    events_.finished({});
}

void AccessManagerTransfer::abort() {
    deadline_.stop();
    if (!reply_)
        return;
    // Disconnecting first keeps the finished signal that the abort makes the reply emit away from
    // onFinished. deleteLater is needed because abort() can run inside the reply's own redirected
    // signal.
    reply_->disconnect(this);
    reply_->abort();
    reply_->deleteLater();
    reply_ = nullptr;
}

void AccessManagerTransfer::onDeadline() {
    if (!reply_)
        return;
    abort();
    events_.finished(URLError::make(URLError::TimedOut, request_.url));
}

void AccessManagerTransfer::reportResponse() {
    if (responseReported_ || !reply_)
        return;
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    responseReported_ = true;
    QList<QPair<QString, QString>> headers;
    const auto pairs = reply_->rawHeaderPairs();
    for (const auto &[name, value] : pairs)
        headers.append({QString::fromLatin1(name), QString::fromUtf8(value)});
    events_.response(reply_->url(), status.toInt(), headers);
}

void AccessManagerTransfer::onReadyRead() {
    if (!reply_ || !reply_->isOpen())
        return;
    const QByteArray data = reply_->readAll();
    if (data.isEmpty())
        return;
    // Reporting the head here, with the first body bytes, makes the response event come before any
    // data event.
    reportResponse();
    events_.data(data);
}

void AccessManagerTransfer::onFinished() {
    if (!reply_)
        return;
    deadline_.stop();
    onReadyRead();
    platform::Error error;
    const QNetworkReply::NetworkError replyError = reply_->error();
    const bool hasStatus = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    // An HTTP error status such as 404 also sets a reply error, but with a status it counts as a
    // delivered response, reported with a null error. Only a transport failure, or an error that
    // came with no status, becomes a URLError.
    if (replyError != QNetworkReply::NoError && (isTransportError(replyError) || !hasStatus))
        error = URLError::fromNetworkError(replyError, reply_->errorString(), request_.url);
    else
        reportResponse();
    // reply_ is cleared before finished is called, so a handler that calls abort() from there
    // finds nothing left to do.
    reply_->disconnect(this);
    reply_->deleteLater();
    reply_ = nullptr;
    events_.finished(error);
}

} // namespace splitac::url_session
