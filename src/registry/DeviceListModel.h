#pragma once

#include "platform/Error.h"
#include "registry/DeviceList.h"
#include "registry/DeviceListStorage.h"

#include <QObject>

namespace splitac::platform {
class UserDefaults;
}

namespace splitac::registry {

// The user's units and their storage: loaded once when made (seeding the test unit on the very
// first run), then written through after every change. The list screen, the control panel and
// the command-line controller all work on one model.
class DeviceListModel final : public QObject {
    Q_OBJECT
public:
    explicit DeviceListModel(platform::UserDefaults &defaults, QObject *parent = nullptr);
    ~DeviceListModel() override;
    Q_DISABLE_COPY_MOVE(DeviceListModel)

    const DeviceList &devices() const { return devices_; }
    qsizetype size() const { return devices_.size(); }

    // What went wrong while loading (a damaged or unreadable stored list), for the user; null
    // when the list loaded cleanly or this was the first run.
    const platform::Error &loadError() const { return loadError_; }

    // The result of a change: whether the list changed, and the write error when it changed in
    // memory but could not be stored (the previous file then stays as it was).
    struct Change {
        bool applied = false;
        platform::Error writeError;
    };
    // Appends the unit unless the list already holds MaxDeviceCount units.
    Change add(std::shared_ptr<Device> device);
    // Replaces the unit at index; an index outside the list changes nothing.
    Change update(qint64 index, std::shared_ptr<Device> device);
    // Removes the unit at index; the later ones move up. An index outside the list changes nothing.
    Change remove(qint64 index);

    // Writes the whole list again (after a shared record was changed in place).
    platform::Error save();
    // Writes another copy of the list (the control panel's) under the same key.
    platform::Error saveList(const DeviceList &devices);

signals:
    // The list in memory changed; rows showing it should be rebuilt.
    void devicesChanged();

private:
    Change changed();

    DeviceListStorage storage_;
    DeviceList devices_;
    platform::Error loadError_;
};

} // namespace splitac::registry
