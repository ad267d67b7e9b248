/*
 * Merges another program's edits of the stored device list into the app's list from three
 * versions: ours, stored, and base, which is stored as the app last saw it. pairUp matches units
 * across two lists, takeChangedState copies the state fields the other program changed, and
 * mergeStoredChanges appends stored units found in neither ours nor base. snapshotOf copies
 * records by value, because shared records change in place.
 */
#include "registry/DeviceListMerge.h"

namespace splitac::registry {

namespace {

const Device &recordOf(const Device &device) {
    return device;
}
const Device &recordOf(const std::shared_ptr<Device> &device) {
    return *device;
}

// For each unit of left, the index of the same unit in right, or -1. A unit listed twice pairs
// with its own occurrence, in order.
template <typename Left, typename Right>
QList<qsizetype> pairUp(const Left &left, const Right &right) {
    // Each right entry pairs at most once, and the first free match wins: left [A, A] against
    // right [A, B, A] gives [0, 2].
    QList<bool> taken(right.size(), false);
    QList<qsizetype> pairs;
    pairs.reserve(left.size());
    for (const auto &item : left) {
        qsizetype found = -1;
        for (qsizetype i = 0; i < right.size(); ++i) {
            if (!taken.at(i) && recordOf(item).isSameUnit(recordOf(right.at(i)))) {
                taken[i] = true;
                found = i;
                break;
            }
        }
        pairs.append(found);
    }
    return pairs;
}

// Takes the stored value of one field when the other program changed it.
template <typename T>
bool takeChanged(Device &ours, const Device &base, const Device &stored, T (Device::*get)() const,
                 void (Device::*set)(T)) {
    const T theirs = (stored.*get)();
    // With temp, base 24, ours 26 and stored 22 takes 22 and returns true; stored 24 (unchanged)
    // or 26 (already ours) returns false.
    if (theirs == (base.*get)() || theirs == (ours.*get)())
        return false;
    (ours.*set)(theirs);
    return true;
}

bool takeChangedState(Device &ours, const Device &base, const Device &stored) {
    bool changed = false;
    changed |= takeChanged(ours, base, stored, &Device::state, &Device::setState);
    changed |= takeChanged(ours, base, stored, &Device::modelIndex, &Device::setModelIndex);
    changed |= takeChanged(ours, base, stored, &Device::speed, &Device::setSpeed);
    changed |= takeChanged(ours, base, stored, &Device::temp, &Device::setTemp);
    changed |= takeChanged(ours, base, stored, &Device::outTemp, &Device::setOutTemp);
    changed |= takeChanged(ours, base, stored, &Device::inTemp, &Device::setInTemp);
    changed |= takeChanged(ours, base, stored, &Device::current, &Device::setCurrent);
    return changed;
}

} // namespace

DeviceListSnapshot snapshotOf(const DeviceList &devices) {
    DeviceListSnapshot snapshot;
    snapshot.reserve(devices.size());
    for (const auto &device : devices)
        snapshot.append(*device);
    return snapshot;
}

bool mergeStoredChanges(DeviceList &ours, const DeviceListSnapshot &base,
                        const DeviceList &stored) {
    bool changed = false;
    const QList<qsizetype> oursInStored = pairUp(ours, stored);
    const QList<qsizetype> oursInBase = pairUp(ours, base);
    QList<bool> storedHeld(stored.size(), false);
    for (qsizetype i = 0; i < ours.size(); ++i) {
        const qsizetype inStored = oursInStored.at(i);
        if (inStored < 0)
            continue;
        // Marks the stored unit as accounted for, so the append pass below never adds a second
        // record for it.
        storedHeld[inStored] = true;
        // A unit the app added while the other program added the same one: nothing to compare.
        if (oursInBase.at(i) >= 0)
            changed |= takeChangedState(*ours[i], base.at(oursInBase.at(i)), *stored.at(inStored));
    }
    const QList<qsizetype> storedInBase = pairUp(stored, base);
    for (qsizetype i = 0; i < stored.size(); ++i) {
        // Skips a stored unit already paired with one of ours, and one that base also has, since
        // the app removed that one.
        if (storedHeld.at(i) || storedInBase.at(i) >= 0)
            continue;
        // A fresh copy, so ours shares no record with stored.
        ours.append(std::make_shared<Device>(*stored.at(i)));
        changed = true;
    }
    return changed;
}

} // namespace splitac::registry
