#pragma once

#include "modbus/Registers.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace splitac::tools::gateway {

// Where a unit sits behind a gateway: the EUI bytes that follow the frame prefix and the Modbus
// station byte. Several units may share an EUI with different stations.
struct UnitAddress {
    QByteArray eui;
    quint8 station = 1;

    // From the texts a device record holds ("0006F000A9730100", "01"). Nothing for an EUI that
    // is empty or does not spell whole bytes (odd length, non-hexadecimal) or a station that is
    // not exactly one byte: such a unit could never be told from others by a frame.
    static std::optional<UnitAddress> fromText(const QString &euiText, const QString &stationText);

    QString euiText() const; // upper-case hexadecimal
    bool operator==(const UnitAddress &other) const = default;
};

// The registers of one simulated unit, at the addresses of modbus::reg. The defaults are a running
// unit: on, cooling, low fan speed, 26 degrees, 25.0 / 26.0 degrees, 1000 mA.
struct UnitRegisters {
    quint16 power = modbus::power::On;
    quint16 mode = modbus::mode::Cooling;
    quint16 fanSpeed = modbus::fan::Low;
    quint16 setTemperature = 26;
    quint16 reserved = 0;
    quint16 outletAirTemperature = 250; // tenths of a degree Celsius
    quint16 returnAirTemperature = 260; // tenths of a degree Celsius
    quint16 current = 1000;             // milliamperes

    // The value at a register address; nothing for an address the unit does not have.
    std::optional<quint16> value(quint16 address) const;
    // Stores any value at a known address, without the checks a Modbus write gets (so tests can
    // set values a unit would refuse); false for an unknown address.
    bool setValue(quint16 address, quint16 value);

    bool operator==(const UnitRegisters &other) const = default;
};

} // namespace splitac::tools::gateway
