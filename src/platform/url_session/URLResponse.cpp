/*
 * Builds response metadata. http() stores the status and header fields, then derives the MIME
 * type, text encoding and expected length from Content-Type and Content-Length. plain() sets only
 * URL, MIME type and length. Header lookup is a case-insensitive scan in order, and status codes
 * get a fixed reason phrase or else one for their class.
 */
#include "platform/url_session/URLResponse.h"

#include <QHash>

namespace splitac::url_session {

URLResponse URLResponse::http(const QUrl &url, int statusCode,
                              const QList<QPair<QString, QString>> &headerFields) {
    URLResponse response;
    response.isHTTP_ = true;
    response.url_ = url;
    response.statusCode_ = statusCode;
    response.headers_ = headerFields;

    const QString contentType = response.valueForHTTPHeaderField(QStringLiteral("Content-Type"));
    if (!contentType.isNull()) {
        // For 'Text/HTML; Charset="UTF-8"' the parts are the type and one parameter, giving
        // mimeType "text/html" and textEncodingName "utf-8". A non-null value always splits into
        // at least one part, so first() has an element.
        const QList<QStringView> parts = QStringView(contentType).split(u';');
        const QString type = parts.first().trimmed().toString().toLower();
        // A value like '; charset=utf-8' leaves the MIME type null but still reads the charset.
        if (!type.isEmpty())
            response.mimeType_ = type;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QStringView param = parts.at(i).trimmed();
            if (param.startsWith(u"charset=", Qt::CaseInsensitive)) {
                // mid(8) skips the eight characters of "charset=". Quotes are removed only when
                // they close both ends, and a later charset parameter overwrites an earlier one.
                QString charset = param.mid(8).trimmed().toString();
                if (charset.size() >= 2 && charset.startsWith(u'"') && charset.endsWith(u'"'))
                    charset = charset.mid(1, charset.size() - 2);
                response.textEncodingName_ = charset.toLower();
            }
        }
    }
    bool ok = false;
    // An absent field is a null string, which fails to parse and leaves ok false; that case and a
    // negative length both keep the default -1.
    const qint64 length =
        response.valueForHTTPHeaderField(QStringLiteral("Content-Length")).toLongLong(&ok);
    if (ok && length >= 0)
        response.expectedContentLength_ = length;
    return response;
}

// The result is not HTTP: status code 0, no header fields and no text encoding.
URLResponse URLResponse::plain(const QUrl &url, const QString &mimeType, qint64 expectedLength) {
    URLResponse response;
    response.url_ = url;
    response.mimeType_ = mimeType;
    response.expectedContentLength_ = expectedLength;
    return response;
}

QString URLResponse::valueForHTTPHeaderField(const QString &field) const {
    for (const auto &[name, value] : headers_) {
        if (name.compare(field, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QString URLResponse::localizedStringForStatusCode(int statusCode) {
    // Built once, on the first call, and shared by all later calls.
    static const QHash<int, QString> phrases{
        {100, QStringLiteral("continue")},
        {101, QStringLiteral("switching protocols")},
        {200, QStringLiteral("no error")},
        {201, QStringLiteral("created")},
        {202, QStringLiteral("accepted")},
        {203, QStringLiteral("non-authoritative information")},
        {204, QStringLiteral("no content")},
        {205, QStringLiteral("reset content")},
        {206, QStringLiteral("partial content")},
        {300, QStringLiteral("multiple choices")},
        {301, QStringLiteral("moved permanently")},
        {302, QStringLiteral("found")},
        {303, QStringLiteral("see other")},
        {304, QStringLiteral("not modified")},
        {305, QStringLiteral("needs proxy")},
        {307, QStringLiteral("redirected")},
        {400, QStringLiteral("bad request")},
        {401, QStringLiteral("unauthorized")},
        {402, QStringLiteral("payment required")},
        {403, QStringLiteral("forbidden")},
        {404, QStringLiteral("not found")},
        {405, QStringLiteral("method not allowed")},
        {406, QStringLiteral("unacceptable")},
        {407, QStringLiteral("proxy authentication required")},
        {408, QStringLiteral("request timed out")},
        {409, QStringLiteral("conflict")},
        {410, QStringLiteral("no longer exists")},
        {411, QStringLiteral("length required")},
        {412, QStringLiteral("precondition failed")},
        {413, QStringLiteral("request too large")},
        {414, QStringLiteral("requested URL too long")},
        {415, QStringLiteral("unsupported media type")},
        {416, QStringLiteral("requested range not satisfiable")},
        {417, QStringLiteral("expectation failed")},
        {500, QStringLiteral("internal server error")},
        {501, QStringLiteral("unimplemented")},
        {502, QStringLiteral("bad gateway")},
        {503, QStringLiteral("service unavailable")},
        {504, QStringLiteral("gateway timed out")},
        {505, QStringLiteral("unsupported version")},
    };
    const auto it = phrases.constFind(statusCode);
    if (it != phrases.constEnd())
        return *it;
    // Codes without their own phrase take their class: 418 gives "client error" and 299 gives
    // "success". Anything outside 100 to 599, such as 0, 600 or a negative code, gives "server
    // error".
    switch (statusCode / 100) {
    case 1:
        return QStringLiteral("informational");
    case 2:
        return QStringLiteral("success");
    case 3:
        return QStringLiteral("redirected");
    case 4:
        return QStringLiteral("client error");
    case 5:
        return QStringLiteral("server error");
    default:
        return QStringLiteral("server error");
    }
}

} // namespace splitac::url_session
