#include "registry/DeviceListModel.h"

namespace splitac::registry {

DeviceListModel::DeviceListModel(platform::UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , storage_(defaults) {
    DeviceListStorage::LoadResult result = storage_.load();
    switch (result.outcome) {
    case DeviceListStorage::LoadOutcome::FirstRun:
        devices_.append(makeSeedDevice());
        loadError_ = save();
        break;
    case DeviceListStorage::LoadOutcome::Loaded:
        devices_ = std::move(result.devices);
        break;
    case DeviceListStorage::LoadOutcome::Unreadable:
        // The damaged data was kept aside (or is left untouched when it could not even be read);
        // the user starts over with an empty list. Storing that empty list may be refused, and
        // the load error already says why.
        loadError_ = result.error;
        save();
        break;
    }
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

platform::Error DeviceListModel::save() {
    return storage_.save(devices_);
}

platform::Error DeviceListModel::saveList(const DeviceList &devices) {
    return storage_.save(devices);
}

DeviceListModel::Change DeviceListModel::changed() {
    Change change{true, save()};
    emit devicesChanged();
    return change;
}

} // namespace splitac::registry
