#pragma once

#include "platform/Error.h"
#include "platform/url_session/URLResponse.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringConverter>

#include <memory>
#include <optional>

namespace splitac::net {

// Error domain of rejected responses (codes -1011 for the status, -1016 for the content type).
inline const QString HTTPResponseSerializationErrorDomain =
    QStringLiteral("splitac.error.serialization.response");
// User-info key of the rejected response (a url_session::URLResponse).
inline const QString FailingURLResponseErrorKey =
    QStringLiteral("splitac.serialization.response.error.response");
// User-info key of the rejected response's body (a QByteArray).
inline const QString FailingURLResponseDataErrorKey =
    QStringLiteral("splitac.serialization.response.error.data");

// Accepts or rejects a completed response by its status code and MIME type and hands the body on
// unchanged. Configure it before use; afterwards it is only read (from any thread).
class HTTPResponseSerializer {
public:
    using URLResponse = url_session::URLResponse;

    static std::shared_ptr<HTTPResponseSerializer> serializer();
    HTTPResponseSerializer();
    virtual ~HTTPResponseSerializer();
    Q_DISABLE_COPY_MOVE(HTTPResponseSerializer)

    QStringConverter::Encoding stringEncoding() const { return stringEncoding_; }
    void setStringEncoding(QStringConverter::Encoding encoding) { stringEncoding_ = encoding; }

    // Status codes that count as success (200 to 299); none accepts every code.
    const std::optional<QSet<int>> &acceptableStatusCodes() const { return statusCodes_; }
    void setAcceptableStatusCodes(const std::optional<QSet<int>> &codes) { statusCodes_ = codes; }
    // MIME types that count as acceptable, compared exactly; none (the default) accepts all.
    const std::optional<QSet<QString>> &acceptableContentTypes() const { return contentTypes_; }
    void setAcceptableContentTypes(const std::optional<QSet<QString>> &types) {
        contentTypes_ = types;
    }

    // True when the response is acceptable. Otherwise the error slot, when given, receives the
    // rejection, which is null for an unacceptable type with an empty body. data may be null
    // (no body object). Only HTTP responses are checked.
    virtual bool validateResponse(const std::optional<URLResponse> &response,
                                  const QByteArray *data, platform::Error *error) const;
    // Validates, then returns the body unchanged whatever the outcome.
    virtual QByteArray responseObjectForResponse(const std::optional<URLResponse> &response,
                                                 const QByteArray &data,
                                                 platform::Error *error) const;

    // error with underlying added under NSUnderlyingErrorKey, unless error already has one;
    // underlying itself when error is null.
    static platform::Error errorWithUnderlyingError(const platform::Error &error,
                                                    const platform::Error &underlying);

private:
    QStringConverter::Encoding stringEncoding_ = QStringConverter::Utf8;
    std::optional<QSet<int>> statusCodes_;
    std::optional<QSet<QString>> contentTypes_;
};

} // namespace splitac::net

Q_DECLARE_METATYPE(std::shared_ptr<splitac::net::HTTPResponseSerializer>)
