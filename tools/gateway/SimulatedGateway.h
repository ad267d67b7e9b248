#pragma once

#include "gateway/GatewayFaults.h"
#include "gateway/UnitRegisters.h"
#include "platform/Error.h"

#include <QHostAddress>
#include <QList>
#include <QStringList>

#include <atomic>
#include <memory>

class QThread;

namespace splitac::tools::gateway {

class GatewayServer;
class GatewayState;

// A simulated unit gateway: a TCP server that answers frames for the units added to it, with
// run-time fault injection. It serves on a thread of its own, so it answers even while the
// caller's thread is busy or blocked; every member function may be called from any one thread
// other than the gateway's (the thread that starts it stops it).
class SimulatedGateway final {
    Q_DISABLE_COPY_MOVE(SimulatedGateway)
public:
    static inline const QString ErrorDomain = QStringLiteral("SimulatedGatewayErrorDomain");
    enum ErrorCode { AlreadyRunning = 1, ListenFailed = 2 };

    SimulatedGateway();
    ~SimulatedGateway(); // stops

    // Listens on `address` and `port` (0: a free port) and returns the bound port, or 0 with
    // *error set.
    quint16 start(const QHostAddress &address = QHostAddress(QHostAddress::LocalHost),
                  quint16 port = 0, platform::Error *error = nullptr);
    // Closes the listener and every connection; the units and their registers stay.
    void stop();
    bool isRunning() const;
    quint16 port() const { return port_; }
    // Open client connections right now (0 when stopped).
    int connectionCount() const;

    // Units may be added and changed before start and while running. addUnit is false when the
    // address is taken; the others are false or nothing for an unknown unit.
    bool addUnit(const UnitAddress &address, const UnitRegisters &registers = {});
    bool removeUnit(const UnitAddress &address);
    QList<UnitAddress> units() const;
    std::optional<UnitRegisters> registers(const UnitAddress &address) const;
    bool setRegisters(const UnitAddress &address, const UnitRegisters &registers);
    bool setRegister(const UnitAddress &address, quint16 registerAddress, quint16 value);

    GatewayFaults faults() const;
    // Takes effect for frames that arrive after it returns (a refusal at once).
    void setFaults(const GatewayFaults &faults);

    GatewayStatistics statistics() const;
    // Each accepted request as upper-case hexadecimal text without its CRC ("010300000005"), in
    // order of arrival; the last 1000 are kept.
    QStringList receivedRequests() const;
    void clearReceivedRequests();
    // Log each frame and reply with qInfo().
    void setVerbose(bool verbose);

private:
    std::shared_ptr<GatewayState> state_;
    std::unique_ptr<QThread> thread_;
    GatewayServer *server_ = nullptr; // lives on thread_
    std::atomic<quint16> port_ = 0;
};

} // namespace splitac::tools::gateway
