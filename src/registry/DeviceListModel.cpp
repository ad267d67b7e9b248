#include "registry/DeviceListModel.h"

#include "platform/FileChangeWatcher.h"
#include "platform/UserDefaults.h"

#include <algorithm>

namespace splitac::registry {

namespace {

QString unitKey(const Device &device) {
    return device.ip() + u'|' + QString::number(device.port()) + u'|' + device.station().toUpper() +
           u'|' + device.EUI().toUpper();
}

} // namespace

DeviceListModel::DeviceListModel(platform::UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , defaults_(defaults)
    , storage_(defaults) {
    DeviceListStorage::LoadResult result = storage_.load();
    switch (result.outcome) {
    case DeviceListStorage::LoadOutcome::FirstRun:
        devices_.append(makeSeedDevice());
        loadError_ = save();
        break;
    case DeviceListStorage::LoadOutcome::Loaded:
        devices_ = std::move(result.devices);
        stored_ = snapshotOf(devices_);
        break;
    case DeviceListStorage::LoadOutcome::Unreadable:
        // The damaged data was kept aside (or is left untouched when it could not even be read);
        // the user starts over with an empty list. Storing that empty list may be refused, and
        // the load error already says why.
        loadError_ = result.error;
        save();
        break;
    }
    watcher_ = std::make_unique<platform::FileChangeWatcher>(defaults_.filePath());
    connect(watcher_.get(), &platform::FileChangeWatcher::changed, this,
            &DeviceListModel::reloadStored);
}

DeviceListModel::~DeviceListModel() = default;

DeviceListModel::Change DeviceListModel::add(std::shared_ptr<Device> device) {
    if (!device || devices_.size() >= MaxDeviceCount)
        return {};
    devices_.append(std::move(device));
    return changed();
}

DeviceListModel::Change DeviceListModel::update(qint64 index, std::shared_ptr<Device> device) {
    if (!device || index < 0 || index >= devices_.size())
        return {};
    devices_[index] = std::move(device);
    return changed();
}

DeviceListModel::Change DeviceListModel::remove(qint64 index) {
    if (index < 0 || index >= devices_.size())
        return {};
    devices_.removeAt(index);
    return changed();
}

DeviceListModel::Change DeviceListModel::replace(const std::shared_ptr<Device> &original,
                                                 std::shared_ptr<Device> replacement) {
    if (!original || !replacement)
        return {};
    qsizetype index = devices_.indexOf(original);
    // A reload may have put another record of the same unit in its place.
    if (index < 0) {
        const auto same = std::find_if(devices_.cbegin(), devices_.cend(), [&](const auto &record) {
            return record->isSameUnit(*original);
        });
        if (same == devices_.cend())
            return {};
        index = same - devices_.cbegin();
    }
    devices_[index] = std::move(replacement);
    return changed();
}

bool DeviceListModel::isUnitOffline(const Device &device) const {
    return offlineUnits_.contains(unitKey(device));
}

void DeviceListModel::setUnitOffline(const Device &device, bool offline) {
    const QString key = unitKey(device);
    if (offlineUnits_.contains(key) == offline)
        return;
    if (offline)
        offlineUnits_.insert(key);
    else
        offlineUnits_.remove(key);
    emit devicesChanged();
}

platform::Error DeviceListModel::save() {
    bool merged = false;
    const platform::Error error = write(&merged);
    if (merged)
        emit devicesChanged();
    return error;
}

platform::Error DeviceListModel::storeDevice(const std::shared_ptr<Device> &device) {
    if (device) {
        for (const auto &record : std::as_const(devices_)) {
            if (record == device)
                break;
            if (record->isSameUnit(*device)) {
                record->copyStateFrom(*device);
                break;
            }
        }
    }
    // Nothing changed since the list was last written or read: the file holds it already (a
    // change another program made since comes in through the watcher), so it is not even read,
    // and the rows show it already.
    if (snapshotOf(devices_) == stored_)
        return {};
    bool merged = false;
    const platform::Error error = write(&merged);
    // The rows show the unit's state, which the caller has just changed (merged or not).
    emit devicesChanged();
    return error;
}

void DeviceListModel::reloadStored() {
    // Only a look: a file caught half-written by a hand edit is neither moved nor rewritten here.
    platform::UserDefaults current(defaults_.filePath(), platform::UserDefaults::Access::ReadOnly);
    DeviceListStorage::LoadResult stored = DeviceListStorage(current).load();
    if (stored.outcome != DeviceListStorage::LoadOutcome::Loaded)
        return;
    // Our own write (or a change beside the file) shows the list as we last knew it.
    if (snapshotOf(stored.devices) == stored_)
        return;
    const bool merged = mergeStoredChanges(devices_, stored_, stored.devices);
    stored_ = snapshotOf(stored.devices);
    if (merged)
        emit devicesChanged();
}

DeviceListModel::Change DeviceListModel::changed() {
    Change change{true, write(nullptr)};
    emit devicesChanged();
    return change;
}

platform::Error DeviceListModel::write(bool *merged) {
    const platform::Error error =
        storage_.modify([this, merged](DeviceListStorage::LoadResult &stored) {
            // Another program's change that the watcher has not brought in yet is kept.
            if (stored.outcome == DeviceListStorage::LoadOutcome::Loaded) {
                const bool took = mergeStoredChanges(devices_, stored_, stored.devices);
                if (merged)
                    *merged = took;
                stored_ = snapshotOf(stored.devices);
            }
            return std::optional<DeviceList>(devices_);
        });
    if (!error)
        stored_ = snapshotOf(devices_);
    firstSaveFailure_ = error && !saveFailing_;
    saveFailing_ = bool(error);
    return error;
}

} // namespace splitac::registry
