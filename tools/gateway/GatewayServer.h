#pragma once

#include "gateway/GatewayState.h"

#include <QHostAddress>
#include <QObject>

#include <memory>

class QTcpServer;

namespace splitac::tools::gateway {

// The listening side of the simulated gateway; lives on the gateway's own thread, where every
// member function runs.
class GatewayServer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GatewayServer)
public:
    explicit GatewayServer(std::shared_ptr<GatewayState> state);
    ~GatewayServer() override;

    // Binds and listens; remembers the bound port so that a refusal can be lifted on it.
    bool listen(const QHostAddress &address, quint16 port, QString *errorText);
    quint16 port() const { return port_; }
    // Stops or resumes listening as the refuse-connections fault says.
    void applyFaults();
    // Closes the listener and every connection.
    void shutdown();
    int connectionCount() const;

private:
    bool openListener(QString *errorText);
    void onNewConnection();

    std::shared_ptr<GatewayState> state_;
    QHostAddress address_;
    quint16 port_ = 0;
    QTcpServer *listener_ = nullptr;
};

} // namespace splitac::tools::gateway
