/*
 * Drives the demo unit's measured registers from a timer: each tick reads the unit's registers
 * from the simulated gateway, computes a target from power, mode, set temperature and fan speed,
 * moves the three measurements part of the way there with seeded noise, and writes only those
 * three back. target() and step() are static and pure, apart from the random generator passed in,
 * so other demo code can reuse them. start() must be called before any drift happens.
 */
#include "demo/DemoUnitDrift.h"

#include "gateway/SimulatedGateway.h"
#include "modbus/Registers.h"

#include <algorithm>

namespace splitac::demo {

namespace {

constexpr int RoomTenths = 265;        // the room the demo unit sits in: 26.5 degrees
constexpr double ShareOfTheWay = 0.08; // per tick: a change shows within a minute
constexpr int TemperatureNoise = 2;    // tenths
constexpr int CurrentNoise = 12;       // mA

// Rounds first, then clamps to the 16-bit register range, so negative noise near zero yields 0
// instead of wrapping.
quint16 clampRegister(double value) {
    return quint16(std::clamp(qRound(value), 0, 0xFFFF));
}

} // namespace

DemoUnitDrift::DemoUnitDrift(tools::gateway::SimulatedGateway &gateway,
                             tools::gateway::UnitAddress unit, QObject *parent)
    : QObject(parent)
    , gateway_(gateway)
    , unit_(std::move(unit))
    , random_(20240501) { // the same walk every run, so pictures can be compared
    timer_.setInterval(Tick);
    connect(&timer_, &QTimer::timeout, this, &DemoUnitDrift::tick);
}

DemoUnitDrift::Target DemoUnitDrift::target(const tools::gateway::UnitRegisters &registers) {
    if (registers.power == modbus::power::Off)
        return {RoomTenths, RoomTenths, 0};
    // Each fan step adds 150 mA, with speeds above High counted as High.
    const int fan = 150 * std::min<int>(registers.fanSpeed, modbus::fan::High);
    const int set = 10 * registers.setTemperature;
    switch (registers.mode) {
    case modbus::mode::Cooling: // the outlet well under the set temperature
    case modbus::mode::Drying:
        // Example: set temperature 24 gives set=240, so outlet targets max(120,170)=170 and return
        // targets max(240,245)=245.
        return {std::max(120, set - 70), std::max(set, RoomTenths - 20), 1100 + fan + 300};
    case modbus::mode::Heating:
        return {std::min(450, set + 140), std::max(set, RoomTenths) + 10, 1100 + fan + 400};
    default: // automatic, fan only
        return {RoomTenths - 15, RoomTenths - 5, 700 + fan};
    }
}

tools::gateway::UnitRegisters DemoUnitDrift::step(const tools::gateway::UnitRegisters &registers,
                                                  QRandomGenerator &random) {
    const Target goal = target(registers);
    // bounded(2*size+1) returns 0..2*size; subtracting size centres it, so size 2 gives -2..2.
    const auto noise = [&random](int size) { return random.bounded(2 * size + 1) - size; };
    tools::gateway::UnitRegisters next = registers;
    // Example: outlet 265 heading for 170 gives 265 + (-95)*0.08 = 257.4 before noise.
    const auto move = [](int from, int to) { return from + (to - from) * ShareOfTheWay; };
    next.outletAirTemperature = clampRegister(
        move(registers.outletAirTemperature, goal.outletTenths) + noise(TemperatureNoise));
    next.returnAirTemperature = clampRegister(
        move(registers.returnAirTemperature, goal.returnTenths) + noise(TemperatureNoise / 2));
    next.current = clampRegister(move(registers.current, goal.currentMilliamps) +
                                 (registers.power != modbus::power::Off ? noise(CurrentNoise) : 0));
    return next;
}

void DemoUnitDrift::tick() {
    const std::optional<tools::gateway::UnitRegisters> now = gateway_.registers(unit_);
    // The gateway has no such unit: this tick is skipped, and the timer keeps running.
    if (!now)
        return;
    const tools::gateway::UnitRegisters next = step(*now, random_);
    // Only the measured values: what the visitor set stays as the unit confirmed it.
    gateway_.setRegister(unit_, modbus::reg::OutletAirTemperature, next.outletAirTemperature);
    gateway_.setRegister(unit_, modbus::reg::ReturnAirTemperature, next.returnAirTemperature);
    gateway_.setRegister(unit_, modbus::reg::Current, next.current);
}

} // namespace splitac::demo
