#pragma once

#include <QObject>

#include <memory>

class QNetworkAccessManager;
class QNetworkCookieJar;

namespace splitac::url_session {

class HTTPConnectionPool;
struct TransferEvents;
struct TransferRequest;
class Transfer;

// What the network thread sends requests with: plain HTTP spoken by the thread itself over kept
// connections, and Qt's access manager (made on first need) for everything else, with one cookie
// jar for both. Lives on the network thread.
class Transports final {
public:
    Transports();
    ~Transports();
    Transports(const Transports &) = delete;
    Transports &operator=(const Transports &) = delete;

    // A transfer for request, not yet started.
    std::unique_ptr<Transfer> transferFor(TransferRequest request, TransferEvents events);

    // The parent of the objects that drive running tasks; they go before the transports do.
    QObject &runners() { return *runners_; }

private:
    QNetworkAccessManager &accessManager();

    std::unique_ptr<QNetworkCookieJar> cookies_;
    std::unique_ptr<QObject> runners_;
    std::unique_ptr<HTTPConnectionPool> connections_;
    std::unique_ptr<QNetworkAccessManager> accessManager_;
};

} // namespace splitac::url_session
