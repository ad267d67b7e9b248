#pragma once

#include "platform/Error.h"
#include "registry/Device.h"

#include <QString>

#include <memory>

namespace splitac::tools::gateway {
class SimulatedGateway;
}
namespace splitac::tools::checksum {
class ChecksumService;
}
namespace splitac::registry {
class EquipmentViewController;
}

namespace splitac::app {

// What `splitac --demo` runs beside the app: a simulated gateway with one unit and the checksum
// service, both in-process on free loopback ports, and a unit in the list that points at them.
class DemoEnvironment final {
public:
    static const QString DemoDeviceName;

    DemoEnvironment();
    ~DemoEnvironment(); // stops both
    Q_DISABLE_COPY_MOVE(DemoEnvironment)

    platform::Error start();
    quint16 gatewayPort() const;
    QString checksumServiceUrl() const;

    // The demo unit as the list should hold it, at the gateway's current port.
    std::shared_ptr<registry::Device> demoDevice() const;
    // Puts the demo unit into the list (once; a later run only moves it to the new port).
    void placeDemoDevice(registry::EquipmentViewController &list) const;

private:
    std::unique_ptr<tools::gateway::SimulatedGateway> gateway_;
    std::unique_ptr<tools::checksum::ChecksumService> checksum_;
};

} // namespace splitac::app
