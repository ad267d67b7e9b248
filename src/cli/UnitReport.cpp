/*
 * Formats stored unit records for splitac-ctl's output. The list and the status each come as plain
 * text and as indented JSON, and both forms share the identity fields and the setting words from
 * SettingNames. Air temperatures stored in tenths are shown with one decimal; the set temperature
 * and current are printed as stored.
 */
#include "cli/UnitReport.h"

#include "cli/SettingNames.h"
#include "registry/Device.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace splitac::cli {

namespace {

// The five fields that identify a unit. Both JSON forms start from them, so list and status
// objects carry the same keys.
QJsonObject identity(const registry::Device &unit) {
    return QJsonObject{{QStringLiteral("name"), unit.deviceName()},
                       {QStringLiteral("ip"), unit.ip()},
                       {QStringLiteral("port"), unit.port()},
                       {QStringLiteral("station"), unit.station()},
                       {QStringLiteral("eui"), unit.EUI()}};
}

QString jsonText(const QJsonDocument &document) {
    return QString::fromUtf8(document.toJson(QJsonDocument::Indented));
}

} // namespace

QString UnitReport::address(const registry::Device &unit) {
    // Any colon marks an IPv6 address, which gets brackets so the port separator stays
    // unambiguous: "::1" with port 502 gives "[::1]:502".
    const QString host =
        unit.ip().contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(unit.ip()) : unit.ip();
    return QStringLiteral("%1:%2").arg(host).arg(unit.port());
}

QString UnitReport::listText(const registry::DeviceList &units) {
    QString text;
    // Each line ends with a newline, so an empty list gives empty text.
    for (const auto &unit : units) {
        text += unit->deviceName() + QLatin1Char('\t') + address(*unit) + QLatin1Char('\t') +
                unit->station() + QLatin1Char('\t') + unit->EUI() + QLatin1Char('\n');
    }
    return text;
}

QString UnitReport::listJson(const registry::DeviceList &units) {
    QJsonArray array;
    for (const auto &unit : units)
        array.append(identity(*unit));
    return jsonText(QJsonDocument(array));
}

QString UnitReport::tenthsText(qint64 tenths) {
    // Sign and magnitude are split so that -5 becomes "-0.5". Dividing -5 directly gives 0 and
    // remainder -5, which would print "0.-5".
    const QString sign = tenths < 0 ? QStringLiteral("-") : QString();
    const qint64 magnitude = tenths < 0 ? -tenths : tenths;
    return QStringLiteral("%1%2.%3").arg(sign).arg(magnitude / 10).arg(magnitude % 10);
}

QString UnitReport::statusText(const registry::Device &unit, bool settingsFromUnit) {
    // The marker is added to the three settings only, never to the measurements.
    const QString known = settingsFromUnit ? QString() : QStringLiteral(" (last known)");
    QString text;
    text += QStringLiteral("unit: %1 (%2, station %3, EUI %4)\n")
                .arg(unit.deviceName(), address(unit), unit.station(), unit.EUI());
    text += QStringLiteral("power: %1\n").arg(SettingNames::powerName(unit.state()));
    text += QStringLiteral("mode: %1%2\n")
                .arg(SettingNames::modeName(qint64(unit.modelIndex())), known);
    // temp() is printed as stored, without the tenths conversion used for the air temperatures.
    text += QStringLiteral("set temperature: %1 °C%2\n").arg(unit.temp()).arg(known);
    text += QStringLiteral("fan speed: %1%2\n").arg(SettingNames::speedName(unit.speed()), known);
    text += QStringLiteral("outlet air: %1 °C\n").arg(tenthsText(unit.outTemp()));
    text += QStringLiteral("return air: %1 °C\n").arg(tenthsText(unit.inTemp()));
    text += QStringLiteral("current: %1 mA\n").arg(unit.current());
    return text;
}

QString UnitReport::statusJson(const registry::Device &unit, bool settingsFromUnit) {
    QJsonObject object = identity(unit);
    object.insert(QStringLiteral("power"), SettingNames::powerName(unit.state()));
    object.insert(QStringLiteral("mode"), SettingNames::modeName(qint64(unit.modelIndex())));
    object.insert(QStringLiteral("setTemperature"), unit.temp());
    object.insert(QStringLiteral("fanSpeed"), SettingNames::speedName(unit.speed()));
    // JSON carries this as a field of its own instead of the text form's marker.
    object.insert(QStringLiteral("settingsFromUnit"), settingsFromUnit);
    // Divided by 10.0 to give degrees as a JSON number, so 253 tenths gives 25.3.
    object.insert(QStringLiteral("outletAirTemperature"), unit.outTemp() / 10.0);
    object.insert(QStringLiteral("returnAirTemperature"), unit.inTemp() / 10.0);
    object.insert(QStringLiteral("current"), unit.current());
    return jsonText(QJsonDocument(object));
}

} // namespace splitac::cli
