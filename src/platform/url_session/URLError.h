#pragma once

#include "platform/Error.h"

#include <QNetworkReply>
#include <QString>
#include <QUrl>

namespace splitac::url_session {

// User-info key of the URL a transport error happened on (a QUrl).
inline const QString NSURLErrorFailingURLErrorKey = QStringLiteral("NSErrorFailingURLKey");
// User-info key of the same URL as text.
inline const QString NSURLErrorFailingURLStringErrorKey =
    QStringLiteral("NSErrorFailingURLStringKey");
// User-info key of the network stack's own wording of the failure, kept for diagnosis.
inline const QString URLErrorTransportDescriptionKey =
    QStringLiteral("splitac.url_session.transportDescription");

// The URL-loading error domain: transport failures carry the platform's codes and texts, so
// callers can recognise them (the offline text in particular) by code or by description.
class URLError final {
public:
    URLError() = delete;

    static const QString Domain; // "NSURLErrorDomain"

    enum Code : qint64 {
        Unknown = -1,
        Cancelled = -999,
        BadURL = -1000,
        TimedOut = -1001,
        UnsupportedURL = -1002,
        CannotFindHost = -1003,
        CannotConnectToHost = -1004,
        NetworkConnectionLost = -1005,
        HTTPTooManyRedirects = -1007,
        NotConnectedToInternet = -1009,
        BadServerResponse = -1011,
        CannotDecodeContentData = -1016,
        DataLengthExceedsMaximum = -1103,
        SecureConnectionFailed = -1200,
    };

    // The platform's text for a code ("The request timed out." for -1001 and so on).
    static QString description(qint64 code);
    // An error of this domain with the platform text and, when url is valid, the failing URL.
    static platform::Error make(qint64 code, const QUrl &url = {});
    // The code a network-stack failure becomes. qtText is the stack's error string: a socket that
    // failed with "Network unreachable" means no network is up (not connected, -1009).
    static qint64 codeForNetworkError(QNetworkReply::NetworkError error, const QString &qtText);
    // make() for a network-stack failure, with the stack's text kept in the user info.
    static platform::Error fromNetworkError(QNetworkReply::NetworkError error,
                                            const QString &qtText, const QUrl &url);
};

} // namespace splitac::url_session
