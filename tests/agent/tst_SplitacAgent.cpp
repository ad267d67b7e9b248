/*
 * Runs the built agent program as a child process against a loopback rig and checks it only from
 * outside. It looks at the device list the agent rewrites, the schedule and run log beside it, the
 * agent-presence record, and the exit status and standard error. It also checks the simulated
 * gateway's received requests and registers, and an MQTT broker's traffic. Each test builds its
 * own Rig, so every process gets a fresh temporary config folder. Waits use generous timeouts of
 * up to 30 seconds, as the agent polls on its own schedule.
 */
#include "agent/ScheduledDelivery.h"
#include "checksum/ChecksumService.h"
#include "gateway/SimulatedGateway.h"
#include "modbus/Registers.h"
#include "platform/UserDefaults.h"
#include "registry/Device.h"
#include "registry/DeviceListStorage.h"
#include "schedule/AgentPresence.h"
#include "schedule/RunLog.h"
#include "schedule/ScheduleStore.h"
#include "support/MosquittoBroker.h"
#include "support/MqttPeer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace splitac;
using tools::gateway::UnitAddress;
using tools::gateway::UnitRegisters;

namespace {

// One unit address is used throughout: the Rig registers it with station 01 at the gateway and in
// the stored list, and MQTT topic ids are built from it with the suffix _01.
const QString EUI = QStringLiteral("0006F000A9730100");

// The built splitac-agent on a fresh config folder whose list holds one unit behind the
// simulated gateway, with the checksum service; both run in this process on loopback, on their
// own threads, so the test may wait for the program.
class Rig {
public:
    // With gatewayUp false, the unit's port is one nothing listens on until startGateway().
    explicit Rig(bool gatewayUp = true) {
        // The unit's starting registers; tests later expect 22 and 1717 back as the stored temp
        // and current, which shows a poll reached the list.
        UnitRegisters registers;
        registers.setTemperature = 22;
        registers.current = 1717;
        gateway_.addUnit(*UnitAddress::fromText(EUI, QStringLiteral("01")), registers);
        if (gatewayUp) {
            gatewayPort_ = gateway_.start();
        } else {
            // Listening on port 0 lets the system pick a free port; the server is destroyed at the
            // end of this block, so the port is known but refuses connections until startGateway()
            // binds the gateway to it.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
            gatewayPort_ = closed.serverPort();
        }
        // Covers both branches: a zero port means neither the gateway nor the probe server got
        // one.
        QVERIFY(gatewayPort_ != 0);
        // Port 0 again picks a free port; start() reads it back with port() to build the checksum
        // service URL.
        QVERIFY(service_.start(QStringLiteral("127.0.0.1"), 0) != 0);
        QVERIFY(config_.isValid());
        auto device = std::make_shared<registry::Device>();
        device->setDeviceName(QStringLiteral("客厅"));
        device->setIp(QStringLiteral("127.0.0.1"));
        device->setPort(gatewayPort_);
        device->setStation(QStringLiteral("01"));
        device->setEUI(EUI);
        // The list is written to defaults.json in the temporary folder, the folder passed to the
        // agent as --config-dir; an empty save result is taken as success.
        platform::UserDefaults defaults(listPath());
        QVERIFY(registry::DeviceListStorage(defaults).save({device}).isNull());
    }

