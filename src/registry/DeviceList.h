#pragma once

#include "registry/Device.h"

#include <QList>

#include <memory>

namespace splitac::registry {

// The ordered list of units; records are shared with an open control panel.
using DeviceList = QList<std::shared_ptr<Device>>;

// At most this many units are kept.
inline constexpr qsizetype MaxDeviceCount = 5;

// The test unit stored on the very first run.
std::shared_ptr<Device> makeSeedDevice();

} // namespace splitac::registry
