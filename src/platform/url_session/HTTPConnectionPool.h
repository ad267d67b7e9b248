#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <map>
#include <utility>
#include <vector>

class QTcpSocket;
class QTimer;

namespace splitac::url_session {

// Connections kept open after a response, per host and port, for the next request to the same
// server: a poll every few seconds then costs no new connection while the server keeps it. An idle
// connection goes away when the server closes it, when it sends anything unasked, or after
// IdleTime. Lives on the network thread, like the sockets it keeps.
class HTTPConnectionPool final : public QObject {
    Q_OBJECT
public:
    explicit HTTPConnectionPool(QObject *parent = nullptr);
    ~HTTPConnectionPool() override;

    static constexpr std::chrono::seconds IdleTime{30};
    // Idle connections kept per host and port; more are closed.
    static constexpr std::size_t MaxIdlePerServer = 4;

    // A connected idle socket to host:port, now the caller's, or null when none is kept.
    QTcpSocket *take(const QString &host, quint16 port);
    // Keeps a connected socket that has finished an exchange; the pool owns it from now on.
    void keep(const QString &host, quint16 port, QTcpSocket *socket);

private:
    using Key = std::pair<QString, quint16>;
    struct Idle {
        QTcpSocket *socket = nullptr;
        QTimer *expiry = nullptr;
    };
    void drop(QTcpSocket *socket);

    std::map<Key, std::vector<Idle>> idle_;
};

} // namespace splitac::url_session