    // Binds the gateway to the exact port stored for the unit, so success requires the returned
    // port to match; any other port would leave the stored device pointing at nothing.
    bool startGateway() {
        return gateway_.start(QHostAddress(QHostAddress::LocalHost), gatewayPort_) == gatewayPort_;
    }
    tools::gateway::SimulatedGateway &gateway() { return gateway_; }
    // Reads the simulated unit's registers directly, to check what a delivered command changed;
    // the lookup is dereferenced, so the unit must have been added.
    UnitRegisters registers() const {
        return *gateway_.registers(*UnitAddress::fromText(EUI, QStringLiteral("01")));
    }
    QString folder() const { return config_.path(); }
    QString listPath() const { return config_.filePath(QStringLiteral("defaults.json")); }
    // Loads the list from disk on every call, so it sees what the agent process has written since;
    // answers nullptr when the list is empty.
    std::shared_ptr<registry::Device> storedUnit() const {
        platform::UserDefaults defaults(listPath());
        const registry::DeviceList devices = registry::DeviceListStorage(defaults).load().devices;
        return devices.isEmpty() ? nullptr : devices.constFirst();
    }
    // Fixed arguments come first and extra is appended, so a test adds MQTT options without
    // repeating the folder, service URL and poll interval.
    void start(QProcess &agent, const QStringList &extra = {}) const {
        agent.start(QStringLiteral(SPLITAC_AGENT),
                    QStringList{QStringLiteral("--config-dir"), config_.path(),
                                QStringLiteral("--checksum-service"),
                                QStringLiteral("http://127.0.0.1:%1").arg(service_.port()),
                                QStringLiteral("--poll-interval"), QStringLiteral("1")} +
                        extra);
    }
    // A file in the config folder holding `content`, with these permissions.
    QString writeFile(const QString &name, const QByteArray &content,
                      QFile::Permissions permissions) const {
        // Returns an empty string if opening fails, if the write is short, or if setting the
        // permissions fails; callers check for empty.
        QFile file(config_.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return {};
        // Closed before permissions are set, so the content is written out before the file's mode
        // changes.
        file.close();
        return file.setPermissions(permissions) ? file.fileName() : QString();
    }

private:
    tools::gateway::SimulatedGateway gateway_;
    quint16 gatewayPort_ = 0;
    tools::checksum::ChecksumService service_;
    // Removed with everything written into it when the Rig is destroyed.
    QTemporaryDir config_;
};

} // namespace

// Each slot starts real agent processes; they share no state, since each builds its own Rig.
class TestSplitacAgent : public QObject {
    Q_OBJECT

private slots:
    // The program watches the list's unit, stays alone on its folder and stops on a signal,
    // promptly and with status 0.
    void watchesAloneAndStopsOnSignal_data() {
        // The signal is sent by number; its name is what the agent's stopping line in the log must
        // start with.
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<QString>("signalName");
        QTest::newRow("SIGTERM") << int(SIGTERM) << QStringLiteral("SIGTERM");
        QTest::newRow("SIGINT") << int(SIGINT) << QStringLiteral("SIGINT");
    }
    // Waits for the first agent's poll to reach the list, starts a second agent on the same
    // folder, and expects it to refuse and exit 0 while the first keeps running. Then it signals
    // the first and expects a prompt clean exit and a cleared presence record.
    void watchesAloneAndStopsOnSignal() {
        QFETCH(int, signalNumber);
        QFETCH(QString, signalName);
        Rig rig;
        QProcess first;
        rig.start(first);
        QVERIFY(first.waitForStarted());

        // Its poll reached the list.
        QTRY_VERIFY_WITH_TIMEOUT(rig.storedUnit()->current() == 1717, 20000);
        QCOMPARE(rig.storedUnit()->temp(), 22);
        // The presence record must name the first process's pid before the second one is started.
        QCOMPARE(schedule::AgentPresence::runningAgent(rig.folder()), first.processId());

        QProcess second;
        rig.start(second);
        // The refusing agent exits by itself; status 0 shows a refusal is not reported as an
        // error.
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        const QString said = QString::fromUtf8(second.readAllStandardError());
        // The folder is compared in native separators, as the agent prints it.
        QVERIFY2(said.contains(QStringLiteral("an agent already runs for %1")
                                   .arg(QDir::toNativeSeparators(rig.folder()))),
                 qPrintable(said));
        QCOMPARE(first.state(), QProcess::Running);

        QElapsedTimer stopping;
        stopping.start();
        // POSIX kill with the row's signal; 0 means the signal was delivered.
        QCOMPARE(::kill(pid_t(first.processId()), signalNumber), 0);
        QVERIFY(first.waitForFinished(5000));
        // The stop must come within five seconds of the signal, not merely eventually.
        QVERIFY(stopping.elapsed() < 5000);
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
        const QString log = QString::fromUtf8(first.readAllStandardError());
        QVERIFY2(log.contains(signalName + QStringLiteral(": stopping")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("agent stopped")), qPrintable(log));
        QCOMPARE(schedule::AgentPresence::runningAgent(rig.folder()), std::nullopt);
    }

