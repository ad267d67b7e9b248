/*
 * Reads the device list file afresh on every call through the user-defaults storage, and reports
 * an unreadable file as a StoredListUnreadable outcome. find picks a unit by exact name from that
 * fresh list, and storeState hands the write to the stored-device-state helper with the same file
 * path.
 */
#include "cli/StoredUnits.h"

#include "platform/UserDefaults.h"
#include "registry/DeviceListStorage.h"
#include "registry/StoredDeviceState.h"

namespace splitac::cli {

StoredUnits::StoredUnits(QString filePath)
    : filePath_(std::move(filePath)) {}

StoredUnits::Units StoredUnits::load() const {
    platform::UserDefaults defaults(filePath_);
    registry::DeviceListStorage storage(defaults);
    registry::DeviceListStorage::LoadResult result = storage.load();
    // Only Unreadable fails. Any other load outcome passes on the devices as the storage returned
    // them.
    if (result.outcome == registry::DeviceListStorage::LoadOutcome::Unreadable) {
        return {{},
                Outcome::failure(Outcome::StoredListUnreadable,
                                 QStringLiteral("cannot read the device list %1: %2")
                                     .arg(filePath_, result.error.localizedDescription()))};
    }
    return {std::move(result.devices), std::nullopt};
}

StoredUnits::Unit StoredUnits::find(const QString &name) const {
    Units units = load();
    if (units.failure)
        return {nullptr, units.failure};
    std::shared_ptr<registry::Device> found;
    // Counts every match instead of stopping at the first, so two units with the same name are
    // refused rather than one of them being chosen silently.
    int count = 0;
    for (const auto &device : units.devices) {
        if (device->deviceName() == name) {
            found = device;
            ++count;
        }
    }
    if (count == 1)
        return {found, std::nullopt};
    // Zero matches and several matches both end as UnknownUnit. Only the message tells them apart.
    const QString why = count == 0 ? QStringLiteral("no unit named '%1' in %2")
                                   : QStringLiteral("several units are named '%1' in %2");
    return {nullptr, Outcome::failure(Outcome::UnknownUnit, why.arg(name, filePath_))};
}

platform::Error StoredUnits::storeState(const registry::Device &unit) const {
    return registry::StoredDeviceState::store(filePath_, unit);
}

} // namespace splitac::cli
