/*
 * Drives one agent-over-MQTT soak episode: an agent in this process, whose config folder lists one
 * unit on the simulated gateway, is bridged to a local Mosquitto broker, while a second client,
 * the peer, publishes set commands and keeps the last state message. start builds the broker,
 * device list, agent, the agent's connection, the bridge and the peer once, and later episodes
 * reuse them. run sends random commands, stops and restarts the broker, waits for both clients to
 * reconnect, sends more, then compares the gateway's request log with the orders published.
 */
#include "AgentMqttEpisode.h"

#include "agent/Agent.h"
#include "agent/MqttBridge.h"
#include "control/OrderCatalogue.h"
#include "gateway/SimulatedGateway.h"
#include "modbus/Registers.h"
#include "mqtt/MqttConnection.h"
#include "platform/UserDefaults.h"
#include "registry/Device.h"
#include "registry/DeviceListStorage.h"
#include "support/MosquittoBroker.h"
#include "support/UnitRig.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>

namespace splitac::soak {

namespace {

using control::OrderCatalogue;
using tools::gateway::UnitAddress;

// The peer's topics are built on this id, so its set publishes and state subscription meet the
// agent's only if the bridge names the unit the same way.
const QString Id = testing::UnitRig::EUI + QStringLiteral("_") + AgentMqttEpisode::Station;

QString topic(const QString &rest) {
    return QStringLiteral("splitac/") + Id + QLatin1Char('/') + rest;
}

// The requests of `after` that came since `before` was taken (the gateway keeps the latest 1000).
QStringList newSince(const QStringList &before, const QStringList &after) {
    // Finds the longest tail of before that starts after. Example: before [a,b,c] and after
    // [b,c,d,e] (a fell out of the window): dropped 0 compares [b,c,d] with [a,b,c] and fails;
    // dropped 1 matches [b,c], so [d,e] is returned. With no overlap, kept reaches 0 and all of
    // after is new.
    for (qsizetype dropped = 0; dropped <= before.size(); ++dropped) {
        const qsizetype kept = before.size() - dropped;
        if (kept <= after.size() && after.mid(0, kept) == before.mid(dropped))
            return after.mid(kept);
    }
    return after;
}

} // namespace

AgentMqttEpisode::AgentMqttEpisode(tools::gateway::SimulatedGateway &gateway, quint16 gatewayPort,
                                   net::ChecksumEndpoint endpoint,
                                   std::chrono::milliseconds pollInterval, QRandomGenerator &random)
    : gateway_(gateway)
    , gatewayPort_(gatewayPort)
    , endpoint_(std::move(endpoint))
    , pollInterval_(pollInterval)
    , random_(random) {}

AgentMqttEpisode::~AgentMqttEpisode() {
    stop();
}

// The bridge goes before the connection it was built on and the agent it was attached to. The
// broker goes last, after every client of it.
void AgentMqttEpisode::stop() {
    peer_.reset();
    if (bridge_)
        bridge_->stop();
    if (agent_)
        agent_->stop();
    bridge_.reset();
    agentConnection_.reset();
    agent_.reset();
    broker_.reset();
}

// done is checked first, so a condition already true returns at once. Elapsed time is checked only
// between polls, so a wait can overrun ms by one round of event processing.
bool AgentMqttEpisode::waitFor(const std::function<bool()> &done, qint64 ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() >= ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    return true;
}

bool AgentMqttEpisode::start(QStringList *failures) {
    if (agent_)
        return true;
    broker_ = std::make_unique<testing::MosquittoBroker>();
    if (!folder_.isValid() || !broker_->start()) {
        failures->append(QStringLiteral("agent over MQTT: the broker did not start"));
        return false;
    }
    auto device = std::make_shared<registry::Device>();
    device->setDeviceName(QStringLiteral("卧室"));
    device->setIp(QStringLiteral("127.0.0.1"));
    device->setPort(gatewayPort_);
    device->setEUI(testing::UnitRig::EUI);
    device->setStation(Station);
    // The device list is written into the agent's own config folder, so the agent sees just this
    // unit, on the gateway's port.
    platform::UserDefaults defaults(folder_.filePath(QStringLiteral("defaults.json")));
    registry::DeviceListStorage(defaults).save({device});

    agent::AgentOptions options;
    options.configDir = folder_.path();
    options.checksumService = endpoint_;
    options.pollInterval = pollInterval_;
    agent_ = std::make_unique<agent::Agent>(options);
    mqtt::BrokerSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = broker_->port();
    agentConnection_ = std::make_unique<mqtt::MqttConnection>(
        settings, QStringLiteral("soak-agent"),
        mqtt::MqttConnection::LastWill{QStringLiteral("splitac/availability"), "offline", true});
    bridge_ = std::make_unique<agent::MqttBridge>(*agentConnection_, agent::UnitTopics(), true);
    bridge_->attach(*agent_);
    peer_ = std::make_unique<mqtt::MqttConnection>(settings, QStringLiteral("soak-peer"),
                                                   mqtt::MqttConnection::LastWill{});
    peer_->subscribe(topic(QStringLiteral("state")));
    // Only the state topic is subscribed, so each message replaces lastState_ whole. A payload
    // that isn't a JSON object leaves it empty.
    QObject::connect(peer_.get(), &mqtt::MqttConnection::messageReceived, peer_.get(),
                     [this](const QString &, const QByteArray &payload) {
                         lastState_ = QJsonDocument::fromJson(payload).object();
                     });
    QString message;
    // The steps short-circuit in order, and only the agent's start fills message. The final wait
    // gives both connections 10 s.
    if (agent_->start(&message) != agent::Agent::StartOutcome::Running ||
        !bridge_->start().isNull() || !peer_->open().isNull() ||
        !waitFor([this] { return agentConnection_->isConnected() && peer_->isConnected(); },
                 10000)) {
        failures->append(QStringLiteral("agent over MQTT: it did not start: %1").arg(message));
        return false;
    }
    return true;
}

void AgentMqttEpisode::command(QStringList *failures) {
    const UnitAddress unit = *UnitAddress::fromText(testing::UnitRig::EUI, Station);
    const tools::gateway::UnitRegisters held = *gateway_.registers(unit);
    QString field;
    QByteArray payload;
    QString stateKey;
    QJsonValue stateValue;
    quint16 reg = 0;
    quint16 value = 0;
    QStringList orders;
    // Each branch picks a value different from what the unit holds now, so the wait below can't
    // pass on the old value. It also records the orders the gateway should see for that value.
    switch (random_.bounded(3)) {
    case 0: {
        int degrees = held.setTemperature;
        while (degrees == held.setTemperature)
            degrees =
                modbus::temperature::Minimum + random_.bounded(OrderCatalogue::TemperatureCount);
        field = QStringLiteral("temperature");
        payload = QByteArray::number(degrees);
        stateKey = field;
        stateValue = degrees;
        reg = modbus::reg::SetTemperature;
        value = quint16(degrees);
        orders << *OrderCatalogue::temperatureOrder(degrees - modbus::temperature::Minimum);
        break;
    }
    case 1: {
        static const QList<QPair<QByteArray, int>> speeds{{"auto", modbus::fan::Automatic},
                                                          {"low", modbus::fan::Low},
                                                          {"medium", modbus::fan::Medium},
                                                          {"high", modbus::fan::High}};
        auto pick = speeds[random_.bounded(int(speeds.size()))];
        while (pick.second == held.fanSpeed)
            pick = speeds[random_.bounded(int(speeds.size()))];
        field = QStringLiteral("fan");
        payload = pick.first;
        stateKey = field;
        stateValue = QString::fromLatin1(pick.first);
        reg = modbus::reg::FanSpeed;
        value = quint16(pick.second);
        orders << *OrderCatalogue::speedOrder(pick.second);
        break;
    }
    default: {
        static const QList<QPair<QByteArray, int>> modes{{"auto", modbus::mode::Automatic},
                                                         {"cool", modbus::mode::Cooling},
                                                         {"dry", modbus::mode::Drying},
                                                         {"heat", modbus::mode::Heating},
                                                         {"fan_only", modbus::mode::FanOnly}};
        auto pick = modes[random_.bounded(int(modes.size()))];
        while (pick.second == held.mode)
            pick = modes[random_.bounded(int(modes.size()))];
        field = QStringLiteral("mode");
        payload = pick.first;
        stateKey = field;
        stateValue = QString::fromLatin1(pick.first);
        reg = modbus::reg::Mode;
        value = quint16(pick.second);
        // A mode command is expected to reach the gateway as a power-on order followed by the mode
        // order.
        orders << OrderCatalogue::PowerOn << *OrderCatalogue::modeOrder(pick.second);
        break;
    }
    }
    // A failed publish is counted as lost and adds nothing to publishedOrders_, so the final count
    // check doesn't expect it.
    if (!peer_->publish(topic(QStringLiteral("set/")) + field, payload, false).isNull()) {
        ++figures_.commandsLost;
        return;
    }
    ++figures_.commandsPublished;
    publishedOrders_ << orders;
    const bool held_ = waitFor(
        [&] {
            return gateway_.registers(unit)->value(reg) == value &&
                   lastState_[stateKey] == stateValue;
        },
        5000);
    // The command counts as confirmed only when the register and the state topic both agree. If
    // the register holds the value but the topic doesn't show it, that is a failure; if the
    // register never holds it, the command is counted as lost.
    if (held_) {
        ++figures_.commandsConfirmed;
    } else if (gateway_.registers(unit)->value(reg) == value) {
        failures->append(QStringLiteral("agent over MQTT: %1 %2 is held by the unit but not on "
                                        "the state topic within 5 s")
                             .arg(field, QString::fromLatin1(payload)));
    } else {
        ++figures_.commandsLost;
    }
}

void AgentMqttEpisode::run(const std::function<void(qint64)> &pace, QStringList *failures) {
    if (!start(failures))
        return;
    ++figures_.episodes;
    publishedOrders_.clear();
    const QStringList before = gateway_.receivedRequests();
    // bounded(6) gives 0 to 5, so 3 to 8 commands are sent. The broker is then down for 1000 to
    // 2999 ms.
    for (int i = 0, n = 3 + random_.bounded(6); i < n; ++i)
        command(failures);

    broker_->stop();
    pace(1000 + random_.bounded(2000));
    if (!broker_->start()) {
        failures->append(QStringLiteral("agent over MQTT: the broker did not start again"));
        return;
    }
    ++figures_.brokerRestarts;
    QElapsedTimer back;
    back.start();
    if (!waitFor([this] { return agentConnection_->isConnected() && peer_->isConnected(); },
                 40000)) {
        failures->append(QStringLiteral("agent over MQTT: not connected again 40 s after the "
                                        "broker came back"));
        return;
    }
    figures_.worstReconnectMs = std::max(figures_.worstReconnectMs, back.elapsed());
    for (int i = 0, n = 3 + random_.bounded(6); i < n; ++i)
        command(failures);

    // No command written to the unit more often than it was published.
    pace(2 * pollInterval_.count());
    // The gateway's requests are the station text followed by the order, hence Station + order.
    // Arriving fewer times than published is allowed, because some commands are lost.
    const QStringList arrived = newSince(before, gateway_.receivedRequests());
    QStringList orders = publishedOrders_;
    orders.removeDuplicates();
    for (const QString &order : std::as_const(orders)) {
        const qsizetype frames = arrived.count(Station + order);
        const qsizetype published = publishedOrders_.count(order);
        if (frames > published)
            failures->append(QStringLiteral("agent over MQTT: %1 reached the gateway %2 times, "
                                            "published %3 times")
                                 .arg(order)
                                 .arg(frames)
                                 .arg(published));
    }
}

} // namespace splitac::soak
