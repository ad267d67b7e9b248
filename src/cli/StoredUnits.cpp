#include "cli/StoredUnits.h"

#include "platform/UserDefaults.h"
#include "registry/DeviceListStorage.h"

namespace splitac::cli {

namespace {

const QString ErrorDomain = QStringLiteral("SplitacCtlErrorDomain");

} // namespace

StoredUnits::StoredUnits(QString filePath)
    : filePath_(std::move(filePath)) {}

StoredUnits::Units StoredUnits::load() const {
    platform::UserDefaults defaults(filePath_);
    registry::DeviceListStorage storage(defaults);
    registry::DeviceListStorage::LoadResult result = storage.load();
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
    int count = 0;
    for (const auto &device : units.devices) {
        if (device->deviceName() == name) {
            found = device;
            ++count;
        }
    }
    if (count == 1)
        return {found, std::nullopt};
    const QString why = count == 0 ? QStringLiteral("no unit named '%1' in %2")
                                   : QStringLiteral("several units are named '%1' in %2");
    return {nullptr, Outcome::failure(Outcome::UnknownUnit, why.arg(name, filePath_))};
}

platform::Error StoredUnits::storeState(const registry::Device &unit) const {
    // A store of its own; the read and the write both happen under the list's lock, so what the
    // app stores meanwhile is neither read too early nor written over.
    platform::UserDefaults defaults(filePath_);
    registry::DeviceListStorage storage(defaults);
    const auto notStored = [&unit](qint64 code, const QString &why) {
        return platform::Error::make(
            ErrorDomain, code,
            QStringLiteral("the state of '%1' was not stored: %2").arg(unit.deviceName(), why));
    };
    platform::Error refusal;
    const platform::Error error =
        storage.modify([&](registry::DeviceListStorage::LoadResult &stored)
                           -> std::optional<registry::DeviceList> {
            if (stored.outcome != registry::DeviceListStorage::LoadOutcome::Loaded) {
                refusal = notStored(1, stored.outcome ==
                                               registry::DeviceListStorage::LoadOutcome::FirstRun
                                           ? QStringLiteral("the list is no longer stored")
                                           : stored.error.localizedDescription());
                return std::nullopt;
            }
            bool found = false;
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
    if (error)
        return notStored(3, error.localizedDescription());
    return refusal;
}

} // namespace splitac::cli
