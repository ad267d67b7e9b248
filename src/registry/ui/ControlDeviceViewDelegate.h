#pragma once

#include "registry/Device.h"

#include <memory>

namespace splitac::registry {

// How a control panel reports back to the list; every method is optional.
class ControlDeviceViewDelegate {
public:
    virtual ~ControlDeviceViewDelegate() = default;
    // The panel's record, handed back when the user leaves the panel.
    virtual void updateDevices(std::shared_ptr<Device> device, qint64 index) {
        Q_UNUSED(device);
        Q_UNUSED(index);
    }
    virtual void changeThe04OrderDataWithOutTemp(qint64 outTemp, qint64 inTemp, qint64 current) {
        Q_UNUSED(outTemp);
        Q_UNUSED(inTemp);
        Q_UNUSED(current);
    }
    // The user asks for the unit's schedules from its panel.
    virtual void showSchedulesOfDevice(std::shared_ptr<Device> device) { Q_UNUSED(device); }
};

} // namespace splitac::registry
