/*
 * Reads the device list through UserDefaults and DeviceListStorage, but only when the file's stamp
 * differs from the one taken at the previous read.
 */
#include "agent/DeviceListFollower.h"

#include "platform/UserDefaults.h"

namespace splitac::agent {

DeviceListFollower::DeviceListFollower(QString defaultsFilePath)
    : filePath_(std::move(defaultsFilePath)) {}

std::optional<registry::DeviceListStorage::LoadResult> DeviceListFollower::readIfChanged() {
    const platform::FileStamp stamp = platform::FileStamp::of(filePath_);
    if (lastRead_ && *lastRead_ == stamp)
        return std::nullopt;
    // The stamp is kept before loading, so a failed load is tried again only after the file
    // changes.
    lastRead_ = stamp;
    platform::UserDefaults defaults(filePath_);
    return registry::DeviceListStorage(defaults).load();
}

} // namespace splitac::agent
