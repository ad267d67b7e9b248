#pragma once

#include "registry/Device.h"

#include <memory>

namespace splitac::registry {

// How the add-device form hands a new unit, or an edited one, to the list; every method is
// optional.
class AddDeviceByEUIDelegate {
public:
    virtual ~AddDeviceByEUIDelegate() = default;
    virtual void addDeviceWithUserObj(std::shared_ptr<Device> device) { Q_UNUSED(device); }
    // The form was opened to edit original and confirmed with these fields.
    virtual void replaceDeviceWithUserObj(std::shared_ptr<Device> original,
                                          std::shared_ptr<Device> edited) {
        Q_UNUSED(original);
        Q_UNUSED(edited);
    }
};

} // namespace splitac::registry
