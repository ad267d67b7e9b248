#pragma once

#include "agent/UnitTopics.h"
#include "control/ControlSession.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace splitac::mqtt {
class MqttConnection;
}

namespace splitac::agent {

class Agent;
class UnitWatcher;

// Publishes every watched unit over MQTT and takes commands for it (see UnitTopics for the tree,
// MqttCommand for the commands, DiscoveryConfig for Home Assistant). A unit's state is published
// from its replies only, so a command shows on the state topic once the unit has confirmed it. A
// command goes through the same delivery as a scheduled setting (ScheduledDelivery) with a tap's
// lifetime. Whatever is not accepted is ignored with one log line and never reaches a unit.
class MqttBridge final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MqttBridge)
public:
    // A command is wanted as long as a tap on the panel is: the person (or Home Assistant)
    // expects it now or not at all.
    static constexpr std::chrono::milliseconds CommandLifetime =
        control::ControlSession::CommandLifetime;
    // Deliveries on their way to one unit; commands beyond are ignored (a flood from the broker
    // must not pile up orders for a unit that answers one frame at a time).
    static constexpr int MostDeliveriesPerUnit = 8;

    // The connection is not owned and must outlive the bridge.
    MqttBridge(mqtt::MqttConnection &connection, UnitTopics topics, bool discovery,
               QObject *parent = nullptr);
    ~MqttBridge() override;

    // Follows the agent's watchers from now on (connect before the agent starts).
    void attach(Agent &agent);
    // A unit to publish (skipped, with one log line, when its id cannot be a topic level or is
    // published already).
    void addUnit(UnitWatcher *watcher);
    // The unit has left the list: its configs, state and availability are cleared.
    void removeUnit(UnitWatcher *watcher);

    // Subscribes and opens the connection; an error says why it could not be set up.
    platform::Error start();
    // Publishes the agent "offline", says goodbye to the broker and lets every unit go (the
    // retained configs stay: the units are still there, only the agent is not).
    void stop();

    // The ids of the units published, in the order added.
    QStringList unitIds() const;

private:
    struct Unit;

    void onConnected();
    void onMessage(const QString &topic, const QByteArray &payload);
    void onCommand(const UnitTopics::CommandTopic &command, const QByteArray &payload);
    void onReply(Unit &unit, const control::ReplyEffects &effects);
    void setOnline(Unit &unit, bool online);
    void publishConfigs(const Unit &unit);
    void publishState(Unit &unit);
    void publishRetained(const QString &topic, const QByteArray &payload);
    Unit *unitWithId(const QString &id) const;
    QString unitText(const Unit &unit) const;

    mqtt::MqttConnection &connection_;
    UnitTopics topics_;
    bool discovery_;
    std::vector<std::unique_ptr<Unit>> units_;
    // Retained topics of units that left while the broker could not be reached: cleared once it
    // can.
    QStringList pendingClears_;
    QPointer<Agent> agent_;
    bool running_ = false;
    QString lastConnectionFailure_;
};

} // namespace splitac::agent
