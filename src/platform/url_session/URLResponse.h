#pragma once

#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QUrl>

namespace splitac::url_session {

// The metadata of a response. A response made by the HTTP transport is an HTTP response (status
// code and header fields); other responses only carry URL, MIME type and length.
class URLResponse final {
public:
    URLResponse() = default;
    // An HTTP response; the MIME type and text encoding are taken from "Content-Type".
    static URLResponse http(const QUrl &url, int statusCode,
                            const QList<QPair<QString, QString>> &headerFields);
    // A response of another protocol.
    static URLResponse plain(const QUrl &url, const QString &mimeType, qint64 expectedLength);

    bool isHTTP() const { return isHTTP_; }
    const QUrl &url() const { return url_; }
    int statusCode() const { return statusCode_; }
    // Lower-case type and subtype, without parameters; null when the response names none.
    const QString &mimeType() const { return mimeType_; }
    // The charset parameter of "Content-Type"; null when absent.
    const QString &textEncodingName() const { return textEncodingName_; }
    // "Content-Length", or -1 when unknown.
    qint64 expectedContentLength() const { return expectedContentLength_; }
    const QList<QPair<QString, QString>> &allHeaderFields() const { return headers_; }
    QString valueForHTTPHeaderField(const QString &field) const;

    // The reason phrase for a status code, in the platform's lower-case wording.
    static QString localizedStringForStatusCode(int statusCode);

    bool operator==(const URLResponse &other) const = default;

private:
    bool isHTTP_ = false;
    QUrl url_;
    int statusCode_ = 0;
    QString mimeType_;
    QString textEncodingName_;
    qint64 expectedContentLength_ = -1;
    QList<QPair<QString, QString>> headers_;
};

} // namespace splitac::url_session

Q_DECLARE_METATYPE(splitac::url_session::URLResponse)
