#pragma once

#include "modbus/Functions.h"
#include "modbus/Registers.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace splitac::control {

// Every order text sent to a unit (function code, register, count or value as ten upper-case
// hexadecimal digits, modbus::requestText) and the step tables that pick the next fan speed and
// the next mode. Mode and fan-speed codes are those of modbus::mode and modbus::fan.
class OrderCatalogue final {
    // The order that writes `value` to the register at `address`.
    static QString writeOrder(quint16 address, int value);

public:
    OrderCatalogue() = delete;

    // Set temperatures offered by the picker, one order per row.
    static constexpr int TemperatureCount =
        modbus::temperature::Maximum - modbus::temperature::Minimum + 1;

    static inline const QString StatePoll = modbus::requestText(
        modbus::function::ReadHoldingRegisters, modbus::reg::StateFirst, modbus::reg::StateCount);
    static inline const QString MeasurementPoll =
        modbus::requestText(modbus::function::ReadInputRegisters, modbus::reg::MeasurementFirst,
                            modbus::reg::MeasurementCount);
    static inline const QString PowerOff = writeOrder(modbus::reg::Power, modbus::power::Off);
    static inline const QString PowerOn = writeOrder(modbus::reg::Power, modbus::power::On);
    static inline const QString ModeAutomaticOrder =
        writeOrder(modbus::reg::Mode, modbus::mode::Automatic);
    static inline const QString ModeHeatingOrder =
        writeOrder(modbus::reg::Mode, modbus::mode::Heating);
    static inline const QString ModeDryingOrder =
        writeOrder(modbus::reg::Mode, modbus::mode::Drying);
    static inline const QString ModeCoolingOrder =
        writeOrder(modbus::reg::Mode, modbus::mode::Cooling);
    static inline const QString ModeFanOnlyOrder =
        writeOrder(modbus::reg::Mode, modbus::mode::FanOnly);
    static inline const QString SpeedAutomaticOrder =
        writeOrder(modbus::reg::FanSpeed, modbus::fan::Automatic);
    static inline const QString SpeedMediumOrder =
        writeOrder(modbus::reg::FanSpeed, modbus::fan::Medium);
    static inline const QString SpeedLowOrder = writeOrder(modbus::reg::FanSpeed, modbus::fan::Low);
    static inline const QString SpeedHighOrder =
        writeOrder(modbus::reg::FanSpeed, modbus::fan::High);

    // The fifteen set-temperature orders, "0600030010" (16 degrees) to "060003001E" (30 degrees).
    static const QStringList &temperatureOrders();
    // The order of picker row 0 to 14; nothing for any other row.
    static std::optional<QString> temperatureOrder(int pickerRow);

    // The order that selects `mode` (0, 1, 2, 4 or 6); nothing for any other code.
    static std::optional<QString> modeOrder(int mode);

    // The order that sets fan speed `speed` (0 to 3); nothing for any other code.
    static std::optional<QString> speedOrder(int speed);

    // Fan-speed step: automatic -> low -> medium -> high -> automatic. The order that the step
    // sends from `currentSpeed`; nothing for a speed outside 0 to 3.
    static std::optional<QString> speedStepOrder(int currentSpeed);

    // Mode step: automatic -> cooling -> drying -> heating -> fan only -> automatic. The mode that
    // follows `currentMode`; nothing for any other code.
    static std::optional<int> nextMode(int currentMode);
    // The order that the mode step sends from `currentMode`; nothing for any other code.
    static std::optional<QString> modeStepOrder(int currentMode);

    // Every order text of the catalogue, once each: the two polls, power, modes, speeds and the
    // temperature orders.
    static QStringList allOrders();
};

} // namespace splitac::control
