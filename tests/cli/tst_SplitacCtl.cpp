/*
 * Runs the built splitac-ctl program as a child process against a simulated Modbus gateway and a
 * checksum service, both hosted in this test process on loopback. It checks the program's exit
 * status, its output and what it writes to the stored unit list and the history file. For each
 * test, a Rig starts the gateway with two units, starts the service and saves three units into a
 * temporary config folder. run then starts the program with that folder and the service URL
 * appended, and collects its exit code, stdout and stderr. Tests then read the gateway's
 * registers, the stored list and the history to see what the program did.
 */
#include "checksum/ChecksumService.h"
#include "gateway/SimulatedGateway.h"
#include "history/HistoryStore.h"
#include "modbus/Registers.h"
#include "platform/UserDefaults.h"
#include "registry/Device.h"
#include "registry/DeviceListStorage.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace splitac;
using tools::gateway::GatewayFaults;
using tools::gateway::UnitAddress;
using tools::gateway::UnitRegisters;

// Registered so UnitRegisters can serve as a QTest data column in
// setChangesTheUnitAndStoresItsState_data.
Q_DECLARE_METATYPE(splitac::tools::gateway::UnitRegisters)

namespace {

// Every stored unit shares this EUI, so only the station tells the living room (01) and the
// bedroom (02) apart on the one gateway.
const QString EUI = QStringLiteral("0006F000A9730100");
const QString LivingRoom = QStringLiteral("客厅");
const QString Bedroom = QStringLiteral("卧室");
// This unit's stored port is a closed one, so connecting to it fails.
const QString Unplugged = QStringLiteral("offline unit");

// A port on loopback that nothing listens on.
quint16 closedPort() {
    QTcpServer server;
    // Port 0 lets the system pick a free port. The server is destroyed on return, so afterwards
    // nothing listens on the returned port.
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Builds a stored unit on loopback with the shared EUI; the station decides which simulated unit
// answers.
std::shared_ptr<registry::Device> unit(const QString &name, quint16 port, const QString &station) {
    auto device = std::make_shared<registry::Device>();
    device->setDeviceName(name);
    device->setIp(QStringLiteral("127.0.0.1"));
    device->setPort(port);
    device->setStation(station);
    device->setEUI(EUI);
    return device;
}

// Result of one program run. status stays -1 when the program did not finish within the wait or
// did not exit normally.
struct Run {
    int status = -1;
    QString out;
    QString err;
};

// The simulated gateway (two units, stations 01 and 02) and the checksum service in this process
// on loopback, and a stored list in a fresh folder: the living room (station 01) and the bedroom
// (station 02) behind the gateway, and a unit whose gateway port is closed.
class Rig {
public:
    // A failing QVERIFY here returns only from the constructor and leaves the rig partly set up,
    // but the running test is already marked as failed.
    Rig() {
        // Both simulated units start with default registers; tests later compare them against
        // UnitRegisters{} to show that no order reached them.
        gateway_.addUnit(address(LivingRoom), {});
        gateway_.addUnit(address(Bedroom), {});
        const quint16 gatewayPort = gateway_.start();
        QVERIFY(gatewayPort != 0);
        // Port 0 asks for any free port, and the real port is read back into the URL.
        QVERIFY(service_.start(QStringLiteral("127.0.0.1"), 0) != 0);
        serviceUrl_ = QStringLiteral("http://127.0.0.1:%1").arg(service_.port());
        QVERIFY(config_.isValid());
        // The stored order is living room, bedroom, offline unit, and the list and storedNames
        // checks depend on it.
        store({unit(LivingRoom, gatewayPort, QStringLiteral("01")),
               unit(Bedroom, gatewayPort, QStringLiteral("02")),
               unit(Unplugged, closedPort(), QStringLiteral("01"))});
    }

    tools::gateway::SimulatedGateway &gateway() { return gateway_; }
    // Maps a name to a simulated unit by station. The bedroom is 02 and every other name is 01,
    // including the offline unit, whose closed gateway port is never reached.
    static UnitAddress address(const QString &name) {
        return *UnitAddress::fromText(EUI, name == Bedroom ? QStringLiteral("02")
                                                           : QStringLiteral("01"));
    }
    // Dereferences the gateway's answer without a check, so the address must be one added in the
    // constructor.
    UnitRegisters registers(const QString &name = LivingRoom) const {
        return *gateway_.registers(address(name));
    }
    void setRegisters(const UnitRegisters &registers) {
        QVERIFY(gateway_.setRegisters(address(LivingRoom), registers));
    }

    // The stored list lives in defaults.json inside the temporary folder, the same file the
    // program finds through --config-dir.
    QString filePath() const { return config_.filePath(QStringLiteral("defaults.json")); }
    QString historyPath() const { return config_.filePath(history::HistoryStore::FileName); }
    QString folder() const { return config_.path(); }
    // Returns the raw bytes of the list file, or an empty array if it cannot be opened. Tests
    // compare these bytes before and after a run to show that nothing was written.
    QByteArray fileBytes() const {
        QFile file(filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Reads the list from disk on every call, so it reflects whatever the program last saved.
    registry::DeviceList stored() const {
        platform::UserDefaults defaults(filePath());
        return registry::DeviceListStorage(defaults).load().devices;
    }
    std::shared_ptr<registry::Device> storedUnit(const QString &name) const {
        for (const auto &device : stored()) {
            if (device->deviceName() == name)
                return device;
        }
        return nullptr;
    }
    QStringList storedNames() const {
        QStringList names;
        for (const auto &device : stored())
            names << device->deviceName();
        return names;
    }
    void store(const registry::DeviceList &devices) const {
        platform::UserDefaults defaults(filePath());
        // save returns a null value on success.
        QVERIFY(registry::DeviceListStorage(defaults).save(devices).isNull());
    }

    // The program's arguments with this rig's list and service.
    QStringList arguments(const QStringList &arguments, const QString &service = QString()) const {
        // The rig's folder and service URL are appended after the test's own arguments. An empty
        // service means this rig's own service; a given one replaces it.
        return arguments + QStringList{QStringLiteral("--config-dir"), config_.path(),
                                       QStringLiteral("--checksum-service"),
                                       service.isEmpty() ? serviceUrl_ : service};
    }
    void start(QProcess &program, const QStringList &arguments,
               const QString &service = QString()) const {
        // SPLITAC_CTL names the program under test.
        program.start(QStringLiteral(SPLITAC_CTL), this->arguments(arguments, service));
    }
    // Waits up to 60 seconds; on a timeout the Run keeps status -1 and empty output. A crash also
    // yields -1 instead of an exit code, so VERIFY_RUN against any real status then fails.
    static Run finish(QProcess &program) {
        Run run;
        if (!program.waitForFinished(60000))
            return run;
        run.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
        run.out = QString::fromUtf8(program.readAllStandardOutput());
        run.err = QString::fromUtf8(program.readAllStandardError());
        return run;
    }
    Run run(const QStringList &arguments, const QString &service = QString()) const {
        QProcess program;
        start(program, arguments, service);
        return finish(program);
    }

private:
    // Members are destroyed in reverse order: the temporary folder first, then the service, then
    // the gateway.
    tools::gateway::SimulatedGateway gateway_;
    tools::checksum::ChecksumService service_;
    QString serviceUrl_;
    QTemporaryDir config_;
};

// On failure it prints the status and both streams, the only view of what the child program said.
#define VERIFY_RUN(run, expectedStatus)                                                            \
    QVERIFY2((run).status == (expectedStatus),                                                     \
             qPrintable(QStringLiteral("status %1, stdout: %2, stderr: %3")                        \
                            .arg((run).status)                                                     \
                            .arg((run).out, (run).err)))

// A unit that is on, heating, at high fan speed and set to 23 °C. Air temperatures are in tenths
// of a degree, so 215 prints as 21.5 °C and 198 as 19.8 °C.
UnitRegisters heatingUnit() {
    UnitRegisters registers;
    registers.power = 1;
    registers.mode = 1;
    registers.fanSpeed = 3;
    registers.setTemperature = 23;
    registers.outletAirTemperature = 215;
    registers.returnAirTemperature = 198;
    registers.current = 1234;
    return registers;
}

} // namespace

// Each test builds its own Rig, so units, files and gateway state start fresh every time.
class TestSplitacCtl : public QObject {
    Q_OBJECT
private slots:
    // A controller for scripts and servers loads no screen libraries: no display, no GUI stack.
    void loadsNoScreenLibraries() {
        // Runs ldd on the program file rather than running the program, so this check expects ldd
        // to be available on the system.
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), {QStringLiteral(SPLITAC_CTL)});
        QVERIFY(ldd.waitForFinished(30000));
        QCOMPARE(ldd.exitCode(), 0);
        const QString libraries = QString::fromLocal8Bit(ldd.readAllStandardOutput());
        // Core must be listed, which shows the output was read at all; the Gui and Widgets
        // libraries must not appear.
        QVERIFY2(libraries.contains(QLatin1String("libQt6Core.so")), qPrintable(libraries));
        QVERIFY2(!libraries.contains(QLatin1String("libQt6Gui")), qPrintable(libraries));
        QVERIFY2(!libraries.contains(QLatin1String("libQt6Widgets")), qPrintable(libraries));
    }

    void listShowsEveryStoredUnit() {
        Rig rig;
        const quint16 port = rig.gateway().port();
        // Text output is one tab-separated line per unit (name, address:port, station, EUI) in
        // stored order.
        const Run text = rig.run({"list"});
        VERIFY_RUN(text, 0);
        const QStringList lines = text.out.split(u'\n', Qt::SkipEmptyParts);
        // Only the first two lines are compared, because the offline unit's port is random.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0), QStringLiteral("客厅\t127.0.0.1:%1\t01\t%2").arg(port).arg(EUI));
        QCOMPARE(lines.at(1), QStringLiteral("卧室\t127.0.0.1:%1\t02\t%2").arg(port).arg(EUI));

        // The JSON form is an array in the same order, so index 1 is the bedroom.
        const Run json = rig.run({"list", "--json"});
        VERIFY_RUN(json, 0);
        const QJsonArray units = QJsonDocument::fromJson(json.out.toUtf8()).array();
        QCOMPARE(units.size(), 3);
        const QJsonObject bedroom = units.at(1).toObject();
        QCOMPARE(bedroom.value("name").toString(), Bedroom);
        QCOMPARE(bedroom.value("ip").toString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(bedroom.value("port").toInt(), int(port));
        QCOMPARE(bedroom.value("station").toString(), QStringLiteral("02"));
        QCOMPARE(bedroom.value("eui").toString(), EUI);
    }

    void statusPrintsTheUnitsRegistersAndStoresThem() {
        Rig rig;
        rig.setRegisters(heatingUnit());
        const Run text = rig.run({"status", LivingRoom});
        VERIFY_RUN(text, 0);
        for (const QString &line :
             {QStringLiteral("power: on\n"), QStringLiteral("mode: heat\n"),
              QStringLiteral("set temperature: 23 °C\n"), QStringLiteral("fan speed: high\n"),
              QStringLiteral("outlet air: 21.5 °C\n"), QStringLiteral("return air: 19.8 °C\n"),
              QStringLiteral("current: 1234 mA\n")})
            QVERIFY2(text.out.contains(line), qPrintable(line + text.out));
        QVERIFY(text.err.isEmpty()); // the session's log stays out of the way

        const Run json = rig.run({"status", LivingRoom, "--json"});
        VERIFY_RUN(json, 0);
        const QJsonObject status = QJsonDocument::fromJson(json.out.toUtf8()).object();
        QCOMPARE(status.value("name").toString(), LivingRoom);
        QCOMPARE(status.value("power").toString(), QStringLiteral("on"));
        QCOMPARE(status.value("mode").toString(), QStringLiteral("heat"));
        QCOMPARE(status.value("setTemperature").toInt(), 23);
        QCOMPARE(status.value("fanSpeed").toString(), QStringLiteral("high"));
        // true while the unit is on and reports its own settings.
        QCOMPARE(status.value("settingsFromUnit").toBool(), true);
        // In JSON the temperatures are in degrees, already divided by ten.
        QCOMPARE(status.value("outletAirTemperature").toDouble(), 21.5);
        QCOMPARE(status.value("returnAirTemperature").toDouble(), 19.8);
        QCOMPARE(status.value("current").toInt(), 1234);

        // Stored as the panel stores it, and the other units untouched.
        const auto stored = rig.storedUnit(LivingRoom);
        QVERIFY(stored);
        // The stored fields keep the raw register numbers: mode 1, speed 3, and tenths of a degree
        // for the air temperatures.
        QCOMPARE(stored->state(), 1);
        QCOMPARE(stored->modelIndex(), 1u);
        QCOMPARE(stored->speed(), 3);
        QCOMPARE(stored->temp(), 23);
        QCOMPARE(stored->outTemp(), 215);
        QCOMPARE(stored->inTemp(), 198);
        QCOMPARE(stored->current(), 1234);
        QCOMPARE(rig.storedNames(), (QStringList{LivingRoom, Bedroom, Unplugged}));
        // The bedroom was not read, so its stored temperature stays at the default 0.
        QCOMPARE(rig.storedUnit(Bedroom)->temp(), 0);
    }

    // With power 0 the registers still say heat, yet the expected line is auto marked as last
    // known, not the register's heat.
    void statusOfAUnitThatIsOffKeepsTheLastKnownSettings() {
        Rig rig;
        UnitRegisters off = heatingUnit();
        off.power = 0;
        rig.setRegisters(off);
        const Run text = rig.run({"status", LivingRoom});
        VERIFY_RUN(text, 0);
        QVERIFY2(text.out.contains(QStringLiteral("power: off\n")), qPrintable(text.out));
        QVERIFY2(text.out.contains(QStringLiteral("mode: auto (last known)\n")),
                 qPrintable(text.out));
        // Measurements are still shown while the unit is off.
        QVERIFY(text.out.contains(QStringLiteral("outlet air: 21.5 °C\n")));
        QCOMPARE(rig.storedUnit(LivingRoom)->state(), 0);
    }

    void setChangesTheUnitAndStoresItsState_data() {
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<UnitRegisters>("before");
        QTest::addColumn<UnitRegisters>("after"); // the unit's registers when it is done
        UnitRegisters on;                         // on, cooling, low, 26
        UnitRegisters off = on;
        off.power = 0;
        // Returns a copy with one register changed by its Modbus address, leaving the row's base
        // value untouched.
        const auto with = [](UnitRegisters registers, quint16 address, quint16 value) {
            registers.setValue(address, value);
            return registers;
        };
        QTest::newRow("power off") << QStringList{"--power", "off"} << on << off;
        QTest::newRow("power on") << QStringList{"--power", "on"} << off << on;
        const QList<QPair<const char *, quint16>> modes = {
            {"auto", 0}, {"heat", 1}, {"dry", 2}, {"cool", 4}, {"fan", 6}};
        for (const auto &[name, code] : modes) {
            // Each mode row starts from another mode (4, or 0 when the target is 4) so the write
            // is a real change. It must end with only the mode register differing from on.
            QTest::addRow("mode %s", name)
                << QStringList{"--mode", name} << with(on, modbus::reg::Mode, code == 4 ? 0 : 4)
                << with(on, modbus::reg::Mode, code);
        }
        const QList<QPair<const char *, quint16>> speeds = {
            {"auto", 0}, {"medium", 1}, {"low", 2}, {"high", 3}};
        for (const auto &[name, code] : speeds) {
            // Likewise for speed: rows start at low (2), or at auto (0) when the target is low.
            QTest::addRow("speed %s", name) << QStringList{"--speed", name}
                                            << with(on, modbus::reg::FanSpeed, code == 2 ? 0 : 2)
                                            << with(on, modbus::reg::FanSpeed, code);
        }
        // The two bounds, each starting from the default 26 of the on registers.
        QTest::newRow("temperature 16")
            << QStringList{"--temp", "16"} << on << with(on, modbus::reg::SetTemperature, 16);
        QTest::newRow("temperature 30")
            << QStringList{"--temp", "30"} << on << with(on, modbus::reg::SetTemperature, 30);
        UnitRegisters everything = with(on, modbus::reg::Mode, 2);
        everything.fanSpeed = 3;
        everything.setTemperature = 18;
        // From off, four orders in one run: power on, dry, 18 °C and high speed.
        QTest::newRow("all four from off")
            << QStringList{"--power", "on", "--mode", "dry", "--temp", "18", "--speed", "high"}
            << off << everything;
    }
    void setChangesTheUnitAndStoresItsState() {
        QFETCH(QStringList, settings);
        QFETCH(UnitRegisters, before);
        QFETCH(UnitRegisters, after);
        Rig rig;
        rig.setRegisters(before);
        const Run run = rig.run(QStringList{"set", LivingRoom} + settings);
        VERIFY_RUN(run, 0);
        // The whole register set must match, so no register beyond the requested ones may change.
        QCOMPARE(rig.registers(), after);
        // The bedroom, on the same gateway, must be left at its defaults.
        QCOMPARE(rig.registers(Bedroom), UnitRegisters{});
        // One confirmation per change.
        QCOMPARE(run.out.count(QStringLiteral(": confirmed\n")), settings.size() / 2);

        const auto stored = rig.storedUnit(LivingRoom);
        QVERIFY(stored);
        // Only what the echoes said: an echo of a mode, say, tells nothing about the power.
        if (settings.contains(QStringLiteral("--power")))
            QCOMPARE(stored->state(), qint64(after.power));
        if (settings.contains(QStringLiteral("--mode")))
            QCOMPARE(stored->modelIndex(), quint64(after.mode));
        if (settings.contains(QStringLiteral("--speed")))
            QCOMPARE(stored->speed(), qint32(after.fanSpeed));
        if (settings.contains(QStringLiteral("--temp")))
            QCOMPARE(stored->temp(), qint32(after.setTemperature));
        // After the program saves, the list still holds all three units in their order.
        QCOMPARE(rig.storedNames(), (QStringList{LivingRoom, Bedroom, Unplugged}));
    }

    void failuresSayWhatWentWrong_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("fault"); // 0 none, 1 exception, 2 silent
        QTest::addColumn<bool>("serviceClosed");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // Expected exit statuses: 3 unknown unit, 5 no connection, 6 checksum service failure, 8
        // Modbus exception, 9 no answer in time, 2 bad arguments.
        QTest::newRow("unknown unit") << QStringList{"status", "书房"} << 0 << false << 3
                                      << QStringLiteral("no unit named '书房'");
        QTest::newRow("gateway port closed")
            << QStringList{"status", Unplugged} << 0 << false << 5
            << QStringLiteral("cannot connect to the gateway of 'offline unit' at 127.0.0.1:");
        // The service URL points at a closed port. The register check below shows the set fails
        // before any order reaches the unit.
        QTest::newRow("service port closed")
            << QStringList{"set", LivingRoom, "--power", "off"} << 0 << true << 6
            << QStringLiteral("failed: Could not connect to the server.");
        // exceptionCode 3 makes the gateway answer with exception 03, and the message names it
        // with its meaning.
        QTest::newRow("exception reply")
            << QStringList{"set", LivingRoom, "--temp", "20"} << 1 << false << 8
            << QStringLiteral("answered set temperature 20 with Modbus exception 03 (illegal "
                              "data value)");
        // A silent gateway never answers; the 0.5 second time-out keeps the run short.
        QTest::newRow("silent gateway")
            << QStringList{"status", LivingRoom, "--timeout", "0.5"} << 2 << false << 9
            << QStringLiteral("no answer from unit '客厅' at 127.0.0.1:");
        // 40 is out of range, so the argument check refuses it before anything runs.
        QTest::newRow("bad arguments") << QStringList{"set", LivingRoom, "--temp", "40"} << 0
                                       << false << 2 << QStringLiteral("from 16 to 30");
    }
    void failuresSayWhatWentWrong() {
        QFETCH(QStringList, arguments);
        QFETCH(int, fault);
        QFETCH(bool, serviceClosed);
        QFETCH(int, status);
        QFETCH(QString, message);
        Rig rig;
        GatewayFaults faults;
        // fault 1 sets exception 03, fault 2 silences the gateway, and 0 leaves it answering
        // normally.
        faults.exceptionCode = fault == 1 ? 3 : 0;
        faults.silent = fault == 2;
        rig.gateway().setFaults(faults);
        // A snapshot of the list file, compared after the run.
        const QByteArray storedBefore = rig.fileBytes();
        const Run run = rig.run(
            arguments,
            serviceClosed ? QStringLiteral("http://127.0.0.1:%1").arg(closedPort()) : QString());
        VERIFY_RUN(run, status);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // Failures write only to stderr.
        QVERIFY(run.out.isEmpty());
        // Nothing was decoded, so nothing was stored; the unit did not act.
        QCOMPARE(rig.fileBytes(), storedBefore);
        QCOMPARE(rig.registers(), UnitRegisters{});
    }

    void aStoredPortBeyondSixteenBitsIsRefused() {
        Rig rig;
        // Cut to 16 bits, this port would be the gateway's.
        registry::DeviceList devices = rig.stored();
        auto study = unit(QStringLiteral("书房"), 1, QStringLiteral("01"));
        // The gateway's port plus 65536 equals it modulo 2^16, so a read that truncated the stored
        // port would reach the live gateway. For example, gateway port 40000 is stored as 105536.
        study->setPort(devices.first()->port() + 65536);
        devices.append(study);
        rig.store(devices);
        const Run run = rig.run({"status", QStringLiteral("书房")});
        // The port is refused with the unknown-unit status 3, and the gateway must not have
        // accepted a single connection.
        VERIFY_RUN(run, 3);
        QVERIFY2(run.err.contains(QStringLiteral("is not a TCP port (1 to 65535)")),
                 qPrintable(run.err));
        QCOMPARE(rig.gateway().statistics().connectionsAccepted, 0);
    }

    void historyPrintsWhatStatusAndSetRead_data() {
        QTest::addColumn<bool>("json");
        QTest::newRow("csv") << false;
        QTest::newRow("json") << true;
    }
    void historyPrintsWhatStatusAndSetRead() {
        QFETCH(bool, json);
        Rig rig;
        // Three readings with drifting values, a switch-off in between, and a last reading.
        UnitRegisters registers = heatingUnit();
        const QList<qint32> outlets{215, 212, 209, 207};
        // Each status run reads the unit with a new outlet temperature and current, adding one
        // measurement per run.
        for (int i = 0; i < 3; ++i) {
            registers.outletAirTemperature = quint16(outlets.at(i));
            registers.current = quint16(1234 + i);
            rig.setRegisters(registers);
            const Run status = rig.run({"status", LivingRoom});
            VERIFY_RUN(status, 0);
        }
        // Switching off through set records a state change.
        const Run off = rig.run({"set", LivingRoom, "--power", "off"});
        VERIFY_RUN(off, 0);
        // Reads back the gateway's registers so the next status sees power off as the set left it,
        // with only the outlet changed to 20.7.
        registers = *rig.gateway().registers(Rig::address(LivingRoom));
        registers.outletAirTemperature = quint16(outlets.at(3));
        rig.setRegisters(registers);
        const Run last = rig.run({"status", LivingRoom});
        VERIFY_RUN(last, 0);
        // A clean run writes nothing to stderr.
        QVERIFY2(last.err.isEmpty(), qPrintable(last.err));

        // Both formats are turned into the same (kind, value) pairs and times, so one expected
        // list checks either.
        const Run history = rig.run(json ? QStringList{"history", LivingRoom, "--json"}
                                         : QStringList{"history", LivingRoom, "--csv"});
        VERIFY_RUN(history, 0);
        // kind, outlet (measurements) or power (states), in time order.
        QList<std::pair<QString, QString>> records;
        QList<QDateTime> times;
        if (json) {
            const QJsonObject object = QJsonDocument::fromJson(history.out.toUtf8()).object();
            QCOMPARE(object.value("unit").toObject().value("name").toString(), LivingRoom);
            // With no --hours, the JSON header reports the default 24.
            QCOMPARE(object.value("hours").toInt(), 24);
            for (const QJsonValue &value : object.value("records").toArray()) {
                const QJsonObject record = value.toObject();
                const QString kind = record.value("kind").toString();
                // A state record contributes its power, and a measurement its outlet in degrees
                // with one decimal, matching the CSV text.
                records << std::pair{
                    kind,
                    kind == QStringLiteral("state")
                        ? record.value("power").toString()
                        : QString::number(record.value("outletAirTemperature").toDouble(), 'f', 1)};
                times << QDateTime::fromString(record.value("time").toString(), Qt::ISODate);
                // State records with power on also carry the unit's settings.
                if (kind == QStringLiteral("state") && record.value("power") == "on") {
                    QCOMPARE(record.value("mode").toString(), QStringLiteral("heat"));
                    QCOMPARE(record.value("fanSpeed").toString(), QStringLiteral("high"));
                    QCOMPARE(record.value("setTemperature").toInt(), 23);
                }
            }
        } else {
            const QStringList lines = history.out.split(u'\n', Qt::SkipEmptyParts);
            QCOMPARE(lines.value(0), QStringLiteral("time,kind,outlet_air_c,return_air_c,"
                                                    "current_ma,power,mode,fan_speed,"
                                                    "set_temperature_c"));
            for (const QString &line : lines.mid(1)) {
                const QStringList fields = line.split(u',');
                QCOMPARE(fields.size(), 9);
                // Field 1 is the kind; states take their power from field 5, measurements their
                // outlet from field 2.
                records << std::pair{fields.at(1), fields.at(1) == QStringLiteral("state")
                                                       ? fields.at(5)
                                                       : fields.at(2)};
                times << QDateTime::fromString(fields.at(0), Qt::ISODate);
                // Every measurement's return air is 19.8, since heatingUnit's value is never
                // changed.
                if (fields.at(1) == QStringLiteral("measurement"))
                    QCOMPARE(fields.at(3), QStringLiteral("19.8"));
                if (fields.at(5) == QStringLiteral("on"))
                    QCOMPARE(fields.mid(6), (QStringList{"heat", "high", "23"}));
            }
        }
        // The list has a single on state ahead of three measurements, so the repeated status runs
        // with unchanged settings add no further state records. set adds the off state without a
        // measurement, and the last status adds one more measurement.
        const QList<std::pair<QString, QString>> expected{
            {"state", "on"},         {"measurement", "21.5"}, {"measurement", "21.2"},
            {"measurement", "20.9"}, {"state", "off"},        {"measurement", "20.7"}};
        QCOMPARE(records, expected);
        // Local times with their offset, in order, all within the last minutes.
        for (qsizetype i = 0; i < times.size(); ++i) {
            // Each time must parse as ISO, lie within ten minutes of now, and not go backwards.
            QVERIFY(times.at(i).isValid());
            QVERIFY(times.at(i).secsTo(QDateTime::currentDateTimeUtc()) < 600);
            if (i > 0)
                QVERIFY(times.at(i - 1) <= times.at(i));
        }

        // Another unit has no history of its own yet; an unknown one is refused as elsewhere.
        const Run empty = rig.run({"history", Bedroom});
        VERIFY_RUN(empty, 0);
        // With no format flag the output is CSV; the bedroom has no records, so the output is the
        // header alone, one newline.
        QCOMPARE(empty.out.count(u'\n'), 1);
        const Run unknown = rig.run({"history", QStringLiteral("nobody")});
        // An unknown unit gets the same status 3 here as with status.
        VERIFY_RUN(unknown, 3);
    }

    // The window of `history` is counted in hours: a reading two hours old is outside the last
    // hour and inside the last three. Reading removes nothing, however old.
    void historyWindowIsCountedInHours_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("outlets"); // of the readings listed, oldest first
        // The 10-minute reading is inside 1 hour. The 2-hour one joins at 3 hours and stays
        // through 24, the 30-hour one joins at 48, and the 40-day one is never listed.
        QTest::newRow("--hours 1") << QStringList{"--hours", "1"} << QStringList{"20.5"};
        QTest::newRow("--hours 3") << QStringList{"--hours", "3"} << QStringList{"21.0", "20.5"};
        QTest::newRow("the default 24 hours") << QStringList() << QStringList{"21.0", "20.5"};
        QTest::newRow("--hours 48")
            << QStringList{"--hours", "48"} << QStringList{"21.5", "21.0", "20.5"};
    }
    void historyWindowIsCountedInHours() {
        QFETCH(QStringList, options);
        QFETCH(QStringList, outlets);
        Rig rig;
        // Readings are keyed by EUI and station, so these belong to the living room.
        const history::UnitKey livingRoom = history::UnitKey::of(EUI, QStringLiteral("01"));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        {
            // open and addMeasurement give a false value on success. The block closes the store
            // before the program opens the same file.
            history::HistoryStore store(rig.historyPath());
            QVERIFY(!store.open());
            // Readings 40 days, 30 hours, 2 hours and 10 minutes old.
            for (const auto &[minutes, outlet] : QList<std::pair<qint64, qint32>>{
                     {40 * 24 * 60, 220}, {30 * 60, 215}, {2 * 60, 210}, {10, 205}})
                QVERIFY(!store.addMeasurement(livingRoom,
                                              {now.addSecs(-minutes * 60), outlet, 260, 1000}));
        }

        // The third CSV field is the outlet air in degrees: the stored 205 tenths appears as 20.5.
        const Run history = rig.run(QStringList{"history", LivingRoom, "--csv"} + options);
        VERIFY_RUN(history, 0);
        QStringList listed;
        for (const QString &line : history.out.split(u'\n', Qt::SkipEmptyParts).mid(1))
            listed << line.section(u',', 2, 2);
        QCOMPARE(listed, outlets);

        history::HistoryStore reader(rig.historyPath());
        QVERIFY(!reader.openForReading());
        // All four readings remain, the 40-day one included, because listing deletes nothing.
        QCOMPARE(reader.measurements(livingRoom, now.addDays(-100)).size(), 4);
    }

