#pragma once

#include "platform/FileStamp.h"
#include "registry/DeviceList.h"
#include "registry/DeviceListStorage.h"

#include <QString>

#include <optional>

namespace splitac::agent {

// Follows the device list file for a program that runs for days: reads the list again only when
// the file's stamp changed, so looking often costs a stat. The app, splitac-ctl and the agent's
// own state stores write the file.
class DeviceListFollower final {
public:
    explicit DeviceListFollower(QString defaultsFilePath);

    // The list as stored now when the file changed since the last read (or was never read), and
    // nothing when it did not. An unreadable file answers its load result too (outcome
    // Unreadable), and is read again once it changes.
    std::optional<registry::DeviceListStorage::LoadResult> readIfChanged();

private:
    QString filePath_;
    std::optional<platform::FileStamp> lastRead_;
};

} // namespace splitac::agent
