#include "registry/DeviceListStorage.h"

#include <QCoreApplication>

#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/UserDefaults.h"

namespace splitac::registry {

const QString DeviceListStorage::DevicesKey = QStringLiteral("devices");

DeviceListStorage::DeviceListStorage(platform::UserDefaults &defaults)
    : defaults_(defaults) {}

DeviceListStorage::LoadResult DeviceListStorage::load() {
    const auto stored = defaults_.objectForKey(DevicesKey);
    if (defaults_.loadError())
        return {LoadOutcome::Unreadable, {}, defaults_.loadError()};
    if (!stored)
        return {LoadOutcome::FirstRun, {}, {}};

    platform::Error decodeError;
    auto devices =
        platform::KeyedUnarchiver::unarchiveObjectWithData<Device>(*stored, &decodeError);
    if (devices)
        return {LoadOutcome::Loaded, std::move(*devices), {}};

    // Keep the undecodable file for the user (never overwrite it) and start empty.
    platform::Error moveError;
    const auto aside = defaults_.moveFileAside(&moveError);
    const QString text =
        aside ? QCoreApplication::translate("DeviceListStorage", "保存的设备列表无法读取,已移至 %1")
                    .arg(*aside)
              : QCoreApplication::translate("DeviceListStorage", "保存的设备列表无法读取: %1")
                    .arg(moveError.localizedDescription());
    return {LoadOutcome::Unreadable,
            {},
            platform::Error::make(decodeError.domain(), decodeError.code(), text, decodeError)};
}

platform::Error DeviceListStorage::modify(const Edit &edit) {
    platform::FileLock lock(defaults_.filePath());
    if (const platform::Error error = lock.lock(lockTimeout_)) {
        return platform::Error::make(
            platform::UserDefaults::ErrorDomain, platform::UserDefaults::WriteFailed,
            QCoreApplication::translate("DeviceListStorage", "设备列表未保存: %1")
                .arg(error.localizedDescription()),
            error);
    }
    // What another program stored since these defaults last read the file counts.
    defaults_.reload();
    LoadResult stored = load();
    const std::optional<DeviceList> devices = edit(stored);
    if (!devices)
        return {};
    nlohmann::json archived = platform::KeyedArchiver::archivedDataWithRootObject(*devices);
    // A list the file holds already is not written again: a panel stores its unit after every
    // measurement answer, which mostly repeats the last one, and each write syncs the disk and
    // wakes every other program watching the file.
    if (stored.outcome == LoadOutcome::Loaded && defaults_.objectForKey(DevicesKey) == archived)
        return {};
    defaults_.setObject(DevicesKey, std::move(archived));
    return defaults_.synchronize();
}

platform::Error DeviceListStorage::save(const DeviceList &devices) {
    return modify([&devices](LoadResult &) { return std::optional<DeviceList>(devices); });
}

} // namespace splitac::registry
