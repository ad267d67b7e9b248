// Response validation: an HTTP URLResponse made from a fuzzed URL, status code, Content-Type and
// body, checked by HTTPResponseSerializer with and without a set of acceptable types. The verdict
// agrees with a plain reference of the rules (status in the acceptable set, or no URL to blame;
// type in the acceptable set, or no type and no body); a rejection names the status first
// (-1011), else the type (-1016) when there is a body and a URL; the body comes back unchanged;
// the MIME type is the lower-case type without parameters.
#include "FuzzSupport.h"

#include "net/http/HTTPResponseSerializer.h"
#include "platform/url_session/URLError.h"

using splitac::net::HTTPResponseSerializer;
using splitac::platform::Error;
using splitac::url_session::URLError;
using splitac::url_session::URLResponse;

namespace {

std::shared_ptr<HTTPResponseSerializer> anyType;
std::shared_ptr<HTTPResponseSerializer> jsonOnly;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    splitac::fuzz::ensureApplication();
    anyType = HTTPResponseSerializer::serializer();
    jsonOnly = HTTPResponseSerializer::serializer();
    jsonOnly->setAcceptableContentTypes(
        QSet<QString>{QStringLiteral("application/json"), QStringLiteral("text/plain")});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    splitac::fuzz::Reader in(data, size);
    const quint8 flags = in.byte();
    const int status = (flags & 1) ? int(in.u32()) : 100 + int(in.u16() % 500);
    const QUrl url = (flags & 2) ? QUrl() : QUrl(QString::fromUtf8(in.piece(40)));
    QList<QPair<QString, QString>> headers;
    if (flags & 4) {
        headers.append(
            {(flags & 8) ? QStringLiteral("content-TYPE") : QStringLiteral("Content-Type"),
             QString::fromUtf8(in.piece(60))});
    }
    if (flags & 16)
        headers.append({QStringLiteral("Content-Length"), QString::fromUtf8(in.piece(12))});
    const bool noBody = flags & 32;
    const QByteArray body = in.rest();

    const URLResponse response = URLResponse::http(url, status, headers);
    const QString &mime = response.mimeType();
    if (!mime.isNull()) {
        FUZZ_CHECK(!mime.isEmpty() && mime == mime.toLower() && !mime.contains(u';'));
        FUZZ_CHECK(mime == mime.trimmed());
    }
    FUZZ_CHECK(response.expectedContentLength() >= -1);
    FUZZ_CHECK(response.statusCode() == status && response.isHTTP());

    const bool hasURL = url.isValid() && !url.isEmpty();
    const bool emptyBody = noBody || body.isEmpty();
    const bool statusOk = (status >= 200 && status < 300) || !hasURL;
    for (const auto &serializer : {anyType, jsonOnly}) {
        const auto &types = serializer->acceptableContentTypes();
        const bool typeOk = !types || types->contains(mime) || (mime.isNull() && emptyBody);

        Error error;
        const bool valid = serializer->validateResponse(response, noBody ? nullptr : &body, &error);
        FUZZ_CHECK(valid == (statusOk && typeOk));
        if (valid) {
            FUZZ_CHECK(error.isNull());
        } else if (!statusOk) {
            FUZZ_CHECK(error.domain() == splitac::net::HTTPResponseSerializationErrorDomain);
            FUZZ_CHECK(error.code() == URLError::BadServerResponse);
        } else if (!emptyBody && hasURL) {
            FUZZ_CHECK(error.code() == URLError::CannotDecodeContentData);
        } else {
            FUZZ_CHECK(error.isNull()); // an unacceptable type with nothing to show for it
        }

        Error objectError;
        const QByteArray object =
            serializer->responseObjectForResponse(response, body, &objectError);
        FUZZ_CHECK(object == body);
        // A response that is not HTTP is never checked.
        FUZZ_CHECK(serializer->validateResponse(URLResponse::plain(url, mime, -1), &body, nullptr));
        FUZZ_CHECK(serializer->validateResponse(std::nullopt, &body, nullptr));
    }
    return 0;
}
