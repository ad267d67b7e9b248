#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace splitac::net {

class HTTPSessionManager;

// Where the checksum web service answers: an http URL with a host (and usually a port). Makes the
// request URL for one value, so the list screen's probe and every order ask the same service.
class ChecksumEndpoint final {
public:
    // The service on this machine, as the app uses it unless told otherwise.
    static inline const QString DefaultURL = QStringLiteral("http://127.0.0.1:8089");
    static inline const QString Path = QStringLiteral("/kelvorant/CRC16");

    ChecksumEndpoint();
    // Accepts "http://HOST[:PORT][/]"; anything else (another scheme, no host, a path, a query)
    // gives nothing and a clear reason in *error.
    static std::optional<ChecksumEndpoint> fromString(const QString &text,
                                                      QString *error = nullptr);

    // "http://HOST:PORT" as given.
    QString baseURL() const { return base_; }

    // Seconds a request may take before it fails as timed out; the HTTP client's default (60 s)
    // unless set.
    void setTimeoutInterval(double seconds) {
        timeoutInterval_ = seconds;
        manager_.reset(); // the next request makes a manager with the new time-out
    }

    // The screen scale the requests' User-Agent names; 1.0 unless a program with a screen sets it.
    void setScreenScale(double scale) {
        screenScale_ = scale;
        manager_.reset();
    }
    double screenScale() const { return screenScale_; }

    // The GET URL that asks for the checksum of value. The value is percent-encoded, so whatever a
    // stored record holds it stays the one query value (hexadecimal text is unchanged).
    QString requestURLFor(const QString &value) const;

    // The text the HTTP client gives a failure when no network is up (for messages only).
    static inline const QString OfflineDescription =
        QStringLiteral("The Internet connection appears to be offline.");
    // Whether the request failed because no network is up: the URL error "not connected to the
    // Internet" (-1009), on the error itself or on one it wraps. Decided by domain and code, so a
    // translated or reworded description changes nothing.
    static bool isOffline(const platform::Error &error);

    // Asks the service for value's checksum through the endpoint's session manager (made by the
    // first request, with a plain response serializer that accepts the four text content types,
    // and kept for the next ones). Exactly one handler runs, on the main thread: success with the
    // body as received, or failure.
    using Success = std::function<void(const QByteArray &body)>;
    using Failure = std::function<void(const platform::Error &error)>;
    void get(const QString &value, const Success &success, const Failure &failure) const;

private:
    explicit ChecksumEndpoint(QString base);

    QString base_;
    std::optional<double> timeoutInterval_;
    double screenScale_ = 1.0;
    // Every order asks through an endpoint: a manager of its own for each request would make a
    // session, a delegate queue and three serializers per order, on the thread that gives it.
    // Copies made after the first request share it; a copy given another time-out or screen
    // scale drops its share and makes its own.
    mutable std::shared_ptr<HTTPSessionManager> manager_;
};

} // namespace splitac::net
