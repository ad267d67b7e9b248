#pragma once

#include "registry/Device.h"

#include <memory>

namespace splitac::registry {

// How the add-device form hands a new unit to the list; every method is optional.
class AddDeviceByEUIDelegate {
public:
    virtual ~AddDeviceByEUIDelegate() = default;
    virtual void addDeviceWithUserObj(std::shared_ptr<Device> device) { Q_UNUSED(device); }
};

} // namespace splitac::registry
