/*
 * Tests that a running agent follows its unit list file. A UnitRig supplies a simulated gateway
 * and a checksum endpoint. The test adds a second unit address to that gateway, then rewrites the
 * list through DeviceListStorage in the config folder the agent was given. It checks watcherAdded
 * and watcherRemoving, the watchers the agent holds, and the poll requests the gateway records per
 * station. Each step waits with QTRY until the agent has caught up with the new list.
 */
#include "agent/Agent.h"
#include "control/OrderCatalogue.h"
#include "platform/UserDefaults.h"
#include "registry/Device.h"
#include "registry/DeviceListStorage.h"
#include "support/UnitRig.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace splitac;
using namespace std::chrono_literals;

namespace {

const QString SecondEUI = QStringLiteral("0006F000A9730200");
const QString SecondStation = QStringLiteral("02");

// A list entry for the second address on the local gateway. Only the name and the port differ
// between the steps.
std::shared_ptr<registry::Device> secondUnit(const QString &name, quint16 port) {
    auto device = std::make_shared<registry::Device>();
    device->setDeviceName(name);
    device->setIp(QStringLiteral("127.0.0.1"));
    device->setPort(port);
    device->setEUI(SecondEUI);
    device->setStation(SecondStation);
    return device;
}

} // namespace

class TestAgent : public QObject {
    Q_OBJECT

private slots:
    // The agent follows the list while it runs: a unit added is watched and polled, a removed one
    // is no longer, a renamed one keeps its watcher, one moved to another port is watched there.
    void followsTheListWhileItRuns() {
        testing::UnitRig rig;
        rig.startUnit();
        // The gateway must answer the second address too, so that its polls can be counted.
        QVERIFY(rig.gateway().addUnit(
            *tools::gateway::UnitAddress::fromText(SecondEUI, SecondStation)));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString listPath = dir.filePath(QStringLiteral("defaults.json"));
        platform::UserDefaults defaults(listPath);
        registry::DeviceListStorage storage(defaults);
        // Saves the whole list into the folder given as options.configDir. A null result means the
        // save succeeded.
        const auto store = [&storage](const registry::DeviceList &devices) {
            QVERIFY(storage.save(devices).isNull());
        };
        store({rig.unitRecord()});

        agent::AgentOptions options;
        options.configDir = dir.path();
        options.checksumService = rig.endpoint();
        // A short interval keeps the QTRY waits for polls brief.
        options.pollInterval = 100ms;
        agent::Agent agent(options);
        QSignalSpy added(&agent, &agent::Agent::watcherAdded);
        QSignalSpy removing(&agent, &agent::Agent::watcherRemoving);
        QString message;
        QCOMPARE(agent.start(&message), agent::Agent::StartOutcome::Running);
        QCOMPARE(added.count(), 1);
        // Counts requests that equal the second station followed by the state-poll order.
        const auto secondPolls = [&rig] {
            return int(rig.gateway().receivedRequests().count(SecondStation +
                                                              control::OrderCatalogue::StatePoll));
        };

        store({rig.unitRecord(), secondUnit(QStringLiteral("卧室"), rig.gatewayPort())});
        QTRY_COMPARE(added.count(), 2);
        QCOMPARE(agent.watchers().size(), size_t(2));
        QTRY_VERIFY(secondPolls() >= 2);

        // The first unit is removed: exactly one watcherRemoving, and no watcher is left for its
        // address.
        store({secondUnit(QStringLiteral("卧室"), rig.gatewayPort())});
        QTRY_COMPARE(removing.count(), 1);
        QVERIFY(!agent.watcherOf(testing::UnitRig::EUI, testing::UnitRig::Station));
        // The first unit's poll count is taken right after its removal. It must not grow while the
        // second unit's count rises by three.
        const int firstPolls = rig.requestsFor(control::OrderCatalogue::StatePoll);
        // The second unit's polls go on; the first unit's have stopped.
        const int secondBefore = secondPolls();
        QTRY_VERIFY(secondPolls() >= secondBefore + 3);
        QCOMPARE(rig.requestsFor(control::OrderCatalogue::StatePoll), firstPolls);

        agent::UnitWatcher *second = agent.watcherOf(SecondEUI, SecondStation);
        QVERIFY(second);
        // Only the name changes, so the watcher object stays the same and nothing is removed.
        store({secondUnit(QStringLiteral("书房"), rig.gatewayPort())});
        QTRY_COMPARE(second->unit()->deviceName(), QStringLiteral("书房"));
        QCOMPARE(agent.watcherOf(SecondEUI, SecondStation), second);
        QCOMPARE(removing.count(), 1);

        // A listener on a free local port, used only to see the moved watcher connect.
        QTcpServer elsewhere;
        QVERIFY(elsewhere.listen(QHostAddress::LocalHost, 0));
        store({secondUnit(QStringLiteral("书房"), elsewhere.serverPort())});
        // A port change replaces the watcher: one more removal and one more addition.
        QTRY_COMPARE(removing.count(), 2);
        QCOMPARE(added.count(), 3);
        QVERIFY(agent.watcherOf(SecondEUI, SecondStation));
        QCOMPARE(agent.watcherOf(SecondEUI, SecondStation)->unit()->port(), elsewhere.serverPort());
        // The watcher at the new port connects there.
        QTRY_VERIFY(elsewhere.hasPendingConnections());

        agent.stop();
        // stop removes the one remaining watcher, which brings the removal count to three.
        QCOMPARE(removing.count(), 3);
    }
};

// Runs without a GUI application object.
QTEST_GUILESS_MAIN(TestAgent)
#include "tst_Agent.moc"