    void aHistoryThatCannotBeKeptIsOneWarning() {
        Rig rig;
        {
            // Overwrites the history file with text that is not a database.
            QFile damaged(rig.historyPath());
            QVERIFY(damaged.open(QIODevice::WriteOnly));
            damaged.write("not a database at all");
        }
        // Control goes on; one line says the damaged file was moved aside.
        const Run status = rig.run({"status", LivingRoom});
        // status still succeeds, and stderr carries exactly one line.
        VERIFY_RUN(status, 0);
        QCOMPARE(status.err.count(u'\n'), 1);
        QVERIFY2(status.err.startsWith(QStringLiteral("splitac-ctl: warning: ")) &&
                     status.err.contains(rig.historyPath() + QStringLiteral(".corrupt-")),
                 qPrintable(status.err));
        // The fresh history holds this reading.
        const Run history = rig.run({"history", LivingRoom});
        // The program started a fresh history holding the reading this status took, so exactly one
        // measurement row is listed.
        VERIFY_RUN(history, 0);
        QVERIFY(history.err.isEmpty());
        QCOMPARE(history.out.count(QStringLiteral(",measurement,")), 1);

        // A history that is a folder cannot be opened at all: status still works, history says
        // why with its own exit status.
        QVERIFY(QFile::remove(rig.historyPath()));
        // The -wal and -shm files SQLite may keep beside the database are removed too; these
        // removals are not checked because the files may not exist.
        QFile::remove(rig.historyPath() + QStringLiteral("-wal"));
        QFile::remove(rig.historyPath() + QStringLiteral("-shm"));
        // A folder under the history file's name cannot be opened as a database.
        QVERIFY(QDir(rig.folder()).mkdir(history::HistoryStore::FileName));
        const Run without = rig.run({"status", LivingRoom});
        VERIFY_RUN(without, 0);
        // Still a single warning line, this time saying that no history is kept.
        QCOMPARE(without.err.count(u'\n'), 1);
        QVERIFY2(without.err.contains(QStringLiteral("(no history kept)")),
                 qPrintable(without.err));
        const Run unreadable = rig.run({"history", LivingRoom});
        // history cannot work without its file, so it exits with status 10 and a message carrying
        // the program-name prefix.
        VERIFY_RUN(unreadable, 10);
        QVERIFY(unreadable.err.startsWith(QStringLiteral("splitac-ctl: ")));
    }

