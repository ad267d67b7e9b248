/*
 * Builds the text of the history command from measurements and state changes that were already
 * read for one unit. merge() interleaves the two lists and calls back once per record. csv() and
 * json() differ only in how each record is written, and timeText() formats every time in both.
 */
#include "cli/HistoryReport.h"

#include "cli/SettingNames.h"
#include "cli/UnitReport.h"
#include "registry/Device.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

namespace splitac::cli {

// The header has nine columns. A measurement row fills time, kind and the three measurement
// columns; a state row fills time, kind and the last four, leaving the rest empty.
const QString HistoryReport::CsvHeader =
    QStringLiteral("time,kind,outlet_air_c,return_air_c,current_ma,power,mode,fan_speed,"
                   "set_temperature_c");

namespace {

// Walks both lists in time order; a state change goes first at the same instant.
void merge(const QList<history::Measurement> &measurements,
           const QList<history::StateChange> &states,
           const std::function<void(const history::Measurement &)> &onMeasurement,
           const std::function<void(const history::StateChange &)> &onState) {
    qsizetype m = 0;
    qsizetype s = 0;
    // Both lists must already be sorted by time, and the merge only keeps that order. Example:
    // measurements at 10:00 and 10:05 and a state change at 10:00 come out as state 10:00,
    // measurement 10:00, measurement 10:05, because ties go to the state through <=.
    while (m < measurements.size() || s < states.size()) {
        if (s < states.size() &&
            (m == measurements.size() || states.at(s).time <= measurements.at(m).time))
            onState(states.at(s++));
        else
            onMeasurement(measurements.at(m++));
    }
}

} // namespace

QString HistoryReport::timeText(const QDateTime &time) {
    // The local offset is taken at that very instant, not at the current one, so a time on the
    // other side of a daylight-saving change keeps its own offset.
    return time.toOffsetFromUtc(time.toLocalTime().offsetFromUtc()).toString(Qt::ISODate);
}

QString HistoryReport::csv(const QList<history::Measurement> &measurements,
                           const QList<history::StateChange> &states) {
    QString text = CsvHeader + QLatin1Char('\n');
    merge(
        measurements, states,
        [&text](const history::Measurement &m) {
            // The multi-argument arg() fills %1 to %3. The following arg() then takes the lowest
            // remaining marker, %4, for the current.
            text += QStringLiteral("%1,measurement,%2,%3,%4,,,,\n")
                        .arg(timeText(m.time), UnitReport::tenthsText(m.outletTenths),
                             UnitReport::tenthsText(m.returnTenths))
                        .arg(m.currentMilliamps);
        },
        [&text](const history::StateChange &s) {
            text += QStringLiteral("%1,state,,,,%2,%3,%4,%5\n")
                        .arg(timeText(s.time), SettingNames::powerName(s.power ? 1 : 0),
                             SettingNames::modeName(s.mode), SettingNames::speedName(s.speed))
                        .arg(s.setTemperature);
        });
    return text;
}

QString HistoryReport::json(const registry::Device &unit, int hours,
                            const QList<history::Measurement> &measurements,
                            const QList<history::StateChange> &states) {
    QJsonArray records;
    merge(
        measurements, states,
        [&records](const history::Measurement &m) {
            // Tenths become degrees here, so 215 gives 21.5, while the CSV uses UnitReport's text
            // for them.
            records.append(
                QJsonObject{{QStringLiteral("time"), timeText(m.time)},
                            {QStringLiteral("kind"), QStringLiteral("measurement")},
                            {QStringLiteral("outletAirTemperature"), m.outletTenths / 10.0},
                            {QStringLiteral("returnAirTemperature"), m.returnTenths / 10.0},
                            {QStringLiteral("current"), m.currentMilliamps}});
        },
        [&records](const history::StateChange &s) {
            records.append(
                QJsonObject{{QStringLiteral("time"), timeText(s.time)},
                            {QStringLiteral("kind"), QStringLiteral("state")},
                            {QStringLiteral("power"), SettingNames::powerName(s.power)},
                            {QStringLiteral("mode"), SettingNames::modeName(s.mode)},
                            {QStringLiteral("fanSpeed"), SettingNames::speedName(s.speed)},
                            {QStringLiteral("setTemperature"), s.setTemperature}});
        });
    const QJsonObject object{
        {QStringLiteral("unit"), QJsonObject{{QStringLiteral("name"), unit.deviceName()},
                                             {QStringLiteral("ip"), unit.ip()},
                                             {QStringLiteral("port"), unit.port()},
                                             {QStringLiteral("station"), unit.station()},
                                             {QStringLiteral("eui"), unit.EUI()}}},
        {QStringLiteral("hours"), hours},
        {QStringLiteral("records"), records}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

} // namespace splitac::cli
