#include "agent/DeviceListFollower.h"

#include "platform/UserDefaults.h"

#include <QFile>

#include <sys/stat.h>

namespace splitac::agent {

DeviceListFollower::DeviceListFollower(QString defaultsFilePath)
    : filePath_(std::move(defaultsFilePath)) {}

DeviceListFollower::Stamp DeviceListFollower::stampOf(const QString &filePath) {
    struct stat status {};
    if (::stat(QFile::encodeName(filePath).constData(), &status) != 0)
        return {};
    return {true, quint64(status.st_ino),
            qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec,
            qint64(status.st_size)};
}

std::optional<registry::DeviceListStorage::LoadResult> DeviceListFollower::readIfChanged() {
    const Stamp stamp = stampOf(filePath_);
    if (lastRead_ && *lastRead_ == stamp)
        return std::nullopt;
    lastRead_ = stamp;
    platform::UserDefaults defaults(filePath_);
    return registry::DeviceListStorage(defaults).load();
}

} // namespace splitac::agent
