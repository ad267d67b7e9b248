#pragma once

#include "control/ReplyDecoder.h"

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
// for); temperature the set temperature in degrees (mode, fan and temperature null while not
// known, see Known); the air temperatures in degrees Celsius
// (the unit reports tenths) and the current in milliamperes, null until measured; time the
// reading's, UTC.
class UnitStateMessage final {
public:
    UnitStateMessage() = delete;

    // Which of the record's values the unit has told: an off unit's state answer carries only its
    // power, so its mode, fan speed and set temperature stay unknown until it is read on or
    // echoes a write of them.
    struct Known {
        bool mode = false;
        bool fan = false;
        bool temperature = false;
        bool measurements = false;

        // What a record read from the list holds already (a state it was stored with).
        static Known fromRecord(const registry::Device &unit);
        // What a reply decoded into the record told.
        void learn(const control::ReplyEffects &effects);
    };

    static QByteArray of(const registry::Device &unit, const Known &known, const QDateTime &readAt);
};

} // namespace splitac::agent
