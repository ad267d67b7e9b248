/*
 * Turns a unit's record into a short translated status: kindOf picks the kind, and textOf spells
 * it out, adding modeName's mode name and the set temperature for a unit that is on.
 */
#include "registry/DeviceStateSummary.h"

#include "modbus/Registers.h"

#include <QCoreApplication>

namespace splitac::registry {

namespace {

QString tr(const char *text) {
    return QCoreApplication::translate("splitac::registry::DeviceStateSummary", text);
}

} // namespace

DeviceStateSummary::Kind DeviceStateSummary::kindOf(const Device &device, bool offline) {
    // Offline is checked first, so a unit marked offline reads as offline even when its record
    // still says on.
    if (offline)
        return Kind::Offline;
    if (device.state() != 0)
        return Kind::On;
    if (device.temp() == 0)
        return Kind::Unknown;
    return Kind::Off;
}

QString DeviceStateSummary::modeName(quint64 modelIndex) {
    switch (modelIndex) {
    case modbus::mode::Automatic:
        return tr("自动");
    case modbus::mode::Heating:
        return tr("制热");
    case modbus::mode::Drying:
        return tr("除湿");
    case modbus::mode::Cooling:
        return tr("制冷");
    case modbus::mode::FanOnly:
        return tr("送风");
    default:
        return {};
    }
}

QString DeviceStateSummary::textOf(const Device &device, bool offline) {
    switch (kindOf(device, offline)) {
    case Kind::Unknown:
        return {};
    case Kind::Offline:
        return tr("离线");
    case Kind::Off:
        return tr("关机");
    case Kind::On:
        break;
    }
    QStringList parts{tr("开机")};
    if (const QString mode = modeName(device.modelIndex()); !mode.isEmpty())
        parts << mode;
    // For example, state on, mode code Cooling and temperature 24 give "开机 制冷 24˚C"; an unknown
    // mode code or a temperature of 0 just drops that part.
    if (device.temp() > 0)
        parts << QStringLiteral("%1\u02DAC").arg(device.temp());
    return parts.join(u' ');
}

} // namespace splitac::registry