    // The program killed (SIGKILL) once it has recorded a run as started, while the unit cannot
    // be reached: the next start resumes the run, delivers it once and records it done.
    void resumesARunAfterBeingKilled() {
        // Gateway down: the unit's port refuses connections, so the run can be recorded as started
        // but cannot finish.
        Rig rig(/*gatewayUp=*/false);
        // Due this very minute, local time, every day.
        schedule::ScheduleEntry entry;
        entry.id = QStringLiteral("e1");
        entry.unit = {EUI, QStringLiteral("01")};
        entry.days = *schedule::ScheduleEntry::parseDays(QStringLiteral("daily"), nullptr);
        const QTime now = QTime::currentTime();
        // Seconds are dropped so the entry falls due in the current minute: at 14:07:42 it is set
        // to 14:07.
        entry.at = QTime(now.hour(), now.minute());
        entry.settings.temperature = 18;
        entry.settings.speed = modbus::fan::High;
        const schedule::ScheduleStore store(
            schedule::ScheduleStore::filePathBeside(rig.listPath()));
        // The modify callback replaces the whole stored schedule with this single entry; a null
        // result means it was written.
        QVERIFY(store
                    .modify([&entry](schedule::ScheduleStore::LoadResult &)
                                -> std::optional<QList<schedule::ScheduleEntry>> {
                        return QList<schedule::ScheduleEntry>{entry};
                    })
                    .isNull());
        schedule::RunLog runs(schedule::RunLog::filePathBeside(rig.listPath()));

        QProcess first;
        rig.start(first);
        QVERIFY(first.waitForStarted());
        // Polls until the agent has created the run log beside the list and the log opens with
        // exactly one run, the one just started.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(runs.filePath()) && runs.open().isNull() &&
                                     runs.runs().size() == 1,
                                 20000);
        // QProcess::kill sends SIGKILL on Unix, so the agent gets no chance to record an outcome;
        // hence CrashExit and the empty outcome below.
        first.kill();
        QVERIFY(first.waitForFinished(5000));
        QCOMPARE(first.exitStatus(), QProcess::CrashExit);
        QVERIFY(runs.runs().constFirst().outcome.isEmpty());

        // Now the port reserved by the Rig answers, so the resumed run can reach the unit.
        QVERIFY(rig.startGateway());
        QProcess second;
        rig.start(second);
        QVERIFY(second.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(runs.runs().constFirst().outcome, schedule::RunLog::Done, 30000);
        // Still one run: the second agent finishes the recorded run rather than adding another.
        QCOMPARE(runs.runs().size(), 1);
        // Each order for the settings, prefixed with station 01, must reach the gateway exactly
        // once, so the resumed run is delivered once and not repeated.
        for (const QString &order : agent::ScheduledDelivery::ordersFor(entry.settings)) {
            QCOMPARE(rig.gateway().receivedRequests().count(QStringLiteral("01") + order), 1);
        }
        QCOMPARE(rig.registers().setTemperature, 18);
        QCOMPARE(rig.registers().fanSpeed, modbus::fan::High);

        QCOMPARE(::kill(pid_t(second.processId()), SIGTERM), 0);
        QVERIFY(second.waitForFinished(5000));
        QCOMPARE(second.exitCode(), 0);
        const QString log = QString::fromUtf8(second.readAllStandardError());
        // The log must show both that the unfinished run was resumed and that it completed.
        QVERIFY2(log.contains(QStringLiteral("found unfinished, resumed")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral(": done")), qPrintable(log));
    }

