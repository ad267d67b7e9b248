#pragma once

#include "gateway/UnitRegisters.h"
#include "platform/Error.h"
#include "registry/Device.h"

#include <QDateTime>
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
namespace splitac::history {
class HistoryStore;
}

namespace splitac::demo {

class DemoUnitDrift;

// What `splitac --demo` runs beside the app: a simulated gateway with one unit and the checksum
// service, both in-process on free loopback ports, and a unit in the list that points at them.
// The unit starts switched off (heating, automatic fan, 22 degrees), so a visitor's first move
// is to switch it on. Its measurements drift towards what its state would bring (DemoUnitDrift).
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
    // Gives the demo unit a made-up past half hour in the history (on and heating, then switched
    // off, as the unit starts), so its chart has something to show at once. Nothing when the
    // unit already has measurements from that half hour (a demo run shortly before).
    platform::Error seedHistory(history::HistoryStore &store,
                                const QDateTime &now = QDateTime::currentDateTimeUtc()) const;

private:
    std::unique_ptr<tools::gateway::SimulatedGateway> gateway_;
    std::unique_ptr<tools::checksum::ChecksumService> checksum_;
    std::unique_ptr<DemoUnitDrift> drift_;
};

} // namespace splitac::demo
