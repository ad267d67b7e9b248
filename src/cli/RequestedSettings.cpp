#include "cli/RequestedSettings.h"

#include "cli/SettingNames.h"
#include "control/OrderCatalogue.h"

namespace splitac::cli {

using control::OrderCatalogue;

namespace {

// The order that sets a fan-speed code directly (the panel only steps through them).
std::optional<QString> speedOrder(int speed) {
    switch (speed) {
    case OrderCatalogue::SpeedAutomatic:
        return OrderCatalogue::SpeedAutomaticOrder;
    case OrderCatalogue::SpeedMedium:
        return OrderCatalogue::SpeedMediumOrder;
    case OrderCatalogue::SpeedLow:
        return OrderCatalogue::SpeedLowOrder;
    case OrderCatalogue::SpeedHigh:
        return OrderCatalogue::SpeedHighOrder;
    default:
        return std::nullopt;
    }
}

} // namespace

QList<RequestedSettings::Change> RequestedSettings::changes() const {
    QList<Change> changes;
    if (power == true)
        changes.append({OrderCatalogue::PowerOn, QStringLiteral("power on")});
    if (mode) {
        if (const auto order = OrderCatalogue::modeOrder(*mode))
            changes.append({*order, QStringLiteral("mode %1").arg(SettingNames::modeName(*mode))});
    }
    if (temperature) {
        if (const auto order =
                OrderCatalogue::temperatureOrder(*temperature - OrderCatalogue::MinimumTemperature))
            changes.append({*order, QStringLiteral("set temperature %1").arg(*temperature)});
    }
    if (speed) {
        if (const auto order = speedOrder(*speed))
            changes.append(
                {*order, QStringLiteral("fan speed %1").arg(SettingNames::speedName(*speed))});
    }
    if (power == false)
        changes.append({OrderCatalogue::PowerOff, QStringLiteral("power off")});
    return changes;
}

} // namespace splitac::cli
