#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace splitac::url_session {

// Settings shared by every task of a session.
struct URLSessionConfiguration final {
    // Seconds a task's request may take from its start before it fails with -1001; used for
    // requests that keep the default time-out.
    double timeoutIntervalForRequest = 60.0;
    // Header fields added to every request that does not set them itself.
    QList<QPair<QString, QString>> httpAdditionalHeaders;
    // False keeps cookies out of requests and responses of this session.
    bool httpShouldSetCookies = true;

    static URLSessionConfiguration defaultSessionConfiguration() { return {}; }
    static URLSessionConfiguration ephemeralSessionConfiguration() {
        URLSessionConfiguration configuration;
        configuration.httpShouldSetCookies = false;
        return configuration;
    }
};

} // namespace splitac::url_session
