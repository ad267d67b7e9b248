/*
 * Maps URL-loading error codes to the platform's description texts and builds errors of that
 * domain, including errors translated from Qt network reply failures. make() is the single
 * builder: fromNetworkError picks a code with codeForNetworkError, passes it to make() and then
 * adds the stack's own text. Every error therefore carries the code's description and, for a
 * usable URL, the failing URL as both a QUrl and text.
 */
#include "platform/url_session/URLError.h"

namespace splitac::url_session {

const QString URLError::Domain = QStringLiteral("NSURLErrorDomain");

// Codes without a case here fall to the default text, including Unknown (-1) and 0. BadURL and
// UnsupportedURL get the same text.
QString URLError::description(qint64 code) {
    switch (code) {
    case Cancelled:
        return QStringLiteral("cancelled");
    case BadURL:
        return QStringLiteral("unsupported URL");
    case TimedOut:
        return QStringLiteral("The request timed out.");
    case UnsupportedURL:
        return QStringLiteral("unsupported URL");
    case CannotFindHost:
        return QStringLiteral("A server with the specified hostname could not be found.");
    case CannotConnectToHost:
        return QStringLiteral("Could not connect to the server.");
    case NetworkConnectionLost:
        return QStringLiteral("The network connection was lost.");
    case HTTPTooManyRedirects:
        return QStringLiteral("too many HTTP redirects");
    case NotConnectedToInternet:
        return QStringLiteral("The Internet connection appears to be offline.");
    case BadServerResponse:
        return QStringLiteral("The server returned a bad response.");
    case CannotDecodeContentData:
        return QStringLiteral("cannot decode raw data");
    case DataLengthExceedsMaximum:
        return QStringLiteral("resource exceeds maximum size");
    case SecureConnectionFailed:
        return QStringLiteral("An SSL error has occurred and a secure connection to the server "
                              "cannot be made.");
    default:
        return QStringLiteral("unknown error");
    }
}

platform::Error URLError::make(qint64 code, const QUrl &url) {
    QVariantMap info{{platform::NSLocalizedDescriptionKey, description(code)}};
    // An empty or unparsable URL adds no failing-URL keys, so make(TimedOut) alone holds just the
    // description. The text form is fully encoded; for example, a space becomes %20.
    if (url.isValid() && !url.isEmpty()) {
        info.insert(NSURLErrorFailingURLErrorKey, url);
        info.insert(NSURLErrorFailingURLStringErrorKey, url.toString(QUrl::FullyEncoded));
    }
    return platform::Error(Domain, code, info);
}

// NoError gives 0, which no member of Code uses. Proxy failures share the codes of their direct
// counterparts, and an insecure redirect is reported as too many redirects.
qint64 URLError::codeForNetworkError(QNetworkReply::NetworkError error, const QString &qtText) {
    switch (error) {
    case QNetworkReply::NoError:
        return 0;
    case QNetworkReply::OperationCanceledError:
        return Cancelled;
    case QNetworkReply::TimeoutError:
        return TimedOut;
    case QNetworkReply::HostNotFoundError:
        return CannotFindHost;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return CannotConnectToHost;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProxyConnectionClosedError:
        return NetworkConnectionLost;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return NotConnectedToInternet;
    case QNetworkReply::SslHandshakeFailedError:
        return SecureConnectionFailed;
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return HTTPTooManyRedirects;
    case QNetworkReply::ProtocolUnknownError:
        return UnsupportedURL;
    case QNetworkReply::ProxyTimeoutError:
        return TimedOut;
    case QNetworkReply::UnknownNetworkError:
        // The socket layer reports ENETUNREACH / ENETDOWN as "Network unreachable" and
        // EHOSTUNREACH as "Host unreachable", both under the generic network error.
        if (qtText.contains(QLatin1String("Network unreachable"), Qt::CaseInsensitive) ||
            qtText.contains(QLatin1String("Network is down"), Qt::CaseInsensitive))
            return NotConnectedToInternet;
        // The checks run in order and ignore case. A text holding both "Network is down" and "Host
        // unreachable" yields -1009, because the network test comes first.
        if (qtText.contains(QLatin1String("Host unreachable"), Qt::CaseInsensitive))
            return CannotConnectToHost;
        // Any other generic failure text gives Unknown (-1), whose description is "unknown error".
        return Unknown;
    default:
        return Unknown;
    }
}

platform::Error URLError::fromNetworkError(QNetworkReply::NetworkError error, const QString &qtText,
                                           const QUrl &url) {
    // The stack's text is stored even when the code is known. For example, a TimeoutError becomes
    // -1001 with the platform text as description and Qt's own wording under the
    // transport-description key.
    return make(codeForNetworkError(error, qtText), url)
        .withUserInfo(URLErrorTransportDescriptionKey, qtText);
}

} // namespace splitac::url_session
