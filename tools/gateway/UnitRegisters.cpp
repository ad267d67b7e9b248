#include "gateway/UnitRegisters.h"

#include "modbus/HexText.h"

namespace splitac::tools::gateway {

namespace reg = modbus::reg;

std::optional<UnitAddress> UnitAddress::fromText(const QString &euiText,
                                                 const QString &stationText) {
    const auto eui = modbus::dataWithHexString(euiText);
    const auto station = modbus::dataWithHexString(stationText);
    if (!eui || eui->isEmpty() || !station || station->size() != 1)
        return std::nullopt;
    UnitAddress address;
    address.eui = *eui;
    address.station = static_cast<quint8>(station->front());
    return address;
}

QString UnitAddress::euiText() const {
    return modbus::hexText(eui);
}

std::optional<quint16> UnitRegisters::value(quint16 address) const {
    switch (address) {
    case reg::Power:
        return power;
    case reg::Mode:
        return mode;
    case reg::FanSpeed:
        return fanSpeed;
    case reg::SetTemperature:
        return setTemperature;
    case reg::Reserved:
        return reserved;
    case reg::OutletAirTemperature:
        return outletAirTemperature;
    case reg::ReturnAirTemperature:
        return returnAirTemperature;
    case reg::Current:
        return current;
    default:
        return std::nullopt;
    }
}

bool UnitRegisters::setValue(quint16 address, quint16 newValue) {
    quint16 *slot = nullptr;
    switch (address) {
    case reg::Power:
        slot = &power;
        break;
    case reg::Mode:
        slot = &mode;
        break;
    case reg::FanSpeed:
        slot = &fanSpeed;
        break;
    case reg::SetTemperature:
        slot = &setTemperature;
        break;
    case reg::Reserved:
        slot = &reserved;
        break;
    case reg::OutletAirTemperature:
        slot = &outletAirTemperature;
        break;
    case reg::ReturnAirTemperature:
        slot = &returnAirTemperature;
        break;
    case reg::Current:
        slot = &current;
        break;
    default:
        return false;
    }
    *slot = newValue;
    return true;
}

} // namespace splitac::tools::gateway
