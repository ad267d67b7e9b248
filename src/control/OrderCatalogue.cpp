/*
 * Each order text is built with modbus::requestText. The fixed orders are class constants, and the
 * temperature orders are built once into a list indexed by picker row. Mode and speed orders are
 * built on demand, once their codes pass the modbus checks. The step functions map a current mode
 * or speed to the order that moves the unit to the one after it.
 */
#include "control/OrderCatalogue.h"

namespace splitac::control {

QString OrderCatalogue::writeOrder(quint16 address, int value) {
    // The value is narrowed to 16 bits, the width of one register.
    return modbus::requestText(modbus::function::WriteSingleRegister, address, quint16(value));
}

const QStringList &OrderCatalogue::temperatureOrders() {
    // This list is a function-local static, so it is built on the first call and shared by every
    // later call; row r holds the order for Minimum + r degrees.
    static const QStringList orders = [] {
        QStringList texts;
        for (int degrees = modbus::temperature::Minimum; degrees <= modbus::temperature::Maximum;
             ++degrees)
            texts << writeOrder(modbus::reg::SetTemperature, degrees);
        return texts;
    }();
    return orders;
}

std::optional<QString> OrderCatalogue::temperatureOrder(int pickerRow) {
    // Row 8, for example, is Minimum + 8 degrees, which is 24 with the header's range of 16 to 30.
    if (pickerRow < 0 || pickerRow >= TemperatureCount)
        return std::nullopt;
    return temperatureOrders().at(pickerRow);
}

std::optional<QString> OrderCatalogue::modeOrder(int mode) {
    if (!modbus::mode::isKnown(mode))
        return std::nullopt;
    return writeOrder(modbus::reg::Mode, mode);
}

std::optional<QString> OrderCatalogue::speedOrder(int speed) {
    if (!modbus::fan::isKnown(speed))
        return std::nullopt;
    return writeOrder(modbus::reg::FanSpeed, speed);
}

std::optional<QString> OrderCatalogue::speedStepOrder(int currentSpeed) {
    // Each case returns the order for the speed that follows the current one, not for the current
    // one itself.
    switch (currentSpeed) {
    case modbus::fan::Automatic:
        return SpeedLowOrder;
    case modbus::fan::Medium:
        return SpeedHighOrder;
    case modbus::fan::Low:
        return SpeedMediumOrder;
    case modbus::fan::High:
        return SpeedAutomaticOrder;
    default:
        return std::nullopt;
    }
}

std::optional<int> OrderCatalogue::nextMode(int currentMode) {
    using namespace modbus::mode;
    switch (currentMode) {
    case Automatic:
        return Cooling;
    case Cooling:
        return Drying;
    case Drying:
        return Heating;
    case Heating:
        return FanOnly;
    case FanOnly:
        return Automatic;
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
    // The thirteen fixed orders come first, then the temperature list in row order.
    QStringList orders{StatePoll,          MeasurementPoll,  PowerOff,        PowerOn,
                       ModeAutomaticOrder, ModeHeatingOrder, ModeDryingOrder, ModeCoolingOrder,
                       ModeFanOnlyOrder,   SpeedLowOrder,    SpeedHighOrder,  SpeedMediumOrder,
                       SpeedAutomaticOrder};
    orders += temperatureOrders();
    return orders;
}

} // namespace splitac::control
