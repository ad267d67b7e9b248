/*
 * Turns a method, URL text and parameters into a URL request. requestWithMethod parses the URL and
 * copies whichever request properties were assigned, then requestBySerializingRequest adds the
 * default header fields and puts the encoded parameters in the query or the body. The constructor
 * fills the two default fields: Accept-Language from the locale's UI languages, and User-Agent
 * from the application's name and version, the system description and a screen scale. User-Agent
 * is rebuilt whenever the scale changes. A custom query function, once set, takes precedence over
 * the built-in style until a style is chosen again.
 */
#include "net/http/HTTPRequestSerializer.h"

#include "net/http/QueryStringPair.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QStringEncoder>
#include <QSysInfo>

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdio>

namespace splitac::net {

namespace {

// True when every UTF-16 unit is below 0x80; an empty string counts as ASCII.
bool isASCII(const QString &text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

// "Any-Latin; Latin-ASCII; [:^ASCII:] Remove" through ICU; nothing when the transform fails.
std::optional<QString> transliterateToASCII(const QString &text) {
    // The transliterator is created on each call and freed by the unique_ptr; a failed creation
    // leaves the text to the caller's fallback.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> transliterator(icu::Transliterator::createInstance(
        icu::UnicodeString::fromUTF8("Any-Latin; Latin-ASCII; [:^ASCII:] Remove"), UTRANS_FORWARD,
        status));
    if (U_FAILURE(status) || !transliterator)
        return std::nullopt;
    // QString and icu::UnicodeString both hold UTF-16, so the units are copied across without
    // conversion.
    icu::UnicodeString buffer(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
    transliterator->transliterate(buffer);
    return QString(reinterpret_cast<const QChar *>(buffer.getBuffer()), buffer.length());
}

// The system's name and version, read once: QSysInfo reads them from a file on every call, and
// every new manager needs them for its User-Agent.
struct SystemDescription {
    QString productType = QSysInfo::productType();
    QString productVersion = QSysInfo::productVersion();
};

const SystemDescription &systemDescription() {
    // A function-local static is initialized once, on the first call, and the language makes that
    // initialization thread-safe.
    static const SystemDescription description;
    return description;
}

// Copied into each new serializer, which may then replace its own set without touching this one.
const QSet<QString> &defaultMethodsInURI() {
    static const QSet<QString> methods{QStringLiteral("GET"), QStringLiteral("HEAD"),
                                       QStringLiteral("DELETE")};
    return methods;
}

} // namespace

std::shared_ptr<HTTPRequestSerializer> HTTPRequestSerializer::serializer() {
    return std::make_shared<HTTPRequestSerializer>();
}

HTTPRequestSerializer::HTTPRequestSerializer()
    : methodsInURI_(defaultMethodsInURI()) {
    // Accept-Language is taken from the locale at construction only; a later locale change does
    // not update it.
    headers_.insert(QStringLiteral("Accept-Language"),
                    acceptLanguageHeader(QLocale().uiLanguages()));

    // Scale 1.0 here makes the User-Agent field exist from construction on.
    setScreenScale(1.0);
}

void HTTPRequestSerializer::setScreenScale(double scale) {
    // An application with no name set falls back to its executable's file name, and one with no
    // version set to "1.0".
    QString name = QCoreApplication::applicationName();
    if (name.isEmpty())
        name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = QStringLiteral("1.0");
    headers_.insert(QStringLiteral("User-Agent"),
                    userAgentHeader(name, version, systemDescription().productType,
                                    systemDescription().productVersion, scale));
}

HTTPRequestSerializer::~HTTPRequestSerializer() = default;

QString HTTPRequestSerializer::acceptLanguageHeader(const QStringList &preferredLanguages) {
    QStringList entries;
    for (qsizetype i = 0; i < preferredLanguages.size(); ++i) {
        // Weights fall by 0.1 per entry and "%0.1g" keeps one significant digit: ["en-US", "en",
        // "de"] gives "en-US;q=1, en;q=0.9, de;q=0.8".
        const float q = 1.0f + float(i) * -0.1f;
        char weight[32];
        std::snprintf(weight, sizeof weight, "%0.1g", double(q));
        entries.append(preferredLanguages.at(i) + QStringLiteral(";q=") +
                       QString::fromLatin1(weight));
        // The sixth entry, at q 0.5, ends the list, so later languages are dropped; an empty list
        // gives an empty string.
        if (q <= 0.5f)
            break;
    }
    return entries.join(QStringLiteral(", "));
}

QString HTTPRequestSerializer::userAgentHeader(const QString &name, const QString &version,
                                               const QString &model, const QString &systemVersion,
                                               double scale) {
    // The four text parts fill %1 to %4 in one call, and the scale is printed with two decimals,
    // so 2 becomes "Scale/2.00".
    const QString userAgent = QStringLiteral("%1/%2 (%3; iOS %4; Scale/%5)")
                                  .arg(name, version, model, systemVersion)
                                  .arg(scale, 0, 'f', 2);
    if (isASCII(userAgent))
        return userAgent;
    // Non-ASCII text is transliterated, then anything still outside ASCII is removed; if ICU
    // cannot build the transform, the original text is returned unchanged.
    return transliterateToASCII(userAgent).value_or(userAgent);
}

void HTTPRequestSerializer::setValue(const QString &value, const QString &field) {
    // A null QString removes the field, while an empty but non-null one stores an empty value.
    if (value.isNull())
        headers_.remove(field);
    else
        headers_.insert(field, value);
}

void HTTPRequestSerializer::setAuthorizationHeaderFieldWithUsername(const QString &username,
                                                                    const QString &password) {
    // The credentials are "username:password" in UTF-8, Base64-encoded, as HTTP Basic
    // authentication expects.
    const QByteArray credentials = (username + u':' + password).toUtf8().toBase64();
    setValue(QStringLiteral("Basic ") + QString::fromLatin1(credentials),
             QStringLiteral("Authorization"));
}

void HTTPRequestSerializer::clearAuthorizationHeader() {
    headers_.remove(QStringLiteral("Authorization"));
}

void HTTPRequestSerializer::setQueryStringSerializationWithStyle(
    QueryStringSerializationStyle style) {
    queryStringSerializationStyle_ = style;
    // Choosing a style clears any custom query function so that the style takes effect.
    queryStringSerialization_ = nullptr;
}

void HTTPRequestSerializer::setQueryStringSerializationWithBlock(
    QueryStringSerialization serialization) {
    queryStringSerialization_ = std::move(serialization);
}

std::optional<url_session::URLRequest>
HTTPRequestSerializer::requestWithMethod(const QString &method, const QString &urlString,
                                         const QVariant &parameters, platform::Error *error) const {
    // Unparseable text becomes an empty QUrl rather than a failure; requestBySerializingRequest
    // then appends no query to it.
    QUrl url(urlString, QUrl::StrictMode);
    if (!url.isValid())
        url = QUrl();
    URLRequest request(url);
    request.setHTTPMethod(method);
    // Each property is copied only if it was assigned here; otherwise the request keeps its own
    // default.
    if (allowsCellularAccess_)
        request.setAllowsCellularAccess(*allowsCellularAccess_);
    if (cachePolicy_)
        request.setCachePolicy(*cachePolicy_);
    if (httpShouldHandleCookies_)
        request.setHTTPShouldHandleCookies(*httpShouldHandleCookies_);
    if (httpShouldUsePipelining_)
        request.setHTTPShouldUsePipelining(*httpShouldUsePipelining_);
    if (networkServiceType_)
        request.setNetworkServiceType(*networkServiceType_);
    if (timeoutInterval_)
        request.setTimeoutInterval(*timeoutInterval_);
    return requestBySerializingRequest(request, parameters, error);
}

std::optional<url_session::URLRequest> HTTPRequestSerializer::requestBySerializingRequest(
    const URLRequest &request, const QVariant &parameters, platform::Error *error) const {
    URLRequest serialized = request;
    // The check is made on the incoming request, not the copy, so a field the caller already set
    // is never overwritten by a default.
    for (auto it = headers_.constBegin(); it != headers_.constEnd(); ++it) {
        if (request.valueForHTTPHeaderField(it.key()).isNull())
            serialized.setValue(it.value(), it.key());
    }

    std::optional<QString> query;
    // An invalid QVariant means no parameters and leaves query unset: the URL stays untouched for
    // URI methods, and the body is empty otherwise.
    if (parameters.isValid()) {
        if (queryStringSerialization_) {
            platform::Error serializationError;
            const QString text =
                queryStringSerialization_(request, parameters, &serializationError);
            // The custom function reports failure only by filling the error; its returned text is
            // then discarded and no request is produced.
            if (!serializationError.isNull()) {
                if (error)
                    *error = serializationError;
                return std::nullopt;
            }
            query = text;
        } else if (queryStringSerializationStyle_ == QueryStringSerializationStyle::Default) {
            query = QueryStringPair::queryStringFromParameters(parameters);
        }
    }

    // The method is upper-cased before lookup, so "get" is treated like "GET".
    if (methodsInURI_.contains(request.httpMethod().toUpper())) {
        if (query && !query->isEmpty() && serialized.url().isValid()) {
            const QUrl &url = serialized.url();
            const QString joined = url.toString(QUrl::FullyEncoded) +
                                   (url.hasQuery() ? QStringLiteral("&") : QStringLiteral("?")) +
                                   *query;
            const QUrl withQuery(joined, QUrl::StrictMode);
            // If the joined text does not parse strictly, the request ends up with an empty URL
            // rather than the unjoined one.
            serialized.setURL(withQuery.isValid() ? withQuery : QUrl());
        }
    } else {
        // A Content-Type already set by the caller or by the default headers is kept; only a
        // missing one gets the form type.
        if (serialized.valueForHTTPHeaderField(QStringLiteral("Content-Type")).isNull())
            serialized.setValue(QStringLiteral("application/x-www-form-urlencoded"),
                                QStringLiteral("Content-Type"));
        QStringEncoder encoder(stringEncoding_);
        // Without parameters the body is the encoding of an empty string, so it is empty.
        serialized.setHTTPBody(encoder.encode(query.value_or(QString())));
    }
    return serialized;
}

} // namespace splitac::net
