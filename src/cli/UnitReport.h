#pragma once

#include "registry/DeviceList.h"

#include <QString>

namespace splitac::registry {
class Device;
}

namespace splitac::cli {

// What splitac-ctl prints about units, as text or JSON. Pure: it only reads the records.
class UnitReport final {
public:
    UnitReport() = delete;

    // "IP:PORT", with the address in brackets when it is an IPv6 one.
    static QString address(const registry::Device &unit);

    // One line per unit: name, ip:port, station and EUI, separated by tabs.
    static QString listText(const registry::DeviceList &units);
    // An array of {name, ip, port, station, eui}.
    static QString listJson(const registry::DeviceList &units);

    // The unit's state and measurements, one "key: value" line each. A unit that is off does not
    // report its mode, set temperature and fan speed: those are the last known ones (and marked
    // so when settingsFromUnit is false).
    static QString statusText(const registry::Device &unit, bool settingsFromUnit);
    // The same as one JSON object; temperatures in degrees (from tenths), current in mA.
    static QString statusJson(const registry::Device &unit, bool settingsFromUnit);

    // A measurement in tenths of a degree as degrees with one decimal ("25.0").
    static QString tenthsText(qint64 tenths);
};

} // namespace splitac::cli
