#pragma once

#include "gateway/UnitRegisters.h"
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
// The unit starts switched off (heating, automatic fan, 22 degrees), so a visitor's first move
// is to switch it on.
class DemoEnvironment final {
public:
    static const QString DemoDeviceName;

    DemoEnvironment();
    ~DemoEnvironment(); // stops both
    Q_DISABLE_COPY_MOVE(DemoEnvironment)

    // The registers the demo unit starts with.
    static tools::gateway::UnitRegisters initialRegisters();

    platform::Error start();
    quint16 gatewayPort() const;
    QString checksumServiceUrl() const;
    // The simulated gateway (for the scripted tour: what it received, what its unit holds).
    const tools::gateway::SimulatedGateway &gateway() const { return *gateway_; }
    tools::gateway::UnitAddress demoUnit() const;

    // The demo unit as the list should hold it, at the gateway's current port.
    std::shared_ptr<registry::Device> demoDevice() const;
    // Puts the demo unit into the list (once; a later run resets that row to the fresh unit).
    void placeDemoDevice(registry::EquipmentViewController &list) const;

private:
    std::unique_ptr<tools::gateway::SimulatedGateway> gateway_;
    std::unique_ptr<tools::checksum::ChecksumService> checksum_;
};

} // namespace splitac::app
