/*
 * Runs the demo's in-process backends and provides the single list unit that talks to them.
 * start() brings up the simulated gateway on a loopback port, registers the demo unit with
 * initialRegisters(), starts DemoUnitDrift on it, then starts the checksum service. The ports
 * those services get feed demoDevice() and checksumServiceUrl(), so both are only meaningful after
 * start() succeeded. placeDemoDevice() keeps one list row in step with the current run.
 * seedHistory() writes a past half hour to the history by stepping the same drift rule the live
 * unit follows.
 */
#include "demo/DemoEnvironment.h"

#include "checksum/ChecksumService.h"
#include "demo/DemoUnitDrift.h"
#include "gateway/SimulatedGateway.h"
#include "history/HistoryStore.h"
#include "modbus/Registers.h"
#include "registry/ui/EquipmentViewController.h"

namespace splitac::demo {

namespace {
const QString DemoEUI = QStringLiteral("0006F000A9730100");
const QString DemoStation = QStringLiteral("01");
} // namespace

const QString DemoEnvironment::DemoDeviceName = QStringLiteral("演示空调");

DemoEnvironment::DemoEnvironment()
    : gateway_(std::make_unique<tools::gateway::SimulatedGateway>())
    , checksum_(std::make_unique<tools::checksum::ChecksumService>()) {}

DemoEnvironment::~DemoEnvironment() = default;

// Port 0 asks for a free port, and a zero result means the gateway did not start, with error
// saying why. The unit is added before the drift is made because the drift steps that unit's
// registers. If the checksum service then fails, the gateway and the drift keep running until the
// environment is destroyed.
platform::Error DemoEnvironment::start() {
    platform::Error error;
    if (gateway_->start(QHostAddress(QHostAddress::LocalHost), 0, &error) == 0)
        return error;
    gateway_->addUnit(demoUnit(), initialRegisters());
    drift_ = std::make_unique<DemoUnitDrift>(*gateway_, demoUnit());
    drift_->start();
    if (checksum_->start(QStringLiteral("127.0.0.1"), 0, &error) == 0)
        return error;
    return {};
}

tools::gateway::UnitRegisters DemoEnvironment::initialRegisters() {
    tools::gateway::UnitRegisters registers;
    registers.power = modbus::power::Off;
    registers.mode = modbus::mode::Heating; // choosing cooling is a visible change
    registers.fanSpeed = modbus::fan::Automatic;
    registers.setTemperature = 22;
    // Off for a while: the air at the outlet is the room's, and no current flows.
    registers.outletAirTemperature = 265;
    registers.returnAirTemperature = 265;
    registers.current = 0;
    return registers;
}

tools::gateway::UnitAddress DemoEnvironment::demoUnit() const {
    // Parses the fixed EUI and station texts into the gateway's address, the same pair that
    // demoDevice() and seedHistory() use.
    return *tools::gateway::UnitAddress::fromText(DemoEUI, DemoStation);
}

quint16 DemoEnvironment::gatewayPort() const {
    return gateway_->port();
}

QString DemoEnvironment::checksumServiceUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(checksum_->port());
}

std::shared_ptr<registry::Device> DemoEnvironment::demoDevice() const {
    auto device = std::make_shared<registry::Device>();
    device->setDeviceName(DemoDeviceName);
    device->setIp(QStringLiteral("127.0.0.1"));
    device->setPort(gatewayPort());
    device->setStation(DemoStation);
    device->setEUI(DemoEUI);
    return device;
}

void DemoEnvironment::placeDemoDevice(registry::EquipmentViewController &list) const {
    // Rows are matched by name only, so any row carrying the demo name is taken for it. The first
    // match wins, and later ones are left alone.
    const registry::DeviceList &devices = list.Devices();
    for (qsizetype i = 0; i < devices.size(); ++i) {
        if (devices[i]->deviceName() == DemoDeviceName) {
            // Each run has a new port and a unit that starts switched off: the row is reset to
            // the fresh demo unit, so the panel never opens with last run's state.
            if (const auto fresh = demoDevice(); !(*devices[i] == *fresh))
                list.updateDevices(fresh, i);
            return;
        }
    }
    list.addDeviceWithUserObj(demoDevice());
}

platform::Error DemoEnvironment::seedHistory(history::HistoryStore &store,
                                             const QDateTime &now) const {
    using history::StateChange;
    const history::UnitKey unit = history::UnitKey::of(DemoEUI, DemoStation);
    constexpr int Minutes = 30;
    constexpr int StepSeconds = 30;
    constexpr int SwitchedOffMinutesAgo = 8;
    // A measurement from the last 30 minutes means this window already has data, so nothing is
    // added and seeding twice never doubles the points.
    if (!store.measurements(unit, now.addSecs(-Minutes * 60)).isEmpty())
        return {};
    // The same rule the live unit follows, stepped through the half hour.
    tools::gateway::UnitRegisters registers = initialRegisters();
    registers.power = modbus::power::On;
    // The fixed seed makes the made-up half hour the same on every run.
    QRandomGenerator random(7);
    const QDateTime start = now.addSecs(-Minutes * 60);
    // Recorded a minute before the first point, so the whole window starts with the unit on.
    if (platform::Error error =
            store.addStateChange(unit, StateChange{start.addSecs(-60), true, registers.mode,
                                                   registers.fanSpeed, registers.setTemperature}))
        return error;
    for (int seconds = 0; seconds < Minutes * 60; seconds += StepSeconds) {
        const QDateTime time = start.addSecs(seconds);
        // Switches off once, at the first point at or after 1320 s ((30 − 8) × 60), which is 8
        // minutes before now. From then on the drift pulls the values towards the off state.
        if (registers.power != modbus::power::Off &&
            seconds >= (Minutes - SwitchedOffMinutesAgo) * 60) {
            registers.power = modbus::power::Off;
            if (platform::Error error = store.addStateChange(
                    unit, StateChange{time, false, registers.mode, registers.fanSpeed,
                                      registers.setTemperature}))
                return error;
        }
        // Half a minute of drift per point.
        for (int tick = 0; tick < StepSeconds / int(DemoUnitDrift::Tick.count() / 1000); ++tick)
            registers = DemoUnitDrift::step(registers, random);
        // One measurement per 30 s gives 1800 / 30 = 60 points, the first at start and the last 30
        // s before now.
        if (platform::Error error =
                store.addMeasurement(unit, {time, registers.outletAirTemperature,
                                            registers.returnAirTemperature, registers.current}))
            return error;
    }
    return {};
}

} // namespace splitac::demo
