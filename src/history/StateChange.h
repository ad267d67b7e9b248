#pragma once

#include <QDateTime>
#include <QMetaType>

namespace splitac::history {

// A unit's settings from the time they were read: power, mode code, fan speed code and set
// temperature in degrees. A unit that is off keeps its last known settings here.
struct StateChange {
    QDateTime time;
    bool power = false;
    int mode = 0;
    int speed = 0;
    int setTemperature = 0;

    // Whether the settings are the same, whenever they were read.
    bool sameSettings(const StateChange &other) const {
        return power == other.power && mode == other.mode && speed == other.speed &&
               setTemperature == other.setTemperature;
    }
    bool operator==(const StateChange &other) const = default;
};

} // namespace splitac::history

Q_DECLARE_METATYPE(splitac::history::StateChange)
