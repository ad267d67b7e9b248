/*
 * Tests the MQTT bridge end to end. Each test builds a Rig: a simulated gateway, the checksum
 * service, a Mosquitto broker, the agent and the bridge. An MqttPeer stands in for Home Assistant;
 * it subscribes to the discovery and prefix topics and publishes commands. Commands are checked
 * against the frames the gateway took and the registers it ended with. Published state is checked
 * against the peer's last JSON on the state topic. retainedNow tells what a newcomer would find
 * retained, and a message handler collects log lines so tests can count what the agent reported.
 */
#include "agent/Agent.h"
#include "agent/DiscoveryConfig.h"
#include "agent/MqttBridge.h"
#include "agent/UnitTopics.h"
#include "agent/UnitWatcher.h"
#include "checksum/ChecksumService.h"
#include "gateway/SimulatedGateway.h"
#include "modbus/Registers.h"
#include "mqtt/MqttConnection.h"
#include "platform/UserDefaults.h"
#include "registry/Device.h"
#include "registry/DeviceListStorage.h"
#include "support/MosquittoBroker.h"
#include "support/MqttPeer.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace splitac;
using testing::MosquittoBroker;
using testing::MqttPeer;
using tools::gateway::UnitAddress;
using tools::gateway::UnitRegisters;

namespace {

const QString EUI = QStringLiteral("0006F000A9730100");
const QString Station = QStringLiteral("01");
// The unit's topic level, EUI and station joined by an underscore.
const QString Id = EUI + QStringLiteral("_") + Station;
const QString Prefix = QStringLiteral("splitac");

// The agent's log lines of this test, to check what it says about what it ignores.
QStringList logLines;
// The handler keepLog replaced, called after recording so the output still appears.
QtMessageHandler previousHandler = nullptr;
// Records every message. init clears the list before each test function and data row.
void keepLog(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    logLines << message;
    if (previousHandler)
        previousHandler(type, context, message);
}

QString topic(const QString &rest) {
    // For example, topic("state") gives "splitac/0006F000A9730100_01/state".
    return Prefix + QLatin1Char('/') + Id + QLatin1Char('/') + rest;
}

// The agent in this process on a fresh config folder whose list holds one unit behind the
// simulated gateway (off, heating, low fan, 26 degrees), with the checksum service, a Mosquitto
// broker and the bridge between them; the unit is polled every second.
class Rig {
public:
    // Set up in the constructor: the gateway, the checksum service, the config folder with its
    // one-unit list, and the broker. The agent and the bridge wait until start.
    Rig() {
        UnitRegisters registers;
        registers.power = modbus::power::Off;
        registers.mode = modbus::mode::Heating;
        registers.fanSpeed = modbus::fan::Low;
        registers.setTemperature = 26;
        // Outlet and return air are given in tenths of a degree; the state shows them as 12.5 and
        // 25.1.
        registers.outletAirTemperature = 125;
        registers.returnAirTemperature = 251;
        registers.current = 1717;
        gateway_.addUnit(*UnitAddress::fromText(EUI, Station), registers);
        // start returns 0 on failure, so the port doubles as the success check.
        gatewayPort_ = gateway_.start();
        QVERIFY(gatewayPort_ != 0);
        QVERIFY(service_.start(QStringLiteral("127.0.0.1"), 0) != 0);
        QVERIFY(config_.isValid());
        auto device = std::make_shared<registry::Device>();
        // Quotes and non-ASCII letters in the name check that the discovery JSON carries the name
        // through unchanged.
        device->setDeviceName(QStringLiteral("客厅 \"east\""));
        device->setIp(QStringLiteral("127.0.0.1"));
        device->setPort(gatewayPort_);
        device->setStation(Station);
        device->setEUI(EUI);
        // The same defaults.json path in the folder the agent later gets as configDir.
        platform::UserDefaults defaults(config_.filePath(QStringLiteral("defaults.json")));
        QVERIFY(registry::DeviceListStorage(defaults).save({device}).isNull());
        QVERIFY(broker_.start());
    }

