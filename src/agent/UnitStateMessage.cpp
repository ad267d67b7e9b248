/*
 * Builds the compact JSON of a unit's state from its device record. Each of mode, fan, temperature
 * and the measurements becomes null while its Known flag is off. Known starts from what a stored
 * record shows and gains flags as decoded replies report values, and it never loses one.
 */
#include "agent/UnitStateMessage.h"

#include "agent/MqttCommand.h"
#include "modbus/Registers.h"
#include "registry/Device.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace splitac::agent {

namespace {

QJsonValue wordOrNull(const QString &word) {
    // An empty word stands for a code that has no command word, and it becomes null.
    return word.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(word);
}

QJsonValue tenths(qint32 value) {
    // The unit reports tenths of a degree: 125 becomes 12.5.
    return QJsonValue(double(value) / 10.0);
}

} // namespace

QByteArray UnitStateMessage::of(const registry::Device &unit, const Known &known,
                                const QDateTime &readAt) {
    QJsonObject state;
    // Power is never null: any nonzero state is on.
    state.insert(QStringLiteral("power"),
                 unit.state() != 0 ? QStringLiteral("on") : QStringLiteral("off"));
    const QJsonValue none(QJsonValue::Null);
    state.insert(QStringLiteral("mode"),
                 known.mode ? wordOrNull(MqttCommand::modeWord(qint64(unit.modelIndex()))) : none);
    state.insert(QStringLiteral("fan"),
                 known.fan ? wordOrNull(MqttCommand::fanWord(unit.speed())) : none);
    state.insert(QStringLiteral("temperature"), known.temperature ? QJsonValue(unit.temp()) : none);
    state.insert(QStringLiteral("outlet_air_temperature"),
                 known.measurements ? tenths(unit.outTemp()) : none);
    state.insert(QStringLiteral("return_air_temperature"),
                 known.measurements ? tenths(unit.inTemp()) : none);
    state.insert(QStringLiteral("current"), known.measurements ? QJsonValue(unit.current()) : none);
    state.insert(QStringLiteral("time"), readAt.toUTC().toString(Qt::ISODate));
    return QJsonDocument(state).toJson(QJsonDocument::Compact);
}

UnitStateMessage::Known UnitStateMessage::Known::fromRecord(const registry::Device &unit) {
    // A record that has held the unit's settings has a set temperature from 16 to 30; a fresh
    // one has 0 (DeviceStateSummary reads it the same way).
    const bool held =
        unit.temp() >= modbus::temperature::Minimum && unit.temp() <= modbus::temperature::Maximum;
    // A fresh record with temperature 0 gives all false, while 24 makes mode, fan and temperature
    // known. Measurements are never taken as known from a record alone.
    return {held, held, held, false};
}

void UnitStateMessage::Known::learn(const control::ReplyEffects &effects) {
    // The OR keeps a flag on once set, and a reply that lacks a value leaves its flag as it was.
    mode = mode || effects.modeButtons.has_value();
    fan = fan || effects.speedText.has_value();
    temperature = temperature || effects.temperatureText.has_value();
    measurements = measurements || effects.kind == control::ReplyEffects::Kind::MeasurementAnswer;
}

} // namespace splitac::agent
