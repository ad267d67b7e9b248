#pragma once

#include "agent/UnitTopics.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace splitac::registry {
class Device;
}

namespace splitac::agent {

// Home Assistant's MQTT discovery messages for one unit: a climate device
// (homeassistant/climate/splitac_<id>/config) and its three sensors, outlet and return air
// temperature and current (homeassistant/sensor/splitac_<id>/<sensor>/config), each retained,
// all read from the unit's state topic and available while both the agent and the unit are.
// The unit's name from the list is only ever a JSON value.
class DiscoveryConfig final {
public:
    DiscoveryConfig() = delete;

    static inline const QString DiscoveryPrefix = QStringLiteral("homeassistant");
    // Where Home Assistant says "online" when it starts: the configs are published again then.
    static QString statusTopic();

    struct Message {
        QString topic;
        QByteArray payload;
    };
    static QList<Message> forUnit(const UnitTopics &topics, const QString &unitId,
                                  const registry::Device &unit, const QString &softwareVersion);
    // The config topics of a unit: an empty retained message on each removes it from Home
    // Assistant.
    static QStringList topicsOf(const QString &unitId);
};

} // namespace splitac::agent
