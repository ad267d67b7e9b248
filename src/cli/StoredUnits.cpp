#include "cli/StoredUnits.h"

#include "platform/UserDefaults.h"
#include "registry/DeviceListStorage.h"

namespace splitac::cli {

namespace {

const QString ErrorDomain = QStringLiteral("SplitacCtlErrorDomain");

bool sameUnit(const registry::Device &a, const registry::Device &b) {
    return a.deviceName() == b.deviceName() && a.ip() == b.ip() && a.port() == b.port() &&
           a.station() == b.station() && a.EUI() == b.EUI();
}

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
    // A store of its own: it reads the file as it is now.
    platform::UserDefaults defaults(filePath_);
    registry::DeviceListStorage storage(defaults);
    registry::DeviceListStorage::LoadResult stored = storage.load();
    if (stored.outcome != registry::DeviceListStorage::LoadOutcome::Loaded) {
        const QString why = stored.outcome == registry::DeviceListStorage::LoadOutcome::FirstRun
                                ? QStringLiteral("the list is no longer stored")
                                : stored.error.localizedDescription();
        return platform::Error::make(
            ErrorDomain, 1,
            QStringLiteral("the state of '%1' was not stored: %2").arg(unit.deviceName(), why));
    }
    bool found = false;
    for (const auto &device : stored.devices) {
        if (!sameUnit(*device, unit))
            continue;
        found = true;
        device->setState(unit.state());
        device->setModelIndex(unit.modelIndex());
        device->setSpeed(unit.speed());
        device->setTemp(unit.temp());
        device->setOutTemp(unit.outTemp());
        device->setInTemp(unit.inTemp());
        device->setCurrent(unit.current());
    }
    if (!found) {
        return platform::Error::make(
            ErrorDomain, 2,
            QStringLiteral("the state of '%1' was not stored: the unit was removed or changed "
                           "meanwhile")
                .arg(unit.deviceName()));
    }
    return storage.save(stored.devices);
}

} // namespace splitac::cli
