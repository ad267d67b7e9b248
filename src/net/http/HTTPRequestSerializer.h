#pragma once

#include "platform/Error.h"
#include "platform/url_session/URLRequest.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringConverter>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace splitac::net {

// Builds requests: adds the default header fields ("Accept-Language", "User-Agent" and the
// owner's own), copies the request properties the owner assigned, and encodes parameters into
// the query (GET, HEAD, DELETE) or a form body (every other method). Configure it before use;
// afterwards it is only read.
class HTTPRequestSerializer {
public:
    using URLRequest = url_session::URLRequest;
    // Replaces the default query encoding; reports failure through the error slot.
    using QueryStringSerialization = std::function<QString(
        const URLRequest &request, const QVariant &parameters, platform::Error *error)>;
    enum class QueryStringSerializationStyle : quint32 { Default = 0 };

    static std::shared_ptr<HTTPRequestSerializer> serializer();
    HTTPRequestSerializer();
    virtual ~HTTPRequestSerializer();
    Q_DISABLE_COPY_MOVE(HTTPRequestSerializer)

    // Encoding of form bodies (UTF-8 unless changed).
    QStringConverter::Encoding stringEncoding() const { return stringEncoding_; }
    void setStringEncoding(QStringConverter::Encoding encoding) { stringEncoding_ = encoding; }

    // Request properties copied onto every request once assigned here; unassigned ones keep the
    // request's own default. The cache policy becomes QNetworkRequest::CacheLoadControlAttribute;
    // cellular access and the network service type are carried along but have no effect here.
    void setAllowsCellularAccess(bool allows) { allowsCellularAccess_ = allows; }
    void setCachePolicy(URLRequest::CachePolicy policy) { cachePolicy_ = policy; }
    void setHTTPShouldHandleCookies(bool handle) { httpShouldHandleCookies_ = handle; }
    void setHTTPShouldUsePipelining(bool use) { httpShouldUsePipelining_ = use; }
    void setNetworkServiceType(URLRequest::NetworkServiceType type) { networkServiceType_ = type; }
    void setTimeoutInterval(double seconds) { timeoutInterval_ = seconds; }
    std::optional<bool> allowsCellularAccess() const { return allowsCellularAccess_; }
    std::optional<URLRequest::CachePolicy> cachePolicy() const { return cachePolicy_; }
    std::optional<bool> httpShouldHandleCookies() const { return httpShouldHandleCookies_; }
    std::optional<bool> httpShouldUsePipelining() const { return httpShouldUsePipelining_; }
    std::optional<URLRequest::NetworkServiceType> networkServiceType() const {
        return networkServiceType_;
    }
    std::optional<double> timeoutInterval() const { return timeoutInterval_; }

    // Methods whose parameters go into the URL; compared with the request's method upper-cased.
    const QSet<QString> &httpMethodsEncodingParametersInURI() const { return methodsInURI_; }
    void setHTTPMethodsEncodingParametersInURI(const QSet<QString> &methods) {
        methodsInURI_ = methods;
    }

    // A copy of the default header fields.
    QMap<QString, QString> httpRequestHeaders() const { return headers_; }
    // Stores a default header field; a null value removes it. Names are compared exactly.
    void setValue(const QString &value, const QString &field);
    QString value(const QString &field) const { return headers_.value(field); }
    void setAuthorizationHeaderFieldWithUsername(const QString &username, const QString &password);
    void clearAuthorizationHeader();

    void setQueryStringSerializationWithStyle(QueryStringSerializationStyle style);
    void setQueryStringSerializationWithBlock(QueryStringSerialization serialization);

    // A new request for method and URL text with the parameters encoded (an invalid parameters
    // QVariant means none), or nothing with the owner query function's error. Text that does not
    // parse as a URL gives a request without URL.
    virtual std::optional<URLRequest> requestWithMethod(const QString &method,
                                                        const QString &urlString,
                                                        const QVariant &parameters,
                                                        platform::Error *error) const;
    // A copy of request with the default header fields (fields already set win) and the
    // parameters encoded.
    virtual std::optional<URLRequest> requestBySerializingRequest(const URLRequest &request,
                                                                  const QVariant &parameters,
                                                                  platform::Error *error) const;

    // The "Accept-Language" value for languages, most preferred first: at most six entries
    // weighted 1 down to 0.5, joined by ", ".
    static QString acceptLanguageHeader(const QStringList &preferredLanguages);
    // Sets the "User-Agent" field for a screen of this scale (device pixels per logical pixel).
    // The field says 1.00 until told otherwise: this library knows no screen, so a program with
    // one passes its scale down (through ChecksumEndpoint::setScreenScale).
    void setScreenScale(double scale);

    // The "User-Agent" value, transliterated to ASCII when it holds other characters.
    static QString userAgentHeader(const QString &name, const QString &version,
                                   const QString &model, const QString &systemVersion,
                                   double scale);

private:
    QStringConverter::Encoding stringEncoding_ = QStringConverter::Utf8;
    std::optional<bool> allowsCellularAccess_;
    std::optional<URLRequest::CachePolicy> cachePolicy_;
    std::optional<bool> httpShouldHandleCookies_;
    std::optional<bool> httpShouldUsePipelining_;
    std::optional<URLRequest::NetworkServiceType> networkServiceType_;
    std::optional<double> timeoutInterval_;
    QSet<QString> methodsInURI_;
    QMap<QString, QString> headers_;
    QueryStringSerializationStyle queryStringSerializationStyle_ =
        QueryStringSerializationStyle::Default;
    QueryStringSerialization queryStringSerialization_;
};

} // namespace splitac::net
