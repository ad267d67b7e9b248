#include "agent/UnitStateMessage.h"

#include "agent/MqttCommand.h"
#include "registry/Device.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace splitac::agent {

namespace {

QJsonValue wordOrNull(const QString &word) {
    return word.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(word);
}

QJsonValue tenths(qint32 value) {
    return QJsonValue(double(value) / 10.0);
}

} // namespace

QByteArray UnitStateMessage::of(const registry::Device &unit, bool measured,
                                const QDateTime &readAt) {
    QJsonObject state;
    state.insert(QStringLiteral("power"),
                 unit.state() != 0 ? QStringLiteral("on") : QStringLiteral("off"));
    state.insert(QStringLiteral("mode"),
                 wordOrNull(MqttCommand::modeWord(qint64(unit.modelIndex()))));
    state.insert(QStringLiteral("fan"), wordOrNull(MqttCommand::fanWord(unit.speed())));
    state.insert(QStringLiteral("temperature"), unit.temp());
    const QJsonValue none(QJsonValue::Null);
    state.insert(QStringLiteral("outlet_air_temperature"),
                 measured ? tenths(unit.outTemp()) : none);
    state.insert(QStringLiteral("return_air_temperature"), measured ? tenths(unit.inTemp()) : none);
    state.insert(QStringLiteral("current"), measured ? QJsonValue(unit.current()) : none);
    state.insert(QStringLiteral("time"), readAt.toUTC().toString(Qt::ISODate));
    return QJsonDocument(state).toJson(QJsonDocument::Compact);
}

} // namespace splitac::agent
