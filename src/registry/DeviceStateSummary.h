#pragma once

#include "registry/Device.h"

#include <QString>

namespace splitac::registry {

// What the device list says about a unit's last known state, from its record alone: on with its
// mode and set temperature, off, offline (as the panel last found it in this run), or nothing for
// a unit that has never answered.
class DeviceStateSummary final {
public:
    enum class Kind { Unknown, On, Off, Offline };

    // A record that never had a state answer keeps power off and set temperature 0, which no
    // unit reports (its set temperatures run from 16 to 30 ˚C).
    static Kind kindOf(const Device &device, bool offline);
    // "开机 制冷 24˚C", "关机", "离线" or an empty text, translated.
    static QString textOf(const Device &device, bool offline);
    // The mode's name for a mode code as the unit reports it; empty for a code without a mode.
    static QString modeName(quint64 modelIndex);
};

} // namespace splitac::registry
