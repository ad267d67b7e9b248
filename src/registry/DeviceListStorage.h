#pragma once

#include "platform/Error.h"
#include "platform/FileLock.h"
#include "registry/DeviceList.h"

#include <chrono>
#include <functional>
#include <optional>

namespace splitac::platform {
class UserDefaults;
}

namespace splitac::registry {

// Reads and writes the whole device list as one keyed archive under "devices" in the user
// defaults. Every write is a read-modify-write of the file as it is on disk at that moment, under
// the lock file beside it that the app and splitac-ctl both take, so that no program's write falls
// between another's read and write.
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
    // Decodes the list held by the defaults (read from the file on their first use).
    LoadResult load();

    // Gets the list as stored now and answers the list to store in its place, or nothing to leave
    // the file as it is.
    using Edit = std::function<std::optional<DeviceList>(LoadResult &stored)>;
    // Takes the lock, reads the file again, lets edit decide and writes its answer at once, then
    // lets the lock go. Fails without reading or writing when the lock stays taken for longer than
    // the lock time-out; the previous file stays intact when the write fails.
    platform::Error modify(const Edit &edit);

    // Stores this list in place of whatever is stored (a modify() that ignores the stored list).
    platform::Error save(const DeviceList &devices);

    // How long a write waits for another program's write to finish.
    void setLockTimeout(std::chrono::milliseconds timeout) { lockTimeout_ = timeout; }

private:
    platform::UserDefaults &defaults_;
    std::chrono::milliseconds lockTimeout_ = platform::FileLock::DefaultTimeout;
};

} // namespace splitac::registry
