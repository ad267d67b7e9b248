#include "gateway/UnitRegisters.h"

#include "modbus/ModbusCrc16.h"

namespace splitac::tools::gateway {

std::optional<UnitAddress> UnitAddress::fromText(const QString &euiText,
                                                 const QString &stationText) {
    const auto eui = modbus::bytesFromHex(euiText.toStdString());
    const auto station = modbus::bytesFromHex(stationText.toStdString());
    // Non-ASCII text becomes multi-byte UTF-8 and fails the hex check as it should.
    if (!eui || eui->empty() || !station || station->size() != 1)
        return std::nullopt;
    UnitAddress address;
    address.eui = QByteArray(reinterpret_cast<const char *>(eui->data()),
                             static_cast<qsizetype>(eui->size()));
    address.station = station->front();
    return address;
}

QString UnitAddress::euiText() const {
    return QString::fromLatin1(eui.toHex().toUpper());
}

std::optional<quint16> UnitRegisters::value(quint16 address) const {
    switch (address) {
    case Power:
        return power;
    case Mode:
        return mode;
    case FanSpeed:
        return fanSpeed;
    case SetTemperature:
        return setTemperature;
    case Register4:
        return register4;
    case OutletAirTemperature:
        return outletAirTemperature;
    case ReturnAirTemperature:
        return returnAirTemperature;
    case Current:
        return current;
    default:
        return std::nullopt;
    }
}

bool UnitRegisters::setValue(quint16 address, quint16 newValue) {
    quint16 *slot = nullptr;
    switch (address) {
    case Power:
        slot = &power;
        break;
    case Mode:
        slot = &mode;
        break;
    case FanSpeed:
        slot = &fanSpeed;
        break;
    case SetTemperature:
        slot = &setTemperature;
        break;
    case Register4:
        slot = &register4;
        break;
    case OutletAirTemperature:
        slot = &outletAirTemperature;
        break;
    case ReturnAirTemperature:
        slot = &returnAirTemperature;
        break;
    case Current:
        slot = &current;
        break;
    default:
        return false;
    }
    *slot = newValue;
    return true;
}

} // namespace splitac::tools::gateway