    // A password file group or others may read is refused before anything starts: status 2
    // and a line that says why, without the password.
    void refusesAPasswordFileOthersCanRead_data() {
        // Permissions travel through the data table as int and are turned back into flags in the
        // test; both rows keep owner read and write and add one kind of outside read.
        QTest::addColumn<int>("permissions");
        QTest::newRow("group may read")
            << int(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        QTest::newRow("others may read")
            << int(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    }
    void refusesAPasswordFileOthersCanRead() {
        QFETCH(int, permissions);
        Rig rig;
        const QString passwordFile = rig.writeFile(QStringLiteral("mqtt-password"), "hunter2\n",
                                                   QFile::Permissions(permissions));
        QVERIFY(!passwordFile.isEmpty());
        QProcess agent;
        // No broker runs here; port 1 only completes the URL, since the refusal is expected before
        // any connection.
        rig.start(agent, {QStringLiteral("--mqtt"), QStringLiteral("mqtt://splitac@127.0.0.1:1"),
                          QStringLiteral("--mqtt-password-file"), passwordFile});
        QVERIFY(agent.waitForFinished(20000));
        QCOMPARE(agent.exitStatus(), QProcess::NormalExit);
        // Status 2, unlike the 0 of a normal stop, marks a refused start.
        QCOMPARE(agent.exitCode(), 2);
        const QString said =
            QString::fromUtf8(agent.readAllStandardError() + agent.readAllStandardOutput());
        QVERIFY2(said.contains(QStringLiteral("group or others may read it")), qPrintable(said));
        QVERIFY2(!said.contains(QStringLiteral("hunter2")), qPrintable(said));
        // Refused before starting, it leaves no presence record in the folder.
        QCOMPARE(schedule::AgentPresence::runningAgent(rig.folder()), std::nullopt);
    }

    // The program on a broker that takes only its user with the password from the file: it
    // logs in, announces the unit, delivers a command given over MQTT, and on SIGTERM leaves
    // "offline" as its availability, never writing the password to its log.
    void publishesOnAPasswordProtectedBroker() {
        Rig rig;
        testing::MosquittoBroker broker;
        // The broker accepts only this user with this password, so any traffic from the agent
        // shows the password from the file was used.
        QVERIFY(broker.addUser(QStringLiteral("splitac"), QStringLiteral("hunter2")));
        QVERIFY(broker.start());
        // Owner read and write only, the mode the refusal test does not reject.
        const QString passwordFile = rig.writeFile(QStringLiteral("mqtt-password"), "hunter2\n",
                                                   QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(!passwordFile.isEmpty());
        QProcess agent;
        rig.start(agent, {QStringLiteral("--mqtt"),
                          QStringLiteral("mqtt://splitac@127.0.0.1:%1").arg(broker.port()),
                          QStringLiteral("--mqtt-password-file"), passwordFile,
                          QStringLiteral("--mqtt-prefix"), QStringLiteral("home/ac")});
        QVERIFY(agent.waitForStarted());

        // The test's own client logs in with the same credentials and records what arrives on the
        // discovery and prefixed topics.
        testing::MqttPeer peer(broker.port(), QStringLiteral("splitac"), QStringLiteral("hunter2"));
        QVERIFY(peer.subscribe({QStringLiteral("homeassistant/#"), QStringLiteral("home/ac/#")}));
        // Topic id: the EUI and the station joined by an underscore.
        const QString id = EUI + QStringLiteral("_01");
        QTRY_VERIFY_WITH_TIMEOUT(
            peer.last(QStringLiteral("homeassistant/climate/splitac_%1/config").arg(id)), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(peer.last(QStringLiteral("home/ac/availability")), 20000);
        QCOMPARE(peer.last(QStringLiteral("home/ac/availability"))->payload, QByteArray("online"));
        QTRY_COMPARE_WITH_TIMEOUT(
            peer.lastJson(QStringLiteral("home/ac/%1/state").arg(id))[QStringLiteral("temperature")]
                .toInt(),
            22, 20000);

        // A temperature command over MQTT must reach the unit: the published state, the gateway
        // register and one matching request all show 19.
        QVERIFY(peer.publish(QStringLiteral("home/ac/%1/set/temperature").arg(id), "19"));
        QTRY_COMPARE_WITH_TIMEOUT(
            peer.lastJson(QStringLiteral("home/ac/%1/state").arg(id))[QStringLiteral("temperature")]
                .toInt(),
            19, 20000);
        QCOMPARE(rig.registers().setTemperature, 19);
        // Exactly one request of this form reached the gateway, so the command was sent once.
        QCOMPARE(rig.gateway().receivedRequests().count(QStringLiteral("010600030013")), 1);

        QCOMPARE(::kill(pid_t(agent.processId()), SIGTERM), 0);
        QVERIFY(agent.waitForFinished(5000));
        QCOMPARE(agent.exitCode(), 0);
        // On SIGTERM the agent itself must leave offline as its availability; the kill test below
        // covers the last-will path instead.
        QTRY_COMPARE_WITH_TIMEOUT(peer.last(QStringLiteral("home/ac/availability"))->payload,
                                  QByteArray("offline"), 10000);
        const QString log = QString::fromUtf8(agent.readAllStandardError());
        QVERIFY2(log.contains(QStringLiteral("mqtt: connected to mqtt://splitac@127.0.0.1")),
                 qPrintable(log));
        QVERIFY2(!log.contains(QStringLiteral("hunter2")), qPrintable(log));
        // The broker's own log names the user, showing the login was made as that user.
        QVERIFY2(broker.log().contains(QStringLiteral("u'splitac'")), qPrintable(broker.log()));
    }

    // Killed without a goodbye, the program's last will says "offline" for it.
    void lastWillSaysOfflineWhenKilled() {
        Rig rig;
        testing::MosquittoBroker broker;
        QVERIFY(broker.start());
        QProcess agent;
        // No --mqtt-prefix and no user, so topics fall under the default splitac/ prefix on an
        // open broker.
        rig.start(agent, {QStringLiteral("--mqtt"),
                          QStringLiteral("mqtt://127.0.0.1:%1").arg(broker.port()),
                          QStringLiteral("--no-discovery")});
        QVERIFY(agent.waitForStarted());
        testing::MqttPeer peer(broker.port());
        // Subscribes to every topic so the discovery check below sees all traffic.
        QVERIFY(peer.subscribe({QStringLiteral("#")}));
        QTRY_VERIFY_WITH_TIMEOUT(peer.last(QStringLiteral("splitac/availability")), 20000);
        QCOMPARE(peer.last(QStringLiteral("splitac/availability"))->payload, QByteArray("online"));
        // SIGKILL leaves the agent no goodbye, so the offline below must come from the will
        // registered with the broker.
        agent.kill();
        QVERIFY(agent.waitForFinished(5000));
        QTRY_COMPARE_WITH_TIMEOUT(peer.last(QStringLiteral("splitac/availability"))->payload,
                                  QByteArray("offline"), 10000);
        // --no-discovery: nothing for Home Assistant.
        for (const auto &message : peer.messages())
            QVERIFY2(!message.topic.startsWith(QStringLiteral("homeassistant/")),
                     qPrintable(message.topic));
    }
};

// No GUI application object is made: these tests drive only child processes and loopback servers.
QTEST_GUILESS_MAIN(TestSplitacAgent)
#include "tst_SplitacAgent.moc"
