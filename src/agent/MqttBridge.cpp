/*
 * Bridges the agent's unit watchers and one MQTT connection. attach ties it to the agent's
 * watcherAdded and watcherRemoving; each accepted watcher becomes a Unit holding what its control
 * session's replies taught, and replies, offline signals and slowdowns turn into retained state
 * and availability messages. Retained messages go out only while connected; onConnected
 * republishes the agent's availability, pending clears, configs, known availability and read
 * states. Incoming messages are either Home Assistant's status, which republishes the configs, or
 * commands, parsed by MqttCommand and sent as ScheduledDelivery objects, at most
 * MostDeliveriesPerUnit per unit at once.
 */
#include "agent/MqttBridge.h"

#include "agent/Agent.h"
#include "agent/DiscoveryConfig.h"
#include "agent/MqttCommand.h"
#include "agent/ScheduledDelivery.h"
#include "agent/UnitStateMessage.h"
#include "agent/UnitWatcher.h"
#include "mqtt/MqttConnection.h"
#include "registry/Device.h"

#include <QDate>

namespace splitac::agent {

namespace {

const QByteArray Online = QByteArrayLiteral("online");
const QByteArray Offline = QByteArrayLiteral("offline");

// Text from the broker (a topic, a payload) as it may go into a log line: printable ASCII,
// shortened.
QString loggable(const QByteArray &bytes) {
    // E.g. 100 bytes give their first 64 as text then "... (100 bytes)"; control bytes, bytes from
    // 0x7F up and single quotes become '?', the quote because log lines wrap the text in quotes.
    constexpr qsizetype Longest = 64;
    QString text;
    for (qsizetype i = 0; i < std::min(bytes.size(), Longest); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        text += c >= 0x20 && c < 0x7F && c != '\'' ? QChar(c) : QChar(u'?');
    }
    if (bytes.size() > Longest)
        text += QStringLiteral("... (%1 bytes)").arg(bytes.size());
    return text;
}

} // namespace

// One published unit. The lambdas connected for it capture a raw pointer to it, which stays valid
// because all of them are bound to context and end when the Unit is deleted.
struct MqttBridge::Unit {
    // A QPointer reads null once the watcher is deleted; publishState, publishConfigs and
    // onCommand check it.
    QPointer<UnitWatcher> watcher;
    QString id;
    // The connections to the watcher's session end with this.
    std::unique_ptr<QObject> context = std::make_unique<QObject>();
    // State is published only after a state answer, so measurement answers or write echoes alone
    // never publish a partial record.
    bool stateRead = false; // a state answer came in this run: the record is the unit's
    UnitStateMessage::Known known;
    QDateTime readAt;
    // Empty until the first reply or offline signal, so no availability is published for a unit
    // never heard of.
    std::optional<bool> online;
    // Set while a queued publishState is pending, so a burst of replies gives one message.
    bool publishQueued = false;
    // Commands on their way to the unit, counted up in onCommand and down when a delivery
    // finishes.
    int deliveries = 0;
};

MqttBridge::MqttBridge(mqtt::MqttConnection &connection, UnitTopics topics, bool discovery,
                       QObject *parent)
    : QObject(parent)
    , connection_(connection)
    , topics_(std::move(topics))
    , discovery_(discovery) {
    connect(&connection_, &mqtt::MqttConnection::connected, this, &MqttBridge::onConnected);
    connect(&connection_, &mqtt::MqttConnection::messageReceived, this, &MqttBridge::onMessage);
    // Only logged; the bridge's queued clears and republishing wait for the next connected signal.
    connect(&connection_, &mqtt::MqttConnection::disconnected, this, [this](const QString &reason) {
        qInfo().noquote() << QStringLiteral("mqtt: connection to %1 lost (%2), "
                                            "connecting again")
                                 .arg(connection_.settings().displayText(), reason);
    });
    connect(&connection_, &mqtt::MqttConnection::connectionFailed, this,
            [this](const QString &reason, std::chrono::milliseconds retryIn) {
                // Told once until a connection succeeds; the back-off goes on quietly.
                if (reason == lastConnectionFailure_)
                    return;
                lastConnectionFailure_ = reason;
                qInfo().noquote() << QStringLiteral("mqtt: cannot connect to %1 (%2), trying "
                                                    "again in %3 s and then less often")
                                         .arg(connection_.settings().displayText(), reason)
                                         .arg(retryIn.count() / 1000.0);
            });
}

// stop publishes the agent's "offline" if still running and connected, then closes.
MqttBridge::~MqttBridge() {
    stop();
}

// Only watchers announced after this call reach addUnit.
void MqttBridge::attach(Agent &agent) {
    agent_ = &agent;
    connect(&agent, &Agent::watcherAdded, this, &MqttBridge::addUnit);
    connect(&agent, &Agent::watcherRemoving, this, &MqttBridge::removeUnit);
}

QStringList MqttBridge::unitIds() const {
    QStringList ids;
    for (const auto &unit : units_)
        ids << unit->id;
    return ids;
}

MqttBridge::Unit *MqttBridge::unitWithId(const QString &id) const {
    for (const auto &unit : units_) {
        if (unit->id == id)
            return unit.get();
    }
    return nullptr;
}

// The name is empty once the watcher is gone, leaving just the id.
QString MqttBridge::unitText(const Unit &unit) const {
    const QString name = unit.watcher ? unit.watcher->unit()->deviceName() : QString();
    return QStringLiteral("unit '%1' (%2)").arg(name, unit.id);
}

void MqttBridge::addUnit(UnitWatcher *watcher) {
    const registry::Device &record = *watcher->unit();
    // No id when the EUI or station holds other characters; such a unit is never published.
    const std::optional<QString> id = UnitTopics::unitId(record.EUI(), record.station());
    if (!id) {
        qInfo().noquote() << QStringLiteral("mqtt: unit '%1' not published: its EUI or station "
                                            "holds characters other than A-Z, a-z, 0-9, _ and -")
                                 .arg(record.deviceName());
        return;
    }
    // The first unit to take an id keeps it; a later one with the same id is skipped and is not
    // added when the first leaves the list.
    if (unitWithId(*id)) {
        qInfo().noquote() << QStringLiteral("mqtt: unit '%1' not published: %2 is published for "
                                            "another unit of the list already")
                                 .arg(record.deviceName(), *id);
        return;
    }
    auto unit = std::make_unique<Unit>();
    unit->watcher = watcher;
    unit->id = *id;
    // Seeded from the stored record so the first state message has values before every field is
    // read.
    unit->known = UnitStateMessage::Known::fromRecord(record);
    Unit *raw = unit.get();
    control::ControlSession &session = watcher->session();
    // context as receiver ends these connections with the Unit.
    connect(&session, &control::ControlSession::replyDecoded, raw->context.get(),
            [this, raw](const control::ReplyEffects &effects) { onReply(*raw, effects); });
    connect(&session, &control::ControlSession::unitOffline, raw->context.get(),
            [this, raw] { setOnline(*raw, false); });
    connect(watcher, &UnitWatcher::slowedChanged, raw->context.get(), [this, raw](bool slowed) {
        if (slowed)
            setOnline(*raw, false);
    });
    // A unit back under an id whose topics were queued for clearing while disconnected would have
    // its new messages wiped on connecting, so those clears are dropped.
    pendingClears_.removeAll(topics_.state(*id));
    pendingClears_.removeAll(topics_.availability(*id));
    for (const QString &topic : DiscoveryConfig::topicsOf(*id))
        pendingClears_.removeAll(topic);
    units_.push_back(std::move(unit));
    // When not connected, onConnected publishes the configs later.
    if (connection_.isConnected())
        publishConfigs(*raw);
}

// Matches by watcher; a watcher skipped by addUnit is not found, so removing a duplicate never
// clears the unit published under its id.
void MqttBridge::removeUnit(UnitWatcher *watcher) {
    const auto found = std::find_if(units_.begin(), units_.end(), [watcher](const auto &unit) {
        return unit->watcher == watcher;
    });
    if (found == units_.end())
        return;
    const QString id = (*found)->id;
    // Erasing deletes the Unit and its context, ending its connections and any queued publish for
    // it.
    units_.erase(found);
    // Home Assistant drops a device whose configs are emptied; the retained state and
    // availability would otherwise outlive the unit on the broker.
    QStringList topics{topics_.state(id), topics_.availability(id)};
    if (discovery_)
        topics << DiscoveryConfig::topicsOf(id);
    // Connected: an empty retained message clears each topic now; otherwise it is queued once for
    // onConnected.
    for (const QString &topic : topics) {
        if (connection_.isConnected())
            publishRetained(topic, QByteArray());
        else if (!pendingClears_.contains(topic))
            pendingClears_ << topic;
    }
}

// Filters are given before open; if open fails the error is returned and running_ stays false, so
// stop will neither publish offline nor close.
platform::Error MqttBridge::start() {
    connection_.subscribe(topics_.commandFilter());
    if (discovery_)
        connection_.subscribe(DiscoveryConfig::statusTopic());
    if (const platform::Error error = connection_.open())
        return error;
    running_ = true;
    qInfo().noquote() << QStringLiteral("mqtt: publishing %1 unit(s) under %2/ on %3%4")
                             .arg(units_.size())
                             .arg(topics_.prefix(), connection_.settings().displayText(),
                                  discovery_ ? QStringLiteral(", with Home Assistant discovery")
                                             : QString());
    return {};
}

// Units are dropped without clearing their topics, so their retained state stays on the broker;
// running_ makes a second call, as from the destructor, only clear units.
void MqttBridge::stop() {
    if (agent_) {
        disconnect(agent_, nullptr, this, nullptr);
        agent_ = nullptr;
    }
    units_.clear();
    if (!running_)
        return;
    running_ = false;
    if (connection_.isConnected())
        publishRetained(topics_.agentAvailability(), Offline);
    connection_.close();
}

// Order: agent "online", then queued clears, then per unit its configs, its availability once
// known and its state once read.
void MqttBridge::onConnected() {
    lastConnectionFailure_.clear();
    qInfo().noquote()
        << QStringLiteral("mqtt: connected to %1").arg(connection_.settings().displayText());
    publishRetained(topics_.agentAvailability(), Online);
    // The list is taken and emptied first; publishRetained never adds to it.
    const QStringList clears = std::exchange(pendingClears_, {});
    for (const QString &topic : clears)
        publishRetained(topic, QByteArray());
    for (const auto &unit : units_) {
        publishConfigs(*unit);
        if (unit->online)
            publishRetained(topics_.availability(unit->id), *unit->online ? Online : Offline);
        if (unit->stateRead)
            publishState(*unit);
    }
}

void MqttBridge::publishConfigs(const Unit &unit) {
    // Configs need the watcher's record for the unit's name.
    if (!discovery_ || !unit.watcher)
        return;
    for (const DiscoveryConfig::Message &message : DiscoveryConfig::forUnit(
             topics_, unit.id, *unit.watcher->unit(), QStringLiteral(SPLITAC_VERSION)))
        publishRetained(message.topic, message.payload);
}

void MqttBridge::publishRetained(const QString &topic, const QByteArray &payload) {
    // Not connected: whatever a retained topic should say is published again on connecting.
    if (!connection_.isConnected())
        return;
    // A failed publish is logged and otherwise dropped.
    if (const platform::Error error = connection_.publish(topic, payload, /*retain=*/true))
        qInfo().noquote() << QStringLiteral("mqtt: %1").arg(error.localizedDescription());
}

void MqttBridge::onReply(Unit &unit, const control::ReplyEffects &effects) {
    switch (effects.kind) {
    case control::ReplyEffects::Kind::StateAnswer:
        unit.stateRead = true;
        break;
    case control::ReplyEffects::Kind::MeasurementAnswer:
    case control::ReplyEffects::Kind::WriteEcho:
        break;
    // An unrecognised reply changes nothing, not even availability.
    case control::ReplyEffects::Kind::Unrecognised:
        return;
    }
    // Any recognised reply means the unit answered, so it is marked online.
    unit.known.learn(effects);
    unit.readAt = QDateTime::currentDateTimeUtc();
    setOnline(unit, true);
    // The replies of one poll (state, measurements, echoes) come close together: one message
    // for them, once the event loop is through with them.
    if (!unit.stateRead || unit.publishQueued)
        return;
    unit.publishQueued = true;
    // Queued on context, so the call is dropped if the Unit is removed before it runs.
    QMetaObject::invokeMethod(
        unit.context.get(),
        [this, raw = &unit] {
            raw->publishQueued = false;
            publishState(*raw);
        },
        Qt::QueuedConnection);
}

void MqttBridge::publishState(Unit &unit) {
    if (!unit.watcher)
        return;
    publishRetained(topics_.state(unit.id),
                    UnitStateMessage::of(*unit.watcher->unit(), unit.known, unit.readAt));
}

void MqttBridge::setOnline(Unit &unit, bool online) {
    // Only changes are logged and published; repeated offline signals log once.
    if (unit.online == online)
        return;
    unit.online = online;
    qInfo().noquote() << QStringLiteral("mqtt: %1 %2")
                             .arg(unitText(unit),
                                  online ? QStringLiteral("online") : QStringLiteral("offline"));
    publishRetained(topics_.availability(unit.id), online ? Online : Offline);
}

void MqttBridge::onMessage(const QString &topic, const QByteArray &payload) {
    if (topic == DiscoveryConfig::statusTopic()) {
        // Any other status payload, or status with discovery off, is ignored.
        if (discovery_ && payload == Online) {
            qInfo().noquote() << QStringLiteral("mqtt: Home Assistant is online, publishing the "
                                                "configs again");
            for (const auto &unit : units_)
                publishConfigs(*unit);
        }
        return;
    }
    const std::optional<UnitTopics::CommandTopic> command = topics_.parseCommand(topic);
    // Topics are sanitised before logging because they come from the broker.
    if (!command) {
        qInfo().noquote() << QStringLiteral("mqtt: ignored a message on '%1': no command topic")
                                 .arg(loggable(topic.toUtf8()));
        return;
    }
    onCommand(*command, payload);
}

void MqttBridge::onCommand(const UnitTopics::CommandTopic &command, const QByteArray &payload) {
    Unit *unit = unitWithId(command.unitId);
    const QString what = QStringLiteral("%1 '%2'").arg(command.field, loggable(payload));
    // A unit without watcher has had its watcher deleted.
    if (!unit || !unit->watcher) {
        qInfo().noquote()
            << QStringLiteral("mqtt: ignored %1 for %2: no such unit").arg(what, command.unitId);
        return;
    }
    QString why;
    const std::optional<schedule::ScheduleSettings> settings =
        MqttCommand::parse(command.field, payload, &why);
    if (!settings) {
        qInfo().noquote()
            << QStringLiteral("mqtt: ignored %1 for %2: %3").arg(what, unitText(*unit), why);
        return;
    }
    // Commands beyond the cap are refused, not queued.
    if (unit->deliveries >= MostDeliveriesPerUnit) {
        qInfo().noquote() << QStringLiteral("mqtt: ignored %1 for %2: %3 commands are on their "
                                            "way to it already")
                                 .arg(what, unitText(*unit))
                                 .arg(unit->deliveries);
        return;
    }
    qInfo().noquote()
        << QStringLiteral("mqtt: %1 for %2: %3").arg(what, unitText(*unit), settings->describe());
    ++unit->deliveries;
    // Delivered with today's date under the name "mqtt".
    auto *delivery = new ScheduledDelivery(QStringLiteral("mqtt"), QDate::currentDate(),
                                           unit->watcher, unit->context.get());
    // The connection is bound to delivery, so it ends when the delivery is deleted; deleteLater
    // defers that past the signal.
    connect(delivery, &ScheduledDelivery::finished, delivery,
            [this, unit, delivery, what](const QString &outcome) {
                --unit->deliveries;
                qInfo().noquote()
                    << QStringLiteral("mqtt: %1 for %2: %3").arg(what, unitText(*unit), outcome);
                delivery->deleteLater();
            });
    // The delivery gives up after CommandLifetime, then reports its outcome through finished.
    delivery->start(*settings, CommandLifetime);
}

} // namespace splitac::agent
