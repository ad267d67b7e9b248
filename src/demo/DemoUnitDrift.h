#pragma once

#include "gateway/UnitRegisters.h"

#include <QObject>
#include <QRandomGenerator>
#include <QTimer>

#include <chrono>

namespace splitac::tools::gateway {
class SimulatedGateway;
}

namespace splitac::demo {

// Makes the demo unit's measurements behave a little like a real unit's: every tick the outlet
// and return air temperature and the current move part of the way towards what the unit's
// power, mode, set temperature and fan speed would bring, with a little noise, so the history
// chart shows lines that respond to what the visitor does rather than flat ones.
class DemoUnitDrift final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DemoUnitDrift)
public:
    static constexpr std::chrono::milliseconds Tick{2000};

    // The gateway must outlive this.
    DemoUnitDrift(tools::gateway::SimulatedGateway &gateway, tools::gateway::UnitAddress unit,
                  QObject *parent = nullptr);

    void start() { timer_.start(); }

    // Where the measurements head for a unit in this state: outlet and return air in tenths of
    // a degree, current in mA.
    struct Target {
        int outletTenths;
        int returnTenths;
        int currentMilliamps;
    };
    static Target target(const tools::gateway::UnitRegisters &registers);

    // One step from the present registers (the share of the way, plus noise of at most the given
    // size); public so the demo's made-up past follows the same rule.
    static tools::gateway::UnitRegisters step(const tools::gateway::UnitRegisters &registers,
                                              QRandomGenerator &random);

private:
    void tick();

    tools::gateway::SimulatedGateway &gateway_;
    tools::gateway::UnitAddress unit_;
    QRandomGenerator random_;
    QTimer timer_;
};

} // namespace splitac::demo
