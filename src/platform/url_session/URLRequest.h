#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QNetworkRequest>
#include <QPair>
#include <QString>
#include <QUrl>

namespace splitac::url_session {

// What a data task asks for: URL, method, header fields (looked up ignoring letter case), body and
// the per-request transport settings. A value type: copies are independent.
class URLRequest final {
public:
    enum class CachePolicy : quint32 {
        UseProtocolCachePolicy = 0,
        ReloadIgnoringLocalCacheData = 1,
        ReturnCacheDataElseLoad = 2,
        ReturnCacheDataDontLoad = 3,
    };
    enum class NetworkServiceType : quint32 { Default = 0, Background = 3, ResponsiveData = 6 };

    // Seconds the whole request may take (a deadline from its start, however its answer trickles
    // in) before it fails with -1001.
    static constexpr double DefaultTimeoutInterval = 60.0;

    URLRequest() = default;
    explicit URLRequest(QUrl url);

    // An invalid QUrl stands for "no URL" (text that does not parse).
    const QUrl &url() const { return url_; }
    void setURL(const QUrl &url) { url_ = url; }

    const QString &httpMethod() const { return httpMethod_; }
    void setHTTPMethod(const QString &method) { httpMethod_ = method; }

    // Header fields in the order they were first set; names keep the spelling first given.
    const QList<QPair<QString, QString>> &allHTTPHeaderFields() const { return headers_; }
    // The value of a field, compared ignoring case; a null QString when absent.
    QString valueForHTTPHeaderField(const QString &field) const;
    // Sets (or, with a null value, removes) a field, replacing any spelling of the same name.
    void setValue(const QString &value, const QString &field);

    const QByteArray &httpBody() const { return httpBody_; }
    void setHTTPBody(const QByteArray &body) { httpBody_ = body; }

    double timeoutInterval() const { return timeoutInterval_; }
    void setTimeoutInterval(double seconds) { timeoutInterval_ = seconds; }
    CachePolicy cachePolicy() const { return cachePolicy_; }
    void setCachePolicy(CachePolicy policy) { cachePolicy_ = policy; }
    // Has no effect here: Qt has no per-request control of the kind of network used.
    bool allowsCellularAccess() const { return allowsCellularAccess_; }
    void setAllowsCellularAccess(bool allows) { allowsCellularAccess_ = allows; }
    bool httpShouldHandleCookies() const { return httpShouldHandleCookies_; }
    void setHTTPShouldHandleCookies(bool handle) { httpShouldHandleCookies_ = handle; }
    bool httpShouldUsePipelining() const { return httpShouldUsePipelining_; }
    void setHTTPShouldUsePipelining(bool use) { httpShouldUsePipelining_ = use; }
    // Has no effect here: Qt has no per-request traffic class.
    NetworkServiceType networkServiceType() const { return networkServiceType_; }
    void setNetworkServiceType(NetworkServiceType type) { networkServiceType_ = type; }

    bool operator==(const URLRequest &other) const = default;

    // How the cache policy is carried out: the value of QNetworkRequest::CacheLoadControlAttribute.
    static QNetworkRequest::CacheLoadControl cacheLoadControl(CachePolicy policy);

private:
    QUrl url_;
    QString httpMethod_ = QStringLiteral("GET");
    QList<QPair<QString, QString>> headers_;
    QByteArray httpBody_;
    double timeoutInterval_ = DefaultTimeoutInterval;
    CachePolicy cachePolicy_ = CachePolicy::UseProtocolCachePolicy;
    bool allowsCellularAccess_ = true;
    bool httpShouldHandleCookies_ = true;
    bool httpShouldUsePipelining_ = false;
    NetworkServiceType networkServiceType_ = NetworkServiceType::Default;
};

} // namespace splitac::url_session

Q_DECLARE_METATYPE(splitac::url_session::URLRequest)
