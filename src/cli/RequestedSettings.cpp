/*
 * Turns the values requested for set into the orders to send. Each order carries the description
 * that is printed when the unit confirms it.
 */
#include "cli/RequestedSettings.h"

#include "cli/SettingNames.h"
#include "control/OrderCatalogue.h"

namespace splitac::cli {

using control::OrderCatalogue;

QList<RequestedSettings::Change> RequestedSettings::changes() const {
    QList<Change> changes;
    // Comparing the optional with true or false is false when power is unset, so no power order is
    // added then.
    if (power == true)
        changes.append({OrderCatalogue::PowerOn, QStringLiteral("power on")});
    if (mode) {
        if (const auto order = OrderCatalogue::modeOrder(*mode))
            changes.append({*order, QStringLiteral("mode %1").arg(SettingNames::modeName(*mode))});
    }
    if (temperature) {
        if (const auto order =
                OrderCatalogue::temperatureOrder(*temperature - modbus::temperature::Minimum))
            changes.append({*order, QStringLiteral("set temperature %1").arg(*temperature)});
    }
    if (speed) {
        // Set directly: the panel only steps through the speeds.
        if (const auto order = OrderCatalogue::speedOrder(*speed))
            changes.append(
                {*order, QStringLiteral("fan speed %1").arg(SettingNames::speedName(*speed))});
    }
    if (power == false)
        changes.append({OrderCatalogue::PowerOff, QStringLiteral("power off")});
    return changes;
}

} // namespace splitac::cli
