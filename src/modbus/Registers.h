#pragma once

#include <QString>

// The register map of a unit and the values its registers hold.
namespace splitac::modbus {

// Register addresses. Holding registers 0x0000-0x0004 are read with function 03 (0x0000-0x0003
// written with 06); input registers 0x000D-0x000F are read with 04.
namespace reg {
inline constexpr quint16 Power = 0x0000;
inline constexpr quint16 Mode = 0x0001;
inline constexpr quint16 FanSpeed = 0x0002;
inline constexpr quint16 SetTemperature = 0x0003;
// Read by the state poll and not interpreted.
inline constexpr quint16 Reserved = 0x0004;
inline constexpr quint16 OutletAirTemperature = 0x000D; // tenths of a degree Celsius
inline constexpr quint16 ReturnAirTemperature = 0x000E; // tenths of a degree Celsius
inline constexpr quint16 Current = 0x000F;              // milliamperes

// The block the state poll reads (power to the reserved register) and the one the measurement
// poll reads (outlet air to current).
inline constexpr quint16 StateFirst = Power;
inline constexpr quint16 StateCount = Reserved - Power + 1;
inline constexpr quint16 MeasurementFirst = OutletAirTemperature;
inline constexpr quint16 MeasurementCount = Current - OutletAirTemperature + 1;

// Whether a unit takes writes to `address` (power, mode, fan speed, set temperature).
bool isWritable(quint16 address);
// Whether a unit takes `value` in `address`: power 0 or 1, a known mode or fan speed, a set
// temperature from 16 to 30. False for a register that is not writable.
bool acceptsValue(quint16 address, quint16 value);

// The register's name in logs and transcripts: "power", "mode", "fanSpeed", "setTemperature",
// "outletAirTemperature", "returnAirTemperature", "current"; "register 0004" for any other.
QString name(quint16 address);
} // namespace reg

// Values of the power register. On reading, any value other than Off counts as on.
namespace power {
inline constexpr int Off = 0, On = 1;
} // namespace power

// Values of the mode register.
namespace mode {
inline constexpr int Automatic = 0, Heating = 1, Drying = 2, Cooling = 4, FanOnly = 6;

// Whether `code` is one of the five modes.
bool isKnown(qint64 code);
} // namespace mode

// Values of the fan-speed register.
namespace fan {
inline constexpr int Automatic = 0, Medium = 1, Low = 2, High = 3;

// Whether `code` is one of the four speeds.
bool isKnown(qint64 code);
} // namespace fan

// The set temperatures a unit takes, in whole degrees Celsius.
namespace temperature {
inline constexpr int Minimum = 16, Maximum = 30;
} // namespace temperature

} // namespace splitac::modbus
