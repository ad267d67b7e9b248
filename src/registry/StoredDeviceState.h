#pragma once

#include "platform/Error.h"

#include <QString>

namespace splitac::registry {

class Device;

// Writes one unit's last known state into the device list file as it is on disk, for programs
// that talk to a unit without holding the list themselves (splitac-ctl, splitac-agent).
class StoredDeviceState final {
public:
    StoredDeviceState() = delete;

    static const QString ErrorDomain;

    // Copies the unit's state (state, mode, speed, set temperature, the two air temperatures,
    // current) into the stored record of the same unit (same name, address, station and EUI) in
    // the list as stored now, and writes the list; the read and the write happen under the
    // list's lock, which the app takes for its writes too. When that unit is no longer stored,
    // the list cannot be read or the lock stays taken, nothing is written and the error says why.
    static platform::Error store(const QString &defaultsFilePath, const Device &unit);
};

} // namespace splitac::registry
