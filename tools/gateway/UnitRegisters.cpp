/*
 * Maps register addresses onto the fields of UnitRegisters through one table of member pointers,
 * so value and setValue share one lookup and any address not in the table is unknown. UnitAddress
 * parses its EUI and station from hexadecimal text and prints the EUI back.
 */
#include "gateway/UnitRegisters.h"

#include "modbus/HexText.h"

#include <utility>

namespace splitac::tools::gateway {

namespace {

namespace reg = modbus::reg;

// Which field holds which register.
constexpr std::pair<quint16, quint16 UnitRegisters::*> Fields[] = {
    {reg::Power, &UnitRegisters::power},
    {reg::Mode, &UnitRegisters::mode},
    {reg::FanSpeed, &UnitRegisters::fanSpeed},
    {reg::SetTemperature, &UnitRegisters::setTemperature},
    {reg::Reserved, &UnitRegisters::reserved},
    {reg::OutletAirTemperature, &UnitRegisters::outletAirTemperature},
    {reg::ReturnAirTemperature, &UnitRegisters::returnAirTemperature},
    {reg::Current, &UnitRegisters::current},
};

// The field of `registers` that holds the register at `address` (const for const registers);
// nullptr for an address the unit does not have.
template <typename Registers>
auto fieldAt(Registers &registers, quint16 address) -> decltype(&registers.power) {
    // Linear search over the table; if an address appeared twice, the first entry would win.
    for (const auto &[fieldAddress, field] : Fields) {
        if (fieldAddress == address)
            return &(registers.*field);
    }
    return nullptr;
}

} // namespace

std::optional<UnitAddress> UnitAddress::fromText(const QString &euiText,
                                                 const QString &stationText) {
    const auto eui = modbus::dataWithHexString(euiText);
    const auto station = modbus::dataWithHexString(stationText);
    // The station must parse to exactly one byte, so "0001", which gives two bytes, is refused.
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
    // Returns the field's value, not a reference, so a later change to the registers does not
    // alter the result.
    if (const quint16 *field = fieldAt(*this, address))
        return *field;
    return std::nullopt;
}

bool UnitRegisters::setValue(quint16 address, quint16 newValue) {
    quint16 *field = fieldAt(*this, address);
    if (!field)
        return false;
    *field = newValue;
    return true;
}

} // namespace splitac::tools::gateway
