/*
 * Implements the URLRequest lookups. Header fields are a list of name-value pairs searched in
 * order, ignoring case, and the cache policy is translated into Qt's cache load control.
 */
#include "platform/url_session/URLRequest.h"

namespace splitac::url_session {

URLRequest::URLRequest(QUrl url)
    : url_(std::move(url)) {}

QString URLRequest::valueForHTTPHeaderField(const QString &field) const {
    for (const auto &[name, value] : headers_) {
        if (name.compare(field, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

void URLRequest::setValue(const QString &value, const QString &field) {
    for (auto it = headers_.begin(); it != headers_.end(); ++it) {
        if (it->first.compare(field, Qt::CaseInsensitive) != 0)
            continue;
        // Only the first matching entry is touched, and returning right after erasing leaves the
        // invalidated iterator unused. A null value removes the field, while an empty non-null
        // value keeps it with an empty value.
        if (value.isNull())
            headers_.erase(it);
        else
            it->second = value;
        return;
    }
    if (!value.isNull())
        headers_.append({field, value});
}

QNetworkRequest::CacheLoadControl URLRequest::cacheLoadControl(CachePolicy policy) {
    switch (policy) {
    case CachePolicy::UseProtocolCachePolicy:
        return QNetworkRequest::PreferNetwork;
    case CachePolicy::ReloadIgnoringLocalCacheData:
        return QNetworkRequest::AlwaysNetwork;
    case CachePolicy::ReturnCacheDataElseLoad:
        return QNetworkRequest::PreferCache;
    case CachePolicy::ReturnCacheDataDontLoad:
        return QNetworkRequest::AlwaysCache;
    }
    // Reached only for a value outside the enum, such as one cast from an integer.
    return QNetworkRequest::PreferNetwork;
}

} // namespace splitac::url_session
