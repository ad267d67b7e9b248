#pragma once

#include <QByteArray>
#include <QDateTime>

namespace splitac::registry {
class Device;
}

namespace splitac::agent {

// The JSON a unit's state topic carries, from its record as the last replies left it:
//   {"power":"on","mode":"cool","fan":"auto","temperature":24,
//    "outlet_air_temperature":12.5,"return_air_temperature":25.1,"current":1717,
//    "time":"2024-05-01T10:00:00Z"}
// power "on"/"off"; mode and fan in the command words (null for a code the unit has no word
// for); temperature the set temperature in degrees; the air temperatures in degrees Celsius
// (the unit reports tenths) and the current in milliamperes, null until measured; time the
// reading's, UTC.
class UnitStateMessage final {
public:
    UnitStateMessage() = delete;

    static QByteArray of(const registry::Device &unit, bool measured, const QDateTime &readAt);
};

} // namespace splitac::agent