    // Starts the agent and the bridge; answers when the agent is connected.
    bool start() {
        agent::AgentOptions options;
        options.configDir = config_.path();
        // The service's real port goes into the endpoint. The dereference relies on that URL
        // parsing.
        options.checksumService = *net::ChecksumEndpoint::fromString(
            QStringLiteral("http://127.0.0.1:%1").arg(service_.port()));
        options.pollInterval = std::chrono::seconds(1);
        agent_ = std::make_unique<agent::Agent>(options);
        mqtt::BrokerSettings settings;
        settings.host = QStringLiteral("127.0.0.1");
        settings.port = broker_.port();
        // The last will is a retained "offline" on the prefix's availability topic, the one the
        // discovery config lists first.
        connection_ = std::make_unique<mqtt::MqttConnection>(
            settings, QStringLiteral("splitac-agent-test"),
            mqtt::MqttConnection::LastWill{Prefix + QStringLiteral("/availability"), "offline",
                                           true});
        bridge_ = std::make_unique<agent::MqttBridge>(*connection_, agent::UnitTopics(Prefix),
                                                      /*discovery=*/true);
        bridge_->attach(*agent_);
        QString message;
        if (agent_->start(&message) != agent::Agent::StartOutcome::Running)
            return false;
        // The spy is created before the bridge starts, so a connected signal emitted during start
        // is not missed.
        QSignalSpy connected(connection_.get(), &mqtt::MqttConnection::connected);
        return bridge_->start().isNull() && connected.wait(10000);
    }

    MqttPeer &peer() {
        // Created on first use. It then receives what is retained on the broker at that moment,
        // besides later messages.
        if (!peer_) {
            peer_ = std::make_unique<MqttPeer>(broker_.port());
            peer_->subscribe({QStringLiteral("homeassistant/#"), Prefix + QStringLiteral("/#")});
        }
        return *peer_;
    }
    // The next peer() call builds a new peer, which subscribes again and gets the retained
    // messages afresh.
    void dropPeer() { peer_.reset(); }

    UnitRegisters registers() const {
        return *gateway_.registers(*UnitAddress::fromText(EUI, Station));
    }
    // The writes the gateway took (station left out), in order.
    QStringList writes() const {
        QStringList writes;
        for (const QString &request : gateway_.receivedRequests()) {
            if (request.mid(2, 2) == QStringLiteral("06"))
                writes << request.mid(2);
        }
        return writes;
    }
    // The state the unit's topic says last, once it says one.
    QJsonObject state() { return peer().lastJson(topic(QStringLiteral("state"))); }

    tools::gateway::SimulatedGateway &gateway() { return gateway_; }
    MosquittoBroker &broker() { return broker_; }
    agent::Agent &agent() { return *agent_; }
    agent::MqttBridge &bridge() { return *bridge_; }
    mqtt::MqttConnection &connection() { return *connection_; }
    quint16 gatewayPort() const { return gatewayPort_; }

private:
    tools::gateway::SimulatedGateway gateway_;
    quint16 gatewayPort_ = 0;
    tools::checksum::ChecksumService service_;
    QTemporaryDir config_;
    MosquittoBroker broker_;
    std::unique_ptr<agent::Agent> agent_;
    std::unique_ptr<mqtt::MqttConnection> connection_;
    std::unique_ptr<agent::MqttBridge> bridge_;
    std::unique_ptr<MqttPeer> peer_;
};

QString climateConfigTopic() {
    return QStringLiteral("homeassistant/climate/splitac_%1/config").arg(Id);
}

QStringList configTopics() {
    return agent::DiscoveryConfig::topicsOf(Id);
}

// What a newcomer finds retained on these topics now: a retained marker is published after
// them and subscribed to last, so once it has come every retained message before it has.
QMap<QString, QByteArray> retainedNow(quint16 port, const QStringList &topics) {
    // Each call retains a new marker value. A marker left retained by an earlier call would
    // otherwise count as arrived at once.
    static int markers = 0;
    const QByteArray marker = QByteArray::number(++markers);
    MqttPeer peer(port);
    // An empty map here also means failure. Callers read it as nothing retained.
    if (!peer.publish(QStringLiteral("test/marker"), marker, /*retain=*/true) ||
        !peer.subscribe(topics + QStringList{QStringLiteral("test/marker")}))
        return {};
    QMap<QString, QByteArray> found;
    QElapsedTimer waiting;
    waiting.start();
    // Waits at most 10 s. If the marker never comes, it returns what has arrived by then.
    while (waiting.elapsed() < 10000) {
        const auto last = peer.last(QStringLiteral("test/marker"));
        if (last && last->payload == marker)
            break;
        QTest::qWait(20);
    }
    for (const auto &message : peer.messages()) {
        // Only retained deliveries count, so live publishes that happen to arrive are left out.
        if (message.retained && message.topic != QStringLiteral("test/marker"))
            found.insert(message.topic, message.payload);
    }
    return found;
}

// Every config of the unit is on the broker, retained.
bool configsRetained(quint16 port) {
    const QMap<QString, QByteArray> retained = retainedNow(port, configTopics());
    for (const QString &config : configTopics()) {
        if (retained.value(config).isEmpty())
            return false;
    }
    return true;
}

} // namespace

