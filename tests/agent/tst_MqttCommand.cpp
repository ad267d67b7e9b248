/*
 * Table-driven Qt tests check how MQTT command payloads and topics are read. Each slot has a _data
 * twin that adds named columns and rows, and QTest runs the slot once per row, fetching values by
 * column name. For accepted payloads, MqttCommand::parse and ScheduledDelivery::ordersFor are
 * checked together: the parsed settings must turn into the exact order list. Refused payloads must
 * give no settings and a non-empty reason. Topic rows check that UnitTopics finds a unit and a
 * field only under a valid prefix, and that building the topic again from those parts gives the
 * same string.
 */
#include "agent/MqttCommand.h"
#include "agent/ScheduledDelivery.h"
#include "agent/UnitTopics.h"
#include "control/OrderCatalogue.h"

#include <QTest>

using namespace splitac;
using agent::MqttCommand;
using agent::UnitTopics;
using control::OrderCatalogue;

class TestMqttCommand : public QObject {
    Q_OBJECT

private slots:
    // Each accepted payload and the orders its delivery sends, in order.
    void acceptedPayloads_data() {
        // The field is the last topic level, such as the one UnitTopics::parseCommand yields; the
        // orders column is compared in sequence, not as a set.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QStringList>("orders");
        QTest::newRow("power on") << "power" << QByteArray("on")
                                  << QStringList{OrderCatalogue::PowerOn};
        QTest::newRow("power off")
            << "power" << QByteArray("off") << QStringList{OrderCatalogue::PowerOff};
        // Mode "off" gives PowerOff alone, the same as power off, rather than PowerOn followed by
        // a mode order.
        QTest::newRow("mode off") << "mode" << QByteArray("off")
                                  << QStringList{OrderCatalogue::PowerOff};
        // Every other mode gives PowerOn first and then the mode order, so setting a mode also
        // switches the unit on.
        QTest::newRow("mode auto")
            << "mode" << QByteArray("auto")
            << QStringList{OrderCatalogue::PowerOn, OrderCatalogue::ModeAutomaticOrder};
        QTest::newRow("mode cool")
            << "mode" << QByteArray("cool")
            << QStringList{OrderCatalogue::PowerOn, OrderCatalogue::ModeCoolingOrder};
        QTest::newRow("mode dry") << "mode" << QByteArray("dry")
                                  << QStringList{OrderCatalogue::PowerOn,
                                                 OrderCatalogue::ModeDryingOrder};
        QTest::newRow("mode heat")
            << "mode" << QByteArray("heat")
            << QStringList{OrderCatalogue::PowerOn, OrderCatalogue::ModeHeatingOrder};
        QTest::newRow("mode fan_only")
            << "mode" << QByteArray("fan_only")
            << QStringList{OrderCatalogue::PowerOn, OrderCatalogue::ModeFanOnlyOrder};
        // These two rows tie the range ends to the catalogue: 16 must map to the first temperature
        // order and "30.00" to the last. Trailing zero decimals are accepted, while 15, 31 and
        // 22.5 are refused below.
        QTest::newRow("16 degrees") << "temperature" << QByteArray("16")
                                    << QStringList{OrderCatalogue::temperatureOrders().first()};
        QTest::newRow("30.00 degrees") << "temperature" << QByteArray("30.00")
                                       << QStringList{OrderCatalogue::temperatureOrders().last()};
        QTest::newRow("fan auto") << "fan" << QByteArray("auto")
                                  << QStringList{OrderCatalogue::SpeedAutomaticOrder};
        QTest::newRow("fan low") << "fan" << QByteArray("low")
                                 << QStringList{OrderCatalogue::SpeedLowOrder};
        QTest::newRow("fan medium")
            << "fan" << QByteArray("medium") << QStringList{OrderCatalogue::SpeedMediumOrder};
        QTest::newRow("fan high") << "fan" << QByteArray("high")
                                  << QStringList{OrderCatalogue::SpeedHighOrder};
    }
    void acceptedPayloads() {
        QFETCH(QString, field);
        QFETCH(QByteArray, payload);
        QString why;
        // The reason string is filled only on refusal; QVERIFY2 prints it if a row expected to
        // pass is refused.
        const auto settings = MqttCommand::parse(field, payload, &why);
        QVERIFY2(settings, qPrintable(why));
        // QTEST compares against the current row's "orders" column, so both order and count
        // matter.
        QTEST(agent::ScheduledDelivery::ordersFor(*settings), "orders");
    }

