#include "control/OrderCatalogue.h"

namespace splitac::control {

const QStringList &OrderCatalogue::temperatureOrders() {
    // Fixed texts rather than formatted ones: these are the exact bytes the units were tested with.
    static const QStringList orders{
        QStringLiteral("0600030010"), QStringLiteral("0600030011"), QStringLiteral("0600030012"),
        QStringLiteral("0600030013"), QStringLiteral("0600030014"), QStringLiteral("0600030015"),
        QStringLiteral("0600030016"), QStringLiteral("0600030017"), QStringLiteral("0600030018"),
        QStringLiteral("0600030019"), QStringLiteral("060003001A"), QStringLiteral("060003001B"),
        QStringLiteral("060003001C"), QStringLiteral("060003001D"), QStringLiteral("060003001E"),
    };
    return orders;
}

std::optional<QString> OrderCatalogue::temperatureOrder(int pickerRow) {
    if (pickerRow < 0 || pickerRow >= TemperatureCount)
        return std::nullopt;
    return temperatureOrders().at(pickerRow);
}

std::optional<QString> OrderCatalogue::modeOrder(int mode) {
    switch (mode) {
    case ModeAutomatic:
        return ModeAutomaticOrder;
    case ModeHeating:
        return ModeHeatingOrder;
    case ModeDrying:
        return ModeDryingOrder;
    case ModeCooling:
        return ModeCoolingOrder;
    case ModeFanOnly:
        return ModeFanOnlyOrder;
    default:
        return std::nullopt;
    }
}

std::optional<QString> OrderCatalogue::speedStepOrder(int currentSpeed) {
    switch (currentSpeed) {
    case SpeedAutomatic:
        return SpeedLowOrder;
    case SpeedMedium:
        return SpeedHighOrder;
    case SpeedLow:
        return SpeedMediumOrder;
    case SpeedHigh:
        return SpeedAutomaticOrder;
    default:
        return std::nullopt;
    }
}

std::optional<int> OrderCatalogue::nextMode(int currentMode) {
    switch (currentMode) {
    case ModeAutomatic:
        return ModeCooling;
    case ModeCooling:
        return ModeDrying;
    case ModeDrying:
        return ModeHeating;
    case ModeHeating:
        return ModeFanOnly;
    case ModeFanOnly:
        return ModeAutomatic;
    default:
        return std::nullopt;
    }
}

std::optional<QString> OrderCatalogue::modeStepOrder(int currentMode) {
    const std::optional<int> next = nextMode(currentMode);
    if (!next)
        return std::nullopt;
    return modeOrder(*next);
}

QStringList OrderCatalogue::allOrders() {
    QStringList orders{StatePoll,          MeasurementPoll,  PowerOff,        PowerOn,
                       ModeAutomaticOrder, ModeHeatingOrder, ModeDryingOrder, ModeCoolingOrder,
                       ModeFanOnlyOrder,   SpeedLowOrder,    SpeedHighOrder,  SpeedMediumOrder,
                       SpeedAutomaticOrder};
    orders += temperatureOrders();
    return orders;
}

} // namespace splitac::control
