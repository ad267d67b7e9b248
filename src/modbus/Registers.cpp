/*
 * Decides which unit registers take writes and which values they accept, and names registers for
 * logs; mode and fan codes are checked against the known constants.
 */
#include "modbus/Registers.h"

#include "modbus/HexText.h"

namespace splitac::modbus {

bool reg::isWritable(quint16 address) {
    // Relies on the four writable registers running consecutively from Power to SetTemperature, so
    // Reserved at 0x0004 and the input registers are excluded.
    return address >= Power && address <= SetTemperature;
}

bool reg::acceptsValue(quint16 address, quint16 value) {
    switch (address) {
    case Power:
        return value == power::Off || value == power::On;
    case Mode:
        return mode::isKnown(value);
    case FanSpeed:
        return fan::isKnown(value);
    case SetTemperature:
        return value >= temperature::Minimum && value <= temperature::Maximum;
    default:
        return false;
    }
}

QString reg::name(quint16 address) {
    switch (address) {
    case Power:
        return QStringLiteral("power");
    case Mode:
        return QStringLiteral("mode");
    case FanSpeed:
        return QStringLiteral("fanSpeed");
    case SetTemperature:
        return QStringLiteral("setTemperature");
    case OutletAirTemperature:
        return QStringLiteral("outletAirTemperature");
    case ReturnAirTemperature:
        return QStringLiteral("returnAirTemperature");
    case Current:
        return QStringLiteral("current");
    default:
        return QStringLiteral("register ") + wordText(address);
    }
}

// Mode codes are not contiguous (3 and 5 are absent), so each is compared on its own, unlike fan
// speeds, which run 0 to 3.
bool mode::isKnown(qint64 code) {
    return code == Automatic || code == Heating || code == Drying || code == Cooling ||
           code == FanOnly;
}

bool fan::isKnown(qint64 code) {
    return code >= Automatic && code <= High;
}

} // namespace splitac::modbus
