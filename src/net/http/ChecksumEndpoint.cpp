/*
 * Holds the checksum service's base URL and checks user-given URL text, allowing only scheme, host
 * and port. It builds the request URL for each value and sends GET requests through a session
 * manager. That manager is made on the first request and cached in a mutable member, so the const
 * get can keep it. The time-out and screen-scale setters drop the manager, so the next get
 * rebuilds it with the new settings. Failures can be tested for the offline case by walking the
 * error's chain of wrapped errors.
 */
#include "net/http/ChecksumEndpoint.h"

#include "net/http/HTTPResponseSerializer.h"
#include "net/http/HTTPSessionManager.h"
#include "platform/url_session/URLError.h"

namespace splitac::net {

ChecksumEndpoint::ChecksumEndpoint()
    : base_(DefaultURL) {}

ChecksumEndpoint::ChecksumEndpoint(QString base)
    : base_(std::move(base)) {}

std::optional<ChecksumEndpoint> ChecksumEndpoint::fromString(const QString &text, QString *error) {
    const auto refuse = [&](const QString &why) -> std::optional<ChecksumEndpoint> {
        if (error)
            *error = QStringLiteral("invalid checksum service URL '%1': %2").arg(text, why);
        return std::nullopt;
    };
    // StrictMode rejects text that tolerant parsing would repair, so such text reaches the refusal
    // below with QUrl's own error string.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return refuse(QStringLiteral("give it as http://HOST:PORT (%1)").arg(url.errorString()));
    if (url.scheme() != QStringLiteral("http"))
        return refuse(QStringLiteral("it must start with http://"));
    if (url.host().isEmpty())
        return refuse(QStringLiteral("it names no host"));
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment() ||
        !(url.path().isEmpty() || url.path() == QStringLiteral("/")))
        return refuse(QStringLiteral("give only http://HOST:PORT"));
    QUrl base;
    base.setScheme(url.scheme());
    base.setHost(url.host());
    base.setPort(url.port());
    return ChecksumEndpoint(base.toString(QUrl::FullyEncoded));
}

QString ChecksumEndpoint::requestURLFor(const QString &value) const {
    return base_ + Path + QStringLiteral("?crc=") +
           QString::fromLatin1(QUrl::toPercentEncoding(value));
}

bool ChecksumEndpoint::isOffline(const platform::Error &error) {
    // A few levels are plenty: the HTTP layers wrap a transport error at most once or twice.
    std::optional<platform::Error> current = error;
    // Stops at the first null or missing error, so an error that wraps nothing is checked only
    // once.
    for (int depth = 0; depth < 4 && current && !current->isNull(); ++depth) {
        if (current->domain() == url_session::URLError::Domain &&
            current->code() == url_session::URLError::NotConnectedToInternet)
            return true;
        current = current->underlyingError();
    }
    return false;
}

void ChecksumEndpoint::get(const QString &value, const Success &success,
                           const Failure &failure) const {
    // The manager is built and configured on first use only; later calls reuse it until a setter
    // resets it.
    if (!manager_) {
        manager_ = HTTPSessionManager::manager();
        auto serializer = HTTPResponseSerializer::serializer();
        serializer->setAcceptableContentTypes(
            QSet<QString>{QStringLiteral("text/html"), QStringLiteral("text/plain"),
                          QStringLiteral("application/json"), QStringLiteral("text/json")});
        manager_->setResponseSerializer(serializer);
        if (timeoutInterval_)
            manager_->requestSerializer()->setTimeoutInterval(*timeoutInterval_);
        if (screenScale_ != 1.0)
            manager_->requestSerializer()->setScreenScale(screenScale_);
    }
    // The manager keeps itself alive until its tasks have completed, whatever becomes of the
    // endpoint.
    manager_->GET(
        requestURLFor(value), QVariant(), nullptr,
        [success](const HTTPSessionManager::Task &, const QByteArray &body) {
            // A null callback is skipped, so a caller may pass only one of the two handlers; the
            // lambdas hold copies, not the caller's references.
            if (success)
                success(body);
        },
        [failure](const HTTPSessionManager::Task &, const platform::Error &error) {
            if (failure)
                failure(error);
        });
}

} // namespace splitac::net
