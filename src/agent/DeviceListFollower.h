#pragma once

#include "registry/DeviceList.h"
#include "registry/DeviceListStorage.h"

#include <QString>

#include <optional>

namespace splitac::agent {

// Follows the device list file for a program that runs for days: reads the list again only when
// the file changed, so looking often costs a stat. The app, splitac-ctl and the agent's own state
// stores write the file; a write replaces it whole (a new inode), so the inode with the
// modification time in nanoseconds and the size tell a change even within one millisecond.
class DeviceListFollower final {
public:
    explicit DeviceListFollower(QString defaultsFilePath);

    // The list as stored now when the file changed since the last read (or was never read), and
    // nothing when it did not. An unreadable file answers its load result too (outcome
    // Unreadable), and is read again once it changes.
    std::optional<registry::DeviceListStorage::LoadResult> readIfChanged();

private:
    struct Stamp {
        bool exists = false;
        quint64 inode = 0;
        qint64 modifiedNs = 0;
        qint64 size = -1;
        bool operator==(const Stamp &other) const = default;
    };
    static Stamp stampOf(const QString &filePath);

    QString filePath_;
    std::optional<Stamp> lastRead_;
};

} // namespace splitac::agent
