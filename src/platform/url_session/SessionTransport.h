#pragma once

#include <QObject>

#include <memory>

class QNetworkAccessManager;
class QNetworkCookieJar;

namespace splitac::url_session {

// The network-thread side of one URL session: its access manager (made for the first request,
// keeping connections as Qt does), which keeps cookies in the jar every session of the process
// shares, and the runners of the session's running tasks. Made on the network thread by the
// session's first task and deleted there once the session is gone (or the thread stops).
class SessionTransport final : public QObject {
    Q_OBJECT
public:
    SessionTransport(QNetworkCookieJar &cookies, QObject *parent);
    ~SessionTransport() override; // the runners first, then the manager
    Q_DISABLE_COPY_MOVE(SessionTransport)

    QNetworkAccessManager &accessManager();
    // The parent of the session's task runners.
    QObject &runners() { return *runners_; }

private:
    QNetworkCookieJar &cookies_;
    std::unique_ptr<QObject> runners_;
    std::unique_ptr<QNetworkAccessManager> manager_;
};

} // namespace splitac::url_session
