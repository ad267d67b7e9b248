/*
 * Decides whether a completed HTTP response is acceptable by comparing its MIME type and status
 * code with the configured sets, and returns the body unchanged either way. A rejection becomes an
 * error in the response-serialization domain. Its user info carries the message, the failing URL,
 * the response and, when present, the body. When both checks fail, the status error is the outer
 * one and the content-type error sits beneath it, joined through errorWithUnderlyingError.
 */
#include "net/http/HTTPResponseSerializer.h"

#include "platform/url_session/URLError.h"

#include <QCoreApplication>

namespace splitac::net {

using platform::Error;
using url_session::URLError;

namespace {

QVariantMap failureUserInfo(const QString &message, const url_session::URLResponse &response,
                            const QByteArray *data) {
    QVariantMap info{
        {platform::NSLocalizedDescriptionKey, message},
        {url_session::NSURLErrorFailingURLErrorKey, response.url()},
        {FailingURLResponseErrorKey, QVariant::fromValue(response)},
    };
    // The body key is added only when a body object exists, so a null data pointer leaves it out.
    if (data)
        info.insert(FailingURLResponseDataErrorKey, *data);
    return info;
}

} // namespace

std::shared_ptr<HTTPResponseSerializer> HTTPResponseSerializer::serializer() {
    return std::make_shared<HTTPResponseSerializer>();
}

HTTPResponseSerializer::HTTPResponseSerializer() {
    // Built once and shared: every manager makes a serializer.
    static const QSet<int> successCodes = [] {
        QSet<int> codes;
        // Holds 100 codes, 200 through 299; 300 is the first code outside the set.
        for (int code = 200; code < 300; ++code)
            codes.insert(code);
        return codes;
    }();
    statusCodes_ = successCodes;
}

HTTPResponseSerializer::~HTTPResponseSerializer() = default;

Error HTTPResponseSerializer::errorWithUnderlyingError(const Error &error,
                                                       const Error &underlying) {
    if (error.isNull())
        return underlying;
    if (underlying.isNull() || error.userInfo().contains(platform::NSUnderlyingErrorKey))
        return error;
    return error.withUserInfo(platform::NSUnderlyingErrorKey, QVariant::fromValue(underlying));
}

bool HTTPResponseSerializer::validateResponse(const std::optional<URLResponse> &response,
                                              const QByteArray *data, Error *error) const {
    bool valid = true;
    Error validationError;
    // Responses that are absent or not HTTP skip both checks and count as valid.
    if (response && response->isHTTP()) {
        const bool hasURL = response->url().isValid() && !response->url().isEmpty();
        const QString &mimeType = response->mimeType();
        const bool emptyBody = !data || data->isEmpty();
        // A type outside the set fails unless the response has neither a MIME type nor a body; a
        // null set accepts any type.
        if (contentTypes_ && !contentTypes_->contains(mimeType) &&
            !(mimeType.isNull() && emptyBody)) {
            // An error is built only when there is a body and a URL; otherwise the response is
            // still rejected but the error stays null.
            if (!emptyBody && hasURL) {
                const QString message =
                    QCoreApplication::translate("HTTPClient",
                                                "Request failed: unacceptable content-type: %1")
                        .arg(mimeType);
                validationError = errorWithUnderlyingError(
                    Error(HTTPResponseSerializationErrorDomain, URLError::CannotDecodeContentData,
                          failureUserInfo(message, *response, data)),
                    validationError);
            }
            valid = false;
        }
        const int status = response->statusCode();
        // Unlike the content-type check, a status outside the set is ignored entirely when the
        // response has no usable URL.
        if (statusCodes_ && !statusCodes_->contains(status) && hasURL) {
            const QString message =
                QCoreApplication::translate("HTTPClient", "Request failed: %1 (%2)")
                    .arg(URLResponse::localizedStringForStatusCode(status))
                    .arg(status);
            // validationError may already hold the content-type error, which is then attached
            // beneath this status error.
            validationError = errorWithUnderlyingError(
                Error(HTTPResponseSerializationErrorDomain, URLError::BadServerResponse,
                      failureUserInfo(message, *response, data)),
                validationError);
            valid = false;
        }
    }
    // The error slot is written only on rejection, so a caller's existing value survives a valid
    // response.
    if (!valid && error)
        *error = validationError;
    return valid;
}

QByteArray
HTTPResponseSerializer::responseObjectForResponse(const std::optional<URLResponse> &response,
                                                  const QByteArray &data, Error *error) const {
    // The validation result is dropped, so callers learn of a rejection only through the error
    // slot.
    validateResponse(response, &data, error);
    return data;
}

} // namespace splitac::net