    void refusedPayloads_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QByteArray>("payload");
        // An empty payload is refused, not read as a default.
        QTest::newRow("empty") << "power" << QByteArray();
        QTest::newRow("a word") << "mode" << QByteArray("warm");
        // Matching is exact: case is not folded and whitespace is not trimmed.
        QTest::newRow("upper case") << "mode" << QByteArray("COOL");
        QTest::newRow("a space after") << "fan" << QByteArray("high ");
        // Only bare words are read; a JSON object is refused even when its content would be valid.
        QTest::newRow("JSON") << "power" << QByteArray(R"({"power":"on"})");
        QTest::newRow("99") << "temperature" << QByteArray("99");
        QTest::newRow("15") << "temperature" << QByteArray("15");
        QTest::newRow("31") << "temperature" << QByteArray("31");
        QTest::newRow("22.5") << "temperature" << QByteArray("22.5");
        QTest::newRow("22.") << "temperature" << QByteArray("22.");
        // A leading minus is refused, as well as values outside 16..30.
        QTest::newRow("-22") << "temperature" << QByteArray("-22");
        QTest::newRow("a word for degrees") << "temperature" << QByteArray("warm");
        // 10 KiB of one letter checks that a long payload is refused without matching anything.
        QTest::newRow("10 kB") << "fan" << QByteArray(10 * 1024, 'a');
        // The fan vocabulary is its own: fan_only and off are valid for mode but not for fan.
        QTest::newRow("fan_only for the fan") << "fan" << QByteArray("fan_only");
        QTest::newRow("off for the fan") << "fan" << QByteArray("off");
        // An unknown field is refused even with a payload that power would accept.
        QTest::newRow("unknown field") << "swing" << QByteArray("on");
    }
    void refusedPayloads() {
        QFETCH(QString, field);
        QFETCH(QByteArray, payload);
        QString why;
        QVERIFY(!MqttCommand::parse(field, payload, &why));
        // Every refusal must come with a reason.
        QVERIFY(!why.isEmpty());
    }

    // Only command topics under the prefix with safe levels name a unit and a field.
    void commandTopics_data() {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QString>("unitId"); // empty: no command topic
        QTest::addColumn<QString>("field");
        QTest::newRow("command") << "splitac"
                                 << "splitac/0006_01/set/mode"
                                 << "0006_01"
                                 << "mode";
        QTest::newRow("two-level prefix") << "home/ac"
                                          << "home/ac/0006_01/set/fan"
                                          << "0006_01"
                                          << "fan";
        QTest::newRow("other prefix") << "splitac"
                                      << "other/0006_01/set/mode"
                                      << ""
                                      << "";
        // The prefix must match whole levels, so "splitacx" does not count as starting with
        // "splitac".
        QTest::newRow("prefix as a start of a level") << "splitac"
                                                      << "splitacx/0006_01/set/mode"
                                                      << ""
                                                      << "";
        QTest::newRow("no set level") << "splitac"
                                      << "splitac/0006_01/get/mode"
                                      << ""
                                      << "";
        QTest::newRow("a level more") << "splitac"
                                      << "splitac/0006_01/set/mode/x"
                                      << ""
                                      << "";
        // An empty unit level is refused instead of giving an empty unit id.
        QTest::newRow("empty unit") << "splitac"
                                    << "splitac//set/mode"
                                    << ""
                                    << "";
        // State topics share the prefix and unit level but are not commands.
        QTest::newRow("state") << "splitac"
                               << "splitac/0006_01/state"
                               << ""
                               << "";
    }
    void commandTopics() {
        QFETCH(QString, prefix);
        QFETCH(QString, topic);
        QFETCH(QString, unitId);
        QFETCH(QString, field);
        const auto command = UnitTopics(prefix).parseCommand(topic);
        // The parsed result converts to bool; an empty unitId column means the topic must be
        // refused.
        QCOMPARE(bool(command), !unitId.isEmpty());
        if (command) {
            QCOMPARE(command->unitId, unitId);
            QCOMPARE(command->field, field);
            // Round trip: only for accepted rows, command() rebuilt from the parsed parts must
            // equal the original topic.
            QCOMPARE(UnitTopics(prefix).command(unitId, field), topic);
        }
    }

    void prefixes_data() {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("valid");
        QTest::newRow("default") << "splitac" << true;
        QTest::newRow("two levels") << "home/ac-1" << true;
        QTest::newRow("empty") << "" << false;
        // Leading and trailing slashes would create empty topic levels, so both are refused.
        QTest::newRow("leading slash") << "/splitac" << false;
        QTest::newRow("trailing slash") << "splitac/" << false;
        // "+" and "#" are MQTT wildcards and are refused anywhere in a prefix.
        QTest::newRow("wildcard") << "split+ac" << false;
        QTest::newRow("hash") << "splitac/#" << false;
        QTest::newRow("space") << "split ac" << false;
    }
    void prefixes() {
        QFETCH(QString, prefix);
        QTEST(UnitTopics::isValidPrefix(prefix), "valid");
    }
};

// Builds a main with a non-GUI application. The .moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(TestMqttCommand)
#include "tst_MqttCommand.moc"
