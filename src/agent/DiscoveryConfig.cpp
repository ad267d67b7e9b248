/*
 * Builds the JSON of Home Assistant's discovery messages for one unit and the topics they go to.
 * forUnit starts each entity from common, which holds the device block and the availability list,
 * then adds a climate entity wired to the unit's command topics and state topic, and one sensor
 * per Sensors row reading a field of that same state message. topicsOf derives the same topics
 * from climateTopic and sensorTopic without building payloads, so the two stay in step when
 * Sensors changes. Payloads are compact JSON.
 */
#include "agent/DiscoveryConfig.h"

#include "agent/MqttCommand.h"
#include "modbus/Registers.h"
#include "registry/Device.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace splitac::agent {

namespace {

// One row per sensor entity; key is at once the state message's field, the last level of its
// config topic and the suffix of its unique id.
struct Sensor {
    const char *key; // the state message's field and the sensor's object id
    const char *name;
    const char *unit;
    const char *deviceClass;
};

// A row added here adds a sensor both to forUnit and to topicsOf.
constexpr Sensor Sensors[] = {
    {"outlet_air_temperature", "Outlet air temperature", "\u00B0C", "temperature"},
    {"return_air_temperature", "Return air temperature", "\u00B0C", "temperature"},
    {"current", "Current", "mA", "current"},
};

// For unit id "a1" this gives "splitac_a1", used as device identifier, climate unique_id and topic
// level.
QString nodeId(const QString &unitId) {
    return QStringLiteral("splitac_") + unitId;
}

// For unit id "a1": homeassistant/climate/splitac_a1/config.
QString climateTopic(const QString &unitId) {
    return DiscoveryConfig::DiscoveryPrefix + QStringLiteral("/climate/") + nodeId(unitId) +
           QStringLiteral("/config");
}

// For unit id "a1" and key "current": homeassistant/sensor/splitac_a1/current/config.
QString sensorTopic(const QString &unitId, const char *key) {
    return DiscoveryConfig::DiscoveryPrefix + QStringLiteral("/sensor/") + nodeId(unitId) +
           QLatin1Char('/') + QString::fromLatin1(key) + QStringLiteral("/config");
}

// A template reading one key of the state JSON, e.g. "fan" gives "{{ value_json.fan }}".
QString field(const char *key) {
    return QStringLiteral("{{ value_json.%1 }}").arg(QString::fromLatin1(key));
}

// What every entity of the unit shares: its device, and availability from both topics.
QJsonObject common(const UnitTopics &topics, const QString &unitId, const registry::Device &unit,
                   const QString &softwareVersion) {
    // A unit without a name in the list is shown under its unit id.
    const QString name = unit.deviceName().isEmpty() ? unitId : unit.deviceName();
    QJsonObject device{
        {QStringLiteral("identifiers"), QJsonArray{nodeId(unitId)}},
        {QStringLiteral("name"), name},
        {QStringLiteral("model"), QStringLiteral("split air-conditioning unit")},
        {QStringLiteral("manufacturer"), QStringLiteral("splitac")},
        {QStringLiteral("sw_version"), softwareVersion},
    };
    // With availability_mode "all" an entity is available only while both the agent's topic and
    // the unit's topic say "online", the words MqttBridge publishes.
    QJsonObject config{
        {QStringLiteral("device"), device},
        {QStringLiteral("availability"),
         QJsonArray{QJsonObject{{QStringLiteral("topic"), topics.agentAvailability()}},
                    QJsonObject{{QStringLiteral("topic"), topics.availability(unitId)}}}},
        {QStringLiteral("availability_mode"), QStringLiteral("all")},
        {QStringLiteral("payload_available"), QStringLiteral("online")},
        {QStringLiteral("payload_not_available"), QStringLiteral("offline")},
    };
    return config;
}

QByteArray compact(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

// homeassistant/status, to which MqttBridge subscribes when discovery is on.
QString DiscoveryConfig::statusTopic() {
    return DiscoveryPrefix + QStringLiteral("/status");
}

QList<DiscoveryConfig::Message> DiscoveryConfig::forUnit(const UnitTopics &topics,
                                                         const QString &unitId,
                                                         const registry::Device &unit,
                                                         const QString &softwareVersion) {
    // Every entity, climate and sensors alike, reads this one state topic.
    const QString state = topics.state(unitId);
    QJsonObject climate = common(topics, unitId, unit, softwareVersion);
    // No name of its own: the entity is called after its device, the unit's name.
    climate.insert(QStringLiteral("name"), QJsonValue(QJsonValue::Null));
    climate.insert(QStringLiteral("unique_id"), nodeId(unitId));
    // The mode and fan words come from MqttCommand, the class MqttBridge uses to parse incoming
    // commands.
    climate.insert(QStringLiteral("modes"), QJsonArray::fromStringList(MqttCommand::modeWords()));
    climate.insert(QStringLiteral("fan_modes"),
                   QJsonArray::fromStringList(MqttCommand::fanWords()));
    // The settable range is the register limits of modbus::temperature.
    climate.insert(QStringLiteral("min_temp"), modbus::temperature::Minimum);
    climate.insert(QStringLiteral("max_temp"), modbus::temperature::Maximum);
    climate.insert(QStringLiteral("temp_step"), 1);
    // Readings are shown to tenths while targets move in whole degrees (temp_step 1).
    climate.insert(QStringLiteral("precision"), 0.1);
    climate.insert(QStringLiteral("temperature_unit"), QStringLiteral("C"));
    climate.insert(QStringLiteral("power_command_topic"),
                   topics.command(unitId, QStringLiteral("power")));
    climate.insert(QStringLiteral("payload_on"), QStringLiteral("on"));
    climate.insert(QStringLiteral("payload_off"), QStringLiteral("off"));
    climate.insert(QStringLiteral("mode_command_topic"),
                   topics.command(unitId, QStringLiteral("mode")));
    climate.insert(QStringLiteral("mode_state_topic"), state);
    // The state carries power and mode apart; with power "off" Home Assistant sees mode "off",
    // otherwise the mode word, e.g. power on and mode cool gives cool.
    climate.insert(QStringLiteral("mode_state_template"),
                   QStringLiteral("{{ 'off' if value_json.power == 'off' else value_json.mode }}"));
    climate.insert(QStringLiteral("temperature_command_topic"),
                   topics.command(unitId, QStringLiteral("temperature")));
    // Whole degrees, as the unit takes them.
    climate.insert(QStringLiteral("temperature_command_template"),
                   QStringLiteral("{{ value | int }}"));
    climate.insert(QStringLiteral("temperature_state_topic"), state);
    climate.insert(QStringLiteral("temperature_state_template"), field("temperature"));
    climate.insert(QStringLiteral("fan_mode_command_topic"),
                   topics.command(unitId, QStringLiteral("fan")));
    climate.insert(QStringLiteral("fan_mode_state_topic"), state);
    climate.insert(QStringLiteral("fan_mode_state_template"), field("fan"));
    climate.insert(QStringLiteral("current_temperature_topic"), state);
    // The room temperature shown is the unit's return air temperature.
    climate.insert(QStringLiteral("current_temperature_template"), field("return_air_temperature"));

    // Climate first, then the sensors in Sensors order, the same order topicsOf lists them in.
    QList<Message> messages{{climateTopic(unitId), compact(climate)}};
    for (const Sensor &sensor : Sensors) {
        QJsonObject config = common(topics, unitId, unit, softwareVersion);
        config.insert(QStringLiteral("name"), QString::fromUtf8(sensor.name));
        config.insert(QStringLiteral("unique_id"),
                      QString(nodeId(unitId) + QLatin1Char('_') + QString::fromLatin1(sensor.key)));
        config.insert(QStringLiteral("state_topic"), state);
        config.insert(QStringLiteral("value_template"), field(sensor.key));
        config.insert(QStringLiteral("unit_of_measurement"), QString::fromUtf8(sensor.unit));
        config.insert(QStringLiteral("device_class"), QString::fromLatin1(sensor.deviceClass));
        // Marks each sensor as a measured value, so Home Assistant keeps statistics for it.
        config.insert(QStringLiteral("state_class"), QStringLiteral("measurement"));
        messages.append({sensorTopic(unitId, sensor.key), compact(config)});
    }
    return messages;
}

QStringList DiscoveryConfig::topicsOf(const QString &unitId) {
    QStringList topics{climateTopic(unitId)};
    for (const Sensor &sensor : Sensors)
        topics << sensorTopic(unitId, sensor.key);
    return topics;
}

} // namespace splitac::agent
