#pragma once

// One unit behind the in-process simulated gateway, and the checksum service with a front before
// it, all on loopback (ports chosen by the system): what every test of the command path stands
// on, with or without the app's screens (PanelRig adds them). The gateway can start down and come
// up later on the port its record already names.

#include "checksum/ChecksumService.h"
#include "control/ControlSession.h"
#include "gateway/SimulatedGateway.h"
#include "registry/Device.h"
#include "support/ChecksumFront.h"

#include <QStringList>
#include <QTcpServer>
#include <QTest>

#include <memory>

namespace splitac::testing {

class UnitRig {
public:
    static inline const QString EUI = QStringLiteral("0006F000A9730100");
    static inline const QString Station = QStringLiteral("01");

    // Call start() next (QVERIFY cannot stop a constructor).
    UnitRig() = default;

    // Starts the service and its front, and the gateway with the unit unless gatewayUp is false
    // (then its port is one nothing listens on until startGateway()).
    void startUnit(const tools::gateway::UnitRegisters &registers = {}, bool gatewayUp = true) {
        unit_ = *tools::gateway::UnitAddress::fromText(EUI, Station);
        QVERIFY(gateway_.addUnit(unit_, registers));
        if (gatewayUp) {
            gatewayPort_ = gateway_.start();
            QVERIFY(gatewayPort_ != 0);
        } else {
            QTcpServer closed; // a port nothing listens on once this goes
            QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
            gatewayPort_ = closed.serverPort();
        }
        servicePort_ = service_.start(QStringLiteral("127.0.0.1"), 0);
        QVERIFY(servicePort_ != 0);
        front_ = std::make_unique<ChecksumFront>(servicePort_);
    }

    // The gateway (back) on the port the unit's record names.
    bool startGateway() {
        return gateway_.start(QHostAddress(QHostAddress::LocalHost), gatewayPort_) == gatewayPort_;
    }

    // A record of the unit (named 客厅, off unless told), pointing at the gateway.
    std::shared_ptr<registry::Device> unitRecord(qint64 port = -1) const {
        auto device = std::make_shared<registry::Device>();
        device->setDeviceName(QStringLiteral("客厅"));
        device->setIp(QStringLiteral("127.0.0.1"));
        device->setPort(port >= 0 ? port : gatewayPort_);
        device->setEUI(EUI);
        device->setStation(Station);
        return device;
    }
    // A session for the unit that asks the service through the front.
    std::unique_ptr<control::ControlSession> makeSession() const {
        return std::make_unique<control::ControlSession>(unitRecord(), endpoint());
    }
    net::ChecksumEndpoint endpoint() const {
        return *net::ChecksumEndpoint::fromString(front_->url());
    }

    tools::gateway::SimulatedGateway &gateway() { return gateway_; }
    tools::checksum::ChecksumService &service() { return service_; }
    ChecksumFront &front() { return *front_; }
    const tools::gateway::UnitAddress &unit() const { return unit_; }
    quint16 gatewayPort() const { return gatewayPort_; }
    quint16 servicePort() const { return servicePort_; }
    tools::gateway::UnitRegisters registers() const { return *gateway_.registers(unit_); }

    // The writes the gateway took (station left out), in order.
    QStringList commandsReceived() const {
        QStringList commands;
        for (const QString &request : gateway_.receivedRequests()) {
            if (request.mid(2, 2) == QStringLiteral("06"))
                commands << request.mid(2);
        }
        return commands;
    }
    int requestsFor(const QString &order) const {
        return int(gateway_.receivedRequests().count(Station + order));
    }
    static QString stationAnd(const QString &order) { return Station + order; }

private:
    tools::gateway::UnitAddress unit_;
    tools::gateway::SimulatedGateway gateway_;
    tools::checksum::ChecksumService service_;
    std::unique_ptr<ChecksumFront> front_;
    quint16 gatewayPort_ = 0;
    quint16 servicePort_ = 0;
};

} // namespace splitac::testing