    void aUnitAddedWhileTheCommandRunsIsKept() {
        Rig rig;
        rig.setRegisters(heatingUnit());
        GatewayFaults slow;
        // Each gateway reply waits 2 seconds and the program is given 20, which leaves time to
        // change the list in the middle of the command.
        slow.replyDelayMs = 2000;
        rig.gateway().setFaults(slow);
        QProcess program;
        rig.start(program, {"set", LivingRoom, "--temp", "21", "--timeout", "20"});
        // While the unit takes its time over the order, the app adds a unit.
        QTRY_VERIFY_WITH_TIMEOUT(
            rig.gateway().receivedRequests().contains(QStringLiteral("010600030015")), 20000);
        // Once the gateway has received the temperature order, the program is waiting on the
        // reply; the list on disk is then rewritten with a fourth unit.
        registry::DeviceList devices = rig.stored();
        devices.append(unit(QStringLiteral("书房"), 1, QStringLiteral("03")));
        rig.store(devices);
        // Checked after the write: if the program is still running, its own save comes later and
        // must keep the new unit rather than overwrite it.
        QCOMPARE(program.state(), QProcess::Running); // the command has not stored yet
        const Run run = Rig::finish(program);
        VERIFY_RUN(run, 0);
        QCOMPARE(rig.registers().setTemperature, quint16(21));
        // Both the added unit and the living room's new temperature must be in the saved list.
        QCOMPARE(rig.storedNames(),
                 (QStringList{LivingRoom, Bedroom, Unplugged, QStringLiteral("书房")}));
        QCOMPARE(rig.storedUnit(LivingRoom)->temp(), 21);
    }
};

// The GUI-less main creates a core application without any GUI libraries.
QTEST_GUILESS_MAIN(TestSplitacCtl)
#include "tst_SplitacCtl.moc"
