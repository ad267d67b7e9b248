/*
 * Stores one unit's state without keeping a model: store opens the defaults file by path and runs
 * one locked read-modify-write through DeviceListStorage::modify. The edit callback either returns
 * the changed stored list or records a refusal and leaves the file alone.
 */
#include "registry/StoredDeviceState.h"

#include "platform/UserDefaults.h"
#include "registry/Device.h"
#include "registry/DeviceListStorage.h"

namespace splitac::registry {

const QString StoredDeviceState::ErrorDomain = QStringLiteral("SplitacStoredStateErrorDomain");

platform::Error StoredDeviceState::store(const QString &defaultsFilePath, const Device &unit) {
    // A store of its own; the read and the write both happen under the list's lock, so what the
    // app stores meanwhile is neither read too early nor written over.
    platform::UserDefaults defaults(defaultsFilePath);
    DeviceListStorage storage(defaults);
    const auto notStored = [&unit](qint64 code, const QString &why) {
        return platform::Error::make(
            ErrorDomain, code,
            QStringLiteral("the state of '%1' was not stored: %2").arg(unit.deviceName(), why));
    };
    platform::Error refusal;
    const platform::Error error =
        storage.modify([&](DeviceListStorage::LoadResult &stored) -> std::optional<DeviceList> {
            if (stored.outcome != DeviceListStorage::LoadOutcome::Loaded) {
                refusal = notStored(1, stored.outcome == DeviceListStorage::LoadOutcome::FirstRun
                                           ? QStringLiteral("the list is no longer stored")
                                           : stored.error.localizedDescription());
                return std::nullopt;
            }
            bool found = false;
            // Every stored record that is the same unit takes the state, not just the first one;
            // found only tells whether any record matched.
            for (const auto &device : std::as_const(stored.devices)) {
                if (device->isSameUnit(unit)) {
                    device->copyStateFrom(unit);
                    found = true;
                }
            }
            if (!found) {
                refusal = notStored(2, QStringLiteral("the unit was removed or changed meanwhile"));
                return std::nullopt;
            }
            return stored.devices;
        });
    // Codes: 1 means the list is not stored or cannot be read, 2 means the unit is not there, and
    // 3 means the lock or the write failed. A refusal makes modify return no error, so refusal is
    // returned instead, and it is empty when the write went through.
    if (error)
        return notStored(3, error.localizedDescription());
    return refusal;
}

} // namespace splitac::registry