class TestMqttBridge : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY2(QFile::exists(MosquittoBroker::Program),
                 "the mosquitto package is needed (./run installs it)");
        // Installed once for the whole test case, and keeps the handler it replaced.
        previousHandler = qInstallMessageHandler(keepLog);
    }
    void init() { logLines.clear(); }

    // Home Assistant finds the unit: a retained climate config and three sensors, all JSON with
    // the fields it needs; the agent and the unit are online and the unit's state is published.
    void publishesDiscoveryConfigsAndState() {
        Rig rig;
        QVERIFY(rig.start());
        // First it checks as a newcomer would see the configs. Then the shared peer is checked,
        // because the JSON checks below read from it.
        QTRY_VERIFY_WITH_TIMEOUT(configsRetained(rig.broker().port()), 10000);
        for (const QString &config : configTopics())
            QTRY_VERIFY_WITH_TIMEOUT(!rig.peer().lastJson(config).isEmpty(), 10000);

        const QJsonObject climate = rig.peer().lastJson(climateConfigTopic());
        QCOMPARE(climate[QStringLiteral("unique_id")].toString(), QStringLiteral("splitac_") + Id);
        const QJsonObject device = climate[QStringLiteral("device")].toObject();
        QCOMPARE(device[QStringLiteral("identifiers")].toArray(),
                 QJsonArray{QString(QStringLiteral("splitac_") + Id)});
        QCOMPARE(device[QStringLiteral("name")].toString(), QStringLiteral("客厅 \"east\""));
        QCOMPARE(device[QStringLiteral("manufacturer")].toString(), QStringLiteral("splitac"));
        QVERIFY(!device[QStringLiteral("model")].toString().isEmpty());
        QVERIFY(!device[QStringLiteral("sw_version")].toString().isEmpty());
        QCOMPARE(climate[QStringLiteral("modes")].toArray(),
                 (QJsonArray{"off", "auto", "cool", "dry", "heat", "fan_only"}));
        QCOMPARE(climate[QStringLiteral("fan_modes")].toArray(),
                 (QJsonArray{"auto", "low", "medium", "high"}));
        // The 16 to 30 range with step 1 matches the temperatures that badPayloadsChangeNothing
        // rejects: 15, 99 and 22.5.
        QCOMPARE(climate[QStringLiteral("min_temp")].toInt(), 16);
        QCOMPARE(climate[QStringLiteral("max_temp")].toInt(), 30);
        QCOMPARE(climate[QStringLiteral("temp_step")].toInt(), 1);
        QCOMPARE(climate[QStringLiteral("temperature_unit")].toString(), QStringLiteral("C"));
        // All four climate state topics are the one state topic. The templates pick the fields out
        // of it.
        const QString state = topic(QStringLiteral("state"));
        for (const char *key : {"mode_state_topic", "temperature_state_topic",
                                "fan_mode_state_topic", "current_temperature_topic"})
            QCOMPARE(climate[QLatin1String(key)].toString(), state);
        QVERIFY(climate[QStringLiteral("current_temperature_template")].toString().contains(
            QStringLiteral("return_air_temperature")));
        const QList<QPair<const char *, QString>> commands{
            {"power_command_topic", QStringLiteral("power")},
            {"mode_command_topic", QStringLiteral("mode")},
            {"temperature_command_topic", QStringLiteral("temperature")},
            {"fan_mode_command_topic", QStringLiteral("fan")}};
        for (const auto &[key, field] : commands)
            QCOMPARE(climate[QLatin1String(key)].toString(), topic(QStringLiteral("set/") + field));
        // With "all", both the agent's availability and the unit's must be online.
        QCOMPARE(climate[QStringLiteral("availability_mode")].toString(), QStringLiteral("all"));
        QCOMPARE(
            climate[QStringLiteral("availability")].toArray(),
            (QJsonArray{QJsonObject{{"topic", QString(Prefix + QStringLiteral("/availability"))}},
                        QJsonObject{{"topic", topic(QStringLiteral("availability"))}}}));

        const QList<std::tuple<QString, QString, QString, QString>> sensors{
            {"outlet_air_temperature", "°C", "temperature", "outlet_air_temperature"},
            {"return_air_temperature", "°C", "temperature", "return_air_temperature"},
            {"current", "mA", "current", "current"}};
        for (const auto &[name, unit, deviceClass, field] : sensors) {
            const QJsonObject sensor = rig.peer().lastJson(
                QStringLiteral("homeassistant/sensor/splitac_%1/%2/config").arg(Id, name));
            QCOMPARE(sensor[QStringLiteral("state_topic")].toString(), state);
            QCOMPARE(sensor[QStringLiteral("unit_of_measurement")].toString(), unit);
            QCOMPARE(sensor[QStringLiteral("device_class")].toString(), deviceClass);
            QCOMPARE(sensor[QStringLiteral("state_class")].toString(),
                     QStringLiteral("measurement"));
            QVERIFY(sensor[QStringLiteral("value_template")].toString().contains(field));
            // Each sensor carries the climate's device identifiers, so all of them belong to one
            // device.
            QCOMPARE(sensor[QStringLiteral("device")].toObject()[QStringLiteral("identifiers")],
                     device[QStringLiteral("identifiers")]);
        }

        QTRY_COMPARE_WITH_TIMEOUT(
            rig.peer().last(Prefix + QStringLiteral("/availability"))->payload,
            QByteArray("online"), 10000);
        // Waits for a message on the topic before dereferencing it on the next line.
        QTRY_VERIFY_WITH_TIMEOUT(rig.peer().last(topic(QStringLiteral("availability"))), 10000);
        QCOMPARE(rig.peer().last(topic(QStringLiteral("availability")))->payload,
                 QByteArray("online"));
        // Waits until a published state includes a current reading.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.state()[QStringLiteral("current")].isNull() &&
                                     rig.state().contains(QStringLiteral("current")),
                                 10000);
        const QJsonObject reading = rig.state();
        QCOMPARE(reading[QStringLiteral("power")].toString(), QStringLiteral("off"));
        // An off unit does not tell its settings, and this one has never been read on.
        QVERIFY2(reading[QStringLiteral("temperature")].isNull(),
                 QJsonDocument(reading).toJson().constData());
        QVERIFY(reading[QStringLiteral("mode")].isNull());
        QVERIFY(reading[QStringLiteral("fan")].isNull());
        // Register values 125 and 251 in tenths become 12.5 and 25.1.
        QCOMPARE(reading[QStringLiteral("outlet_air_temperature")].toDouble(), 12.5);
        QCOMPARE(reading[QStringLiteral("return_air_temperature")].toDouble(), 25.1);
        QCOMPARE(reading[QStringLiteral("current")].toInt(), 1717);
        QVERIFY(QDateTime::fromString(reading[QStringLiteral("time")].toString(), Qt::ISODate)
                    .isValid());
        // The state is retained, so a newcomer sees it at once.
        QVERIFY(rig.peer().last(topic(QStringLiteral("state")))->retained);
    }

    // A command over MQTT reaches the unit, and the state topic shows it once the unit holds it.
    void commandReachesTheUnit_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QByteArray>("payload");
        // Each write is the function code, a four-digit hex register and a four-digit hex value,
        // as writes() keeps them and the check below parses them.
        QTest::addColumn<QStringList>("orders"); // the writes the gateway takes, in order
        QTest::addColumn<QString>("stateKey");
        QTest::addColumn<QJsonValue>("stateValue");
        // Two writes in order: register 0000 takes 1, the same write as the power on row, and then
        // register 0001 is written.
        QTest::newRow("mode cool powers on first")
            << "mode" << QByteArray("cool") << QStringList{"0600000001", "0600010004"} << "mode"
            << QJsonValue("cool");
        // The unit is already off, and only the power write is expected; the state key is power.
        QTest::newRow("mode off powers off")
            << "mode" << QByteArray("off") << QStringList{"0600000000"} << "power"
            << QJsonValue("off");
        QTest::newRow("power on") << "power" << QByteArray("on") << QStringList{"0600000001"}
                                  << "power" << QJsonValue("on");
        // 18 is 0x12, so the value field is 0012 in register 0003.
        QTest::newRow("temperature 18")
            << "temperature" << QByteArray("18") << QStringList{"0600030012"} << "temperature"
            << QJsonValue(18);
        // The decimal form is accepted and written as 0x1E, which is 30.
        QTest::newRow("temperature 30.0 as Home Assistant sends it")
            << "temperature" << QByteArray("30.0") << QStringList{"060003001E"} << "temperature"
            << QJsonValue(30);
        QTest::newRow("fan high") << "fan" << QByteArray("high") << QStringList{"0600020003"}
                                  << "fan" << QJsonValue("high");
    }
    void commandReachesTheUnit() {
        QFETCH(QString, field);
        QFETCH(QByteArray, payload);
        QFETCH(QStringList, orders);
        QFETCH(QString, stateKey);
        QFETCH(QJsonValue, stateValue);
        Rig rig;
        QVERIFY(rig.start());
        QTRY_VERIFY_WITH_TIMEOUT(!rig.state().isEmpty(), 10000);
        // The state must not show the target before the command. Power rows are exempt because the
        // unit starts off, so the "off" row would already match.
        QVERIFY(rig.state()[stateKey] != stateValue || stateKey == QStringLiteral("power"));

        QVERIFY(rig.peer().publish(topic(QStringLiteral("set/") + field), payload));
        // The exact list is compared, so a missing, extra or reordered write fails.
        QTRY_COMPARE_WITH_TIMEOUT(rig.writes(), orders, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.state()[stateKey], stateValue, 10000);
        // Every state published since the command that shows it came after the unit held it.
        for (const QString &order : orders) {
            // For example, "0600030012" gives register 0x0003 and value 0x0012, which is 18.
            const quint16 reg = quint16(order.mid(2, 4).toUShort(nullptr, 16));
            QCOMPARE(int(*rig.registers().value(reg)), order.mid(6, 4).toInt(nullptr, 16));
        }
        // Compared again after the state has shown the value, so no write was repeated.
        QCOMPARE(rig.writes(), orders); // once each
    }

    // A unit that does not take the write: the state never shows the command, it shows what the
    // unit holds.
    void stateShowsOnlyWhatTheUnitConfirms() {
        Rig rig;
        // The unit is switched on first, because an off unit does not report its temperature and
        // the check below reads it.
        QVERIFY(rig.gateway().setRegister(*UnitAddress::fromText(EUI, Station), modbus::reg::Power,
                                          modbus::power::On));
        QVERIFY(rig.start());
        QTRY_VERIFY_WITH_TIMEOUT(!rig.state().isEmpty(), 10000);
        auto faults = rig.gateway().faults();
        // From here the gateway still records writes but does not apply them.
        faults.ignoreWrites = true;
        rig.gateway().setFaults(faults);
        QVERIFY(rig.peer().publish(topic(QStringLiteral("set/temperature")), "20"));
        // 20 is 0x14, the write the command sends.
        QTRY_VERIFY_WITH_TIMEOUT(rig.writes().contains(QStringLiteral("0600030014")), 10000);
        // Polls go on after the write: states published after it still say 26.
        const qsizetype seen = rig.peer().messagesOn(topic(QStringLiteral("state"))).size();
        QTRY_VERIFY_WITH_TIMEOUT(
            rig.peer().messagesOn(topic(QStringLiteral("state"))).size() >= seen + 3, 15000);
        // Every state on the topic, from before the write and after it, must say 26.
        for (const auto &message : rig.peer().messagesOn(topic(QStringLiteral("state"))))
            QCOMPARE(
                QJsonDocument::fromJson(message.payload)[QStringLiteral("temperature")].toInt(),
                26);
    }

    // What is not one of the accepted payloads changes nothing: no frame reaches the unit, and
    // the agent says once what it ignored. A good command after it shows the bad one has been
    // handled (the broker keeps their order) and is the one write the gateway sees.
    void badPayloadsChangeNothing_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("a word for a mode") << "mode" << QByteArray("warm");
        QTest::newRow("upper case") << "power" << QByteArray("ON");
        QTest::newRow("99 degrees") << "temperature" << QByteArray("99");
        // 15 and 99 lie outside the configured range of 16 to 30.
        QTest::newRow("15 degrees") << "temperature" << QByteArray("15");
        // Not a whole degree, although 30.0 is accepted.
        QTest::newRow("half a degree") << "temperature" << QByteArray("22.5");
        QTest::newRow("a sign") << "temperature" << QByteArray("+22");
        QTest::newRow("empty message") << "power" << QByteArray();
        QTest::newRow("JSON object") << "mode" << QByteArray(R"({"mode":"cool"})");
        // A large binary payload; the log line about it must stay short.
        QTest::newRow("10 kB of bytes") << "fan" << QByteArray(10 * 1024, '\xA5');
        QTest::newRow("a NUL after a word") << "fan" << QByteArray("high\0", 5);
        // A field the bridge does not take.
        QTest::newRow("an unknown setting") << "swing" << QByteArray("on");
    }
    void badPayloadsChangeNothing() {
        QFETCH(QString, field);
        QFETCH(QByteArray, payload);
        Rig rig;
        QVERIFY(rig.start());
        QTRY_VERIFY_WITH_TIMEOUT(!rig.state().isEmpty(), 10000);
        QVERIFY(rig.peer().publish(topic(QStringLiteral("set/") + field), payload));
        // The broker keeps the order of one publisher's messages. Once this write appears, the bad
        // command has been handled.
        QVERIFY(rig.peer().publish(topic(QStringLiteral("set/fan")), "medium"));
        // Fan medium writes 1 to register 0002, and this is the only write.
        QTRY_COMPARE_WITH_TIMEOUT(rig.writes(), QStringList{QStringLiteral("0600020001")}, 10000);
        // The registers keep the values the Rig set.
        QCOMPARE(rig.registers().power, quint16(modbus::power::Off));
        QCOMPARE(rig.registers().mode, quint16(modbus::mode::Heating));
        QCOMPARE(rig.registers().setTemperature, quint16(26));
        const QStringList ignored = logLines.filter(QStringLiteral("mqtt: ignored"));
        // Exactly one "ignored" line. On failure the whole log is printed.
        QVERIFY2(ignored.size() == 1, qPrintable(logLines.join(QLatin1Char('\n'))));
        // Under 300 characters, so a large payload is not copied into the log whole.
        QVERIFY2(ignored.constFirst().size() < 300, qPrintable(ignored.constFirst()));
    }

    // A command for a unit the agent does not have, or on a topic of another prefix, reaches no
    // unit.
    void commandsForOtherUnitsChangeNothing() {
        Rig rig;
        QVERIFY(rig.start());
        QTRY_VERIFY_WITH_TIMEOUT(!rig.state().isEmpty(), 10000);
        // Station 02 is not in the list.
        QVERIFY(
            rig.peer().publish(Prefix + QStringLiteral("/0006F000A9730100_02/set/power"), "on"));
        // The same unit under a prefix other than the bridge's.
        QVERIFY(
            rig.peer().publish(QStringLiteral("other/") + Id + QStringLiteral("/set/power"), "on"));
        QVERIFY(rig.peer().publish(topic(QStringLiteral("set/fan")), "medium"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.writes(), QStringList{QStringLiteral("0600020001")}, 10000);
        // One "no such unit" line in all, for the two foreign commands.
        QCOMPARE(logLines.filter(QStringLiteral("no such unit")).size(), 1);
    }

    // The broker stopped for 20 s and started again on the same port (it keeps nothing): the
    // agent connects again by itself, publishes its configs and the unit's state again, and a
    // command published after that is delivered.
    void reconnectsAfterTheBrokerRestarts() {
        Rig rig;
        QVERIFY(rig.start());
        QTRY_VERIFY_WITH_TIMEOUT(configsRetained(rig.broker().port()) && !rig.state().isEmpty(),
                                 10000);
        // The peer is dropped before the broker stops. peer() later makes a fresh one on the
        // restarted broker.
        rig.dropPeer();
        // The spies are attached before the stop, so every failed attempt and the one reconnection
        // are counted.
        QSignalSpy failed(&rig.connection(), &mqtt::MqttConnection::connectionFailed);
        QSignalSpy connected(&rig.connection(), &mqtt::MqttConnection::connected);
        rig.broker().stop();
        QElapsedTimer down;
        down.start();
        // Down until the agent has been kept out for 20 s, trying again with its back-off.
        QTRY_VERIFY_WITH_TIMEOUT(down.elapsed() >= 20000 && failed.size() >= 3, 40000);
        QVERIFY(!rig.connection().isConnected());
        QVERIFY(rig.broker().start());
        // Exactly one reconnection once the broker is back.
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 40000);

        // The restarted broker keeps nothing, so these configs and this state were published again
        // after the reconnection.
        QTRY_VERIFY_WITH_TIMEOUT(configsRetained(rig.broker().port()) && !rig.state().isEmpty(),
                                 10000);
        QCOMPARE(rig.peer().last(Prefix + QStringLiteral("/availability"))->payload,
                 QByteArray("online"));
        // A command published after the reconnection reaches the unit and shows in the state.
        QVERIFY(rig.peer().publish(topic(QStringLiteral("set/mode")), "dry"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.state()[QStringLiteral("mode")], QJsonValue("dry"), 10000);
        // The gateway's mode register holds Drying.
        QCOMPARE(rig.registers().mode, quint16(modbus::mode::Drying));
        // Told once while it was down, however many times it tried.
        QCOMPARE(logLines.filter(QStringLiteral("mqtt: cannot connect")).size(), 1);
    }

    // Home Assistant starting again ("online" on its status topic) gets the configs again.
    void homeAssistantOnlineRepublishesTheConfigs() {
        Rig rig;
        QVERIFY(rig.start());
        QTRY_VERIFY_WITH_TIMEOUT(configsRetained(rig.broker().port()), 10000);
        // An empty retained publish removes the retained message on that topic.
        for (const QString &config : configTopics())
            QVERIFY(rig.peer().publish(config, QByteArray(), /*retain=*/true));
        // Checks that the configs really are gone before Home Assistant comes online.
        QVERIFY(retainedNow(rig.broker().port(), configTopics()).isEmpty());
        // Home Assistant's status topic goes offline, then online.
        QVERIFY(rig.peer().publish(QStringLiteral("homeassistant/status"), "offline"));
        QVERIFY(rig.peer().publish(QStringLiteral("homeassistant/status"), "online"));
        QTRY_VERIFY_WITH_TIMEOUT(configsRetained(rig.broker().port()), 10000);
    }

    // A unit that leaves the list has its configs, state and availability cleared.
    void aRemovedUnitIsCleared() {
        Rig rig;
        QVERIFY(rig.start());
        QTRY_VERIFY_WITH_TIMEOUT(configsRetained(rig.broker().port()) && !rig.state().isEmpty(),
                                 10000);
        // The unit is removed through the bridge directly, with the agent's watcher for it.
        rig.bridge().removeUnit(rig.agent().watcherOf(EUI, Station));
        const QStringList cleared =
            configTopics() +
            QStringList{topic(QStringLiteral("state")), topic(QStringLiteral("availability"))};
        // Each topic receives an empty payload, which clears what the broker retains there.
        for (const QString &name : cleared)
            QTRY_VERIFY_WITH_TIMEOUT(rig.peer().last(name)->payload.isEmpty(), 10000);
        // A newcomer finds nothing retained of it.
        QVERIFY(retainedNow(rig.broker().port(), cleared).isEmpty());
        // The bridge no longer lists the unit.
        QVERIFY(rig.bridge().unitIds().isEmpty());
    }

    // A unit whose EUI or station would make a bad topic level is not published at all.
    void unsafeUnitIdsAreSkipped_data() {
        QTest::addColumn<QString>("eui");
        QTest::addColumn<QString>("station");
        // A slash would add a topic level.
        QTest::newRow("a slash") << "0006F000/9730100"
                                 << "01";
        // + and # are MQTT wildcards.
        QTest::newRow("a wildcard") << "0006F000A9730100"
                                    << "+";
        QTest::newRow("a hash") << "#"
                                << "01";
        QTest::newRow("a space") << "0006F000 A9730100"
                                 << "01";
        QTest::newRow("a non-ASCII letter") << "0006F000A97301é0"
                                            << "01";
        QTest::newRow("empty station") << "0006F000A9730100"
                                       << "";
    }
    void unsafeUnitIdsAreSkipped() {
        QFETCH(QString, eui);
        QFETCH(QString, station);
        MosquittoBroker broker;
        QVERIFY(broker.start());
        mqtt::BrokerSettings settings;
        settings.host = QStringLiteral("127.0.0.1");
        settings.port = broker.port();
        // A bridge on its own connection without a last will. No agent is involved, only a watcher
        // added by hand.
        mqtt::MqttConnection connection(settings, QStringLiteral("t-unsafe"), {});
        agent::MqttBridge bridge(connection, agent::UnitTopics(Prefix), true);
        QSignalSpy connected(&connection, &mqtt::MqttConnection::connected);
        QVERIFY(bridge.start().isNull());
        QVERIFY(connected.wait(10000));
        auto device = std::make_shared<registry::Device>();
        device->setDeviceName(QStringLiteral("odd"));
        device->setIp(QStringLiteral("127.0.0.1"));
        device->setPort(1);
        device->setEUI(eui);
        device->setStation(station);
        agent::UnitWatcher watcher(device, net::ChecksumEndpoint(), QString(), nullptr);
        bridge.addUnit(&watcher);
        // Nothing is published for the unit, and one log line names it.
        QVERIFY(bridge.unitIds().isEmpty());
        QCOMPARE(logLines.filter(QStringLiteral("mqtt: unit 'odd' not published")).size(), 1);
        MqttPeer peer(broker.port());
        QVERIFY(peer.subscribe({QStringLiteral("#")}));
        // Sent after subscribing to everything. Once it comes back, the earlier messages have
        // arrived too.
        QVERIFY(peer.publish(QStringLiteral("marker"), "m", true));
        QTRY_VERIFY_WITH_TIMEOUT(peer.last(QStringLiteral("marker")), 10000);
        // No topic names the unit's id or has more than one slash, while discovery and unit topics
        // always have more.
        for (const auto &message : peer.messages())
            QVERIFY2(!message.topic.contains(QStringLiteral("splitac_")) &&
                         message.topic.count(QLatin1Char('/')) <= 1,
                     qPrintable(message.topic));
    }
};

// Runs without a GUI application object.
QTEST_GUILESS_MAIN(TestMqttBridge)
#include "tst_MqttBridge.moc"
