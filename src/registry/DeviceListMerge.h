#pragma once

#include "registry/DeviceList.h"

#include <QList>

namespace splitac::registry {

// The records of a list by value, as the stored file held them at one moment (records in a
// DeviceList are shared and change in place).
using DeviceListSnapshot = QList<Device>;
DeviceListSnapshot snapshotOf(const DeviceList &devices);

// Brings what another program (splitac-ctl, or a hand edit) changed in the stored list since the
// app last read or wrote it (base) into the app's list (ours), and returns whether ours changed.
// Units are matched by name, address, station and EUI; ours is changed in place, so whoever holds
// one of its records sees the change.
// - A unit in both lists takes each state field whose stored value differs from base, that is,
//   that the other program changed; a field only the app changed keeps the app's value.
// - A unit that the other program added (stored, neither in ours nor in base) is appended.
// - Every unit of ours stays, also when the file no longer has it; a unit the app removed (in base,
//   not in ours) stays removed. Only the app adds, removes or renames units.
bool mergeStoredChanges(DeviceList &ours, const DeviceListSnapshot &base, const DeviceList &stored);

} // namespace splitac::registry
