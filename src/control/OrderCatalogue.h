#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace splitac::control {

// Every order text sent to a unit (function code, register, count or value as ten upper-case
// hexadecimal digits) and the step tables that pick the next fan speed and the next mode.
class OrderCatalogue final {
public:
    OrderCatalogue() = delete;

    // Codes of the mode register (0x0001).
    static constexpr int ModeAutomatic = 0;
    static constexpr int ModeHeating = 1;
    static constexpr int ModeDrying = 2;
    static constexpr int ModeCooling = 4;
    static constexpr int ModeFanOnly = 6;

    // Codes of the fan-speed register (0x0002).
    static constexpr int SpeedAutomatic = 0;
    static constexpr int SpeedMedium = 1;
    static constexpr int SpeedLow = 2;
    static constexpr int SpeedHigh = 3;

    // Set temperatures offered by the picker, one order per row.
    static constexpr int MinimumTemperature = 16;
    static constexpr int MaximumTemperature = 30;
    static constexpr int TemperatureCount = MaximumTemperature - MinimumTemperature + 1;

    static inline const QString StatePoll = QStringLiteral("0300000005");
    static inline const QString MeasurementPoll = QStringLiteral("04000D0003");
    static inline const QString PowerOff = QStringLiteral("0600000000");
    static inline const QString PowerOn = QStringLiteral("0600000001");
    static inline const QString ModeAutomaticOrder = QStringLiteral("0600010000");
    static inline const QString ModeHeatingOrder = QStringLiteral("0600010001");
    static inline const QString ModeDryingOrder = QStringLiteral("0600010002");
    static inline const QString ModeCoolingOrder = QStringLiteral("0600010004");
    static inline const QString ModeFanOnlyOrder = QStringLiteral("0600010006");
    static inline const QString SpeedAutomaticOrder = QStringLiteral("0600020000");
    static inline const QString SpeedMediumOrder = QStringLiteral("0600020001");
    static inline const QString SpeedLowOrder = QStringLiteral("0600020002");
    static inline const QString SpeedHighOrder = QStringLiteral("0600020003");

    // The fifteen set-temperature orders, "0600030010" (16 degrees) to "060003001E" (30 degrees).
    static const QStringList &temperatureOrders();
    // The order of picker row 0 to 14; nothing for any other row.
    static std::optional<QString> temperatureOrder(int pickerRow);

    // The order that selects `mode` (0, 1, 2, 4 or 6); nothing for any other code.
    static std::optional<QString> modeOrder(int mode);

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
