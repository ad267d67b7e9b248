#pragma once

#include "platform/Error.h"
#include "registry/DeviceList.h"
#include "registry/DeviceListMerge.h"
#include "registry/DeviceListStorage.h"

#include <QObject>
#include <QSet>

namespace splitac::platform {
class FileChangeWatcher;
class UserDefaults;
} // namespace splitac::platform

namespace splitac::registry {

// The user's units and their storage: loaded when made (seeding the test unit on the very first
// run), then written through after every change. While it lives it watches the stored file: what
// another program (splitac-ctl) stores there is brought into the list, and every write of the
// list keeps what the file holds by then (see mergeStoredChanges), so neither undoes the other.
// The list screen and the control panel work on one model.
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
    // Writes the list with this unit's state as the caller's record holds it (the control panel's,
    // after a reply changed it). The list's own record of the unit is normally that very record;
    // another record of the same unit gives it its state. A list that did not change since it was
    // last written or read is left alone.
    platform::Error storeDevice(const std::shared_ptr<Device> &device);

    // Replaces the record original (found by identity, or else as the same unit) with
    // replacement at its position; nothing changes when the list no longer holds it.
    Change replace(const std::shared_ptr<Device> &original, std::shared_ptr<Device> replacement);

    // Whether the last write failed where the one before it had not: a failure that repeats at
    // every write is told once, until a write succeeds again.
    bool isFirstSaveFailure() const { return firstSaveFailure_; }

    // Whether a control panel found the unit offline in this run of the app (and has had no state
    // answer since). Kept in memory only: the next run starts without it.
    bool isUnitOffline(const Device &device) const;
    void setUnitOffline(const Device &device, bool offline);

    // Brings what another program stored since the last read or write into the list; called when
    // the file changes on disk. Does nothing when the file holds what the model last wrote, or
    // cannot be read just now.
    void reloadStored();

signals:
    // The list in memory changed, a unit's state was stored, or a unit went offline or came back;
    // rows showing the list should be rebuilt.
    void devicesChanged();

private:
    Change changed();
    // The read-modify-write of the file; *merged tells whether the list took changes from it.
    platform::Error write(bool *merged);

    platform::UserDefaults &defaults_;
    DeviceListStorage storage_;
    DeviceList devices_;
    // The list as the file held it when this model last read or wrote it.
    DeviceListSnapshot stored_;
    platform::Error loadError_;
    std::unique_ptr<platform::FileChangeWatcher> watcher_;
    // Units found offline, by address, station and EUI (an edited address is another unit).
    QSet<QString> offlineUnits_;
    bool saveFailing_ = false;
    bool firstSaveFailure_ = false;
};

} // namespace splitac::registry
