#pragma once

#include "platform/Error.h"
#include "registry/DeviceList.h"

namespace splitac::platform {
class UserDefaults;
}

namespace splitac::registry {

// Reads and writes the whole device list as one keyed archive under "devices" in the user
// defaults.
class DeviceListStorage final {
public:
    static const QString DevicesKey;

    explicit DeviceListStorage(platform::UserDefaults &defaults);

    enum class LoadOutcome {
        FirstRun,  // nothing stored yet
        Loaded,    // the stored list
        Unreadable // the stored data could not be decoded; it was moved aside (see error)
    };
    struct LoadResult {
        LoadOutcome outcome = LoadOutcome::FirstRun;
        DeviceList devices;
        platform::Error error;
    };
    LoadResult load();

    // Archives the list, stores it and writes it to disk at once. The previous file stays intact
    // when the write fails.
    platform::Error save(const DeviceList &devices);

private:
    platform::UserDefaults &defaults_;
};

} // namespace splitac::registry
