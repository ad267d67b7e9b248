#include "agent/ScheduleRunner.h"
#include "agent/UnitWatcher.h"
#include "control/OrderCatalogue.h"
#include "modbus/Registers.h"
#include "platform/UserDefaults.h"
#include "registry/Device.h"
#include "registry/DeviceListStorage.h"
#include "schedule/RunLog.h"
#include "support/UnitRig.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace splitac;
using namespace std::chrono_literals;
using tools::gateway::UnitRegisters;

Q_DECLARE_METATYPE(splitac::tools::gateway::GatewayFaults)

namespace {

// 07:30 every day in UTC; the runs below look at 07:31 of this Monday.
const QDateTime Now(QDate(2026, 3, 2), QTime(7, 31), QTimeZone::utc());
const QDateTime Due(QDate(2026, 3, 2), QTime(7, 30), QTimeZone::utc());

schedule::ScheduleEntry heatAt0730() {
    schedule::ScheduleEntry entry;
    entry.id = QStringLiteral("e1");
    entry.unit = {testing::UnitRig::EUI, testing::UnitRig::Station};
    entry.days = *schedule::ScheduleEntry::parseDays(QStringLiteral("daily"), nullptr);
    entry.at = QTime(7, 30);
    entry.settings.power = true;
    entry.settings.mode = modbus::mode::Heating;
    entry.settings.temperature = 21;
    entry.settings.speed = modbus::fan::High;
    return entry;
}

// A unit that is off, cooling at 26 degrees, low fan.
UnitRegisters offUnit() {
    UnitRegisters registers;
    registers.power = modbus::power::Off;
    return registers;
}

// The config folder of one agent: the device list with the rig's unit, its schedules with one
// entry (heatAt0730), the run log, and the unit's watcher.
class Fixture {
public:
    explicit Fixture(testing::UnitRig &rig)
        : rig_(rig) {
        QVERIFY(dir_.isValid());
        platform::UserDefaults defaults(listPath());
        QVERIFY(registry::DeviceListStorage(defaults).save({rig.unitRecord()}).isNull());
        const schedule::ScheduleStore store(schedule::ScheduleStore::filePathBeside(listPath()));
        QVERIFY(store
                    .modify([](schedule::ScheduleStore::LoadResult &)
                                -> std::optional<QList<schedule::ScheduleEntry>> {
                        return QList<schedule::ScheduleEntry>{heatAt0730()};
                    })
                    .isNull());
        log_ = std::make_unique<schedule::RunLog>(schedule::RunLog::filePathBeside(listPath()));
        QVERIFY(log_->open().isNull());
        watcher_ = std::make_unique<agent::UnitWatcher>(rig.unitRecord(), rig.endpoint(),
                                                        listPath(), nullptr);
        watcher_->setPollInterval(100ms);
        watcher_->setSlowPollInterval(300ms);
        watcher_->start();
    }

    QString listPath() const { return dir_.filePath(QStringLiteral("defaults.json")); }
    schedule::RunLog &log() { return *log_; }
    void setStoredUnits(const QList<schedule::UnitKey> &units) { storedUnits_ = units; }
    QList<schedule::ScheduleEntry> storedEntries() const {
        return schedule::ScheduleStore(schedule::ScheduleStore::filePathBeside(listPath()))
            .load()
            .entries;
    }
    agent::UnitWatcher &watcher() { return *watcher_; }

    // A runner as the agent makes one (a restart makes a new one on the same files).
    std::unique_ptr<agent::ScheduleRunner> makeRunner(std::chrono::milliseconds lifetime) {
        auto runner = std::make_unique<agent::ScheduleRunner>(
            schedule::ScheduleStore::filePathBeside(listPath()), *log_,
            schedule::ScheduleClock(QTimeZone::utc()), [] { return Now; },
            [this] { return QList<agent::UnitWatcher *>{watcher_.get()}; },
            [this]() -> std::optional<QList<schedule::UnitKey>> { return storedUnits_; });
        runner->setLifetime(lifetime);
        runner->setTickInterval(50ms);
        return runner;
    }

    // Each of the entry's settings reached the unit exactly once.
    void verifyDeliveredOnce() const {
        for (const QString &order : agent::ScheduledDelivery::ordersFor(heatAt0730().settings))
            QCOMPARE(rig_.requestsFor(order), 1);
        const UnitRegisters held = rig_.registers();
        QCOMPARE(held.power, modbus::power::On);
        QCOMPARE(held.mode, modbus::mode::Heating);
        QCOMPARE(held.setTemperature, 21);
        QCOMPARE(held.fanSpeed, modbus::fan::High);
    }

private:
    testing::UnitRig &rig_;
    QTemporaryDir dir_;
    std::unique_ptr<schedule::RunLog> log_;
    std::unique_ptr<agent::UnitWatcher> watcher_;
    QList<schedule::UnitKey> storedUnits_{heatAt0730().unit};
};

} // namespace

class TestScheduleRunner : public QObject {
    Q_OBJECT

private slots:
    // An entry due now is delivered once and recorded with its outcome; with the gateway down,
    // it is delivered when the gateway comes back within the lifetime, or recorded unreachable.
    void deliversTheDueEntry_data() {
        QTest::addColumn<bool>("gatewayUpAtStart");
        QTest::addColumn<bool>("gatewayComesBack");
        QTest::addColumn<tools::gateway::GatewayFaults>("faults");
        QTest::addColumn<int>("lifetimeMs");
        QTest::addColumn<QString>("outcome");
        const tools::gateway::GatewayFaults none;
        tools::gateway::GatewayFaults clamps;
        clamps.setTemperatureCeiling = 20;
        tools::gateway::GatewayFaults refuses;
        refuses.exceptionCode = 0x03;
        QTest::newRow("gateway up") << true << true << none << 20000 << schedule::RunLog::Done;
        QTest::newRow("gateway back within the lifetime")
            << false << true << none << 20000 << schedule::RunLog::Done;
        QTest::newRow("gateway down for the whole lifetime")
            << false << false << none << 1500 << schedule::RunLog::Unreachable;
        QTest::newRow("unit clamps the set temperature at 20")
            << true << true << clamps << 20000 << schedule::RunLog::KeptOther;
        QTest::newRow("unit answers with an exception")
            << true << true << refuses << 3000 << schedule::RunLog::Refused;
    }
    void deliversTheDueEntry() {
        QFETCH(bool, gatewayUpAtStart);
        QFETCH(bool, gatewayComesBack);
        QFETCH(tools::gateway::GatewayFaults, faults);
        QFETCH(int, lifetimeMs);
        QFETCH(QString, outcome);
        testing::UnitRig rig;
        rig.startUnit(offUnit(), gatewayUpAtStart);
        rig.gateway().setFaults(faults);
        Fixture fixture(rig);
        QSignalSpy failedConnects(&fixture.watcher().session(),
                                  &control::ControlSession::connectFailed);

        const auto runner = fixture.makeRunner(std::chrono::milliseconds(lifetimeMs));
        QSignalSpy finished(runner.get(), &agent::ScheduleRunner::runFinished);
        runner->start();
        // Recorded as started before anything went out.
        QCOMPARE(fixture.log().runs().size(), 1);
        if (!gatewayUpAtStart) {
            QTRY_VERIFY_WITH_TIMEOUT(failedConnects.count() >= 2, 10000);
            if (gatewayComesBack)
                QVERIFY(rig.startGateway());
        }
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
        QCOMPARE(finished.at(0).at(0).toString(), QStringLiteral("e1"));
        QCOMPARE(finished.at(0).at(1).toString(), outcome);

        const QList<schedule::RunLog::Run> runs = fixture.log().runs();
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs.at(0).entryId, QStringLiteral("e1"));
        QCOMPARE(runs.at(0).due, Due);
        QCOMPARE(runs.at(0).done, Now);
        QCOMPARE(runs.at(0).outcome, outcome);
        if (outcome == schedule::RunLog::Done) {
            fixture.verifyDeliveredOnce();
        } else if (outcome == schedule::RunLog::KeptOther) {
            QCOMPARE(rig.registers().setTemperature, 20);
        } else {
            QCOMPARE(rig.registers(), offUnit());
        }
        if (outcome == schedule::RunLog::Unreachable)
            QVERIFY(rig.commandsReceived().isEmpty());

        // Later ticks of the same minute start nothing again.
        runner->tick();
        QCOMPARE(runner->deliveriesUnderWay(), 0);
        QCOMPARE(fixture.log().runs().size(), 1);
    }

    // An agent stopped between "started" and the outcome: the next start resumes the run once,
    // and a start after that finds nothing to do.
    void resumesAnUnfinishedRunOnce() {
        testing::UnitRig rig;
        rig.startUnit(offUnit());
        Fixture fixture(rig);
        QVERIFY(fixture.log().recordStarted(QStringLiteral("e1"), Due.date(), Due, Now).isNull());

        const auto runner = fixture.makeRunner(20s);
        QSignalSpy finished(runner.get(), &agent::ScheduleRunner::runFinished);
        runner->start();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
        QCOMPARE(finished.at(0).at(1).toString(), schedule::RunLog::Done);
        fixture.verifyDeliveredOnce();

        const auto restarted = fixture.makeRunner(20s);
        restarted->start();
        QCOMPARE(restarted->deliveriesUnderWay(), 0);
        const QList<schedule::RunLog::Run> runs = fixture.log().runs();
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs.at(0).outcome, schedule::RunLog::Done);
        fixture.verifyDeliveredOnce();
    }

    // What an agent started later finds of the time no agent ran, by the last look the one
    // before recorded: the occurrences missed by more than the catch-up window are recorded as
    // skipped (a week back at most), the one due a minute ago still runs.
    void recordsWhatWasMissedWhileNoAgentRan_data() {
        QTest::addColumn<QDateTime>("lastChecked"); // invalid: no agent looked before
        QTest::addColumn<int>("skipped");
        QTest::newRow("first start") << QDateTime() << 0;
        QTest::newRow("stopped a quarter of an hour") << Now.addSecs(-15 * 60) << 0;
        QTest::newRow("stopped since yesterday morning") << Now.addDays(-1).addSecs(-3600) << 1;
        QTest::newRow("stopped for ten days: a week back") << Now.addDays(-10) << 6;
        QTest::newRow("last look after now: the clock went back") << Now.addDays(2) << 0;
    }
    void recordsWhatWasMissedWhileNoAgentRan() {
        QFETCH(QDateTime, lastChecked);
        QFETCH(int, skipped);
        testing::UnitRig rig;
        rig.startUnit(offUnit());
        Fixture fixture(rig);
        if (lastChecked.isValid())
            QVERIFY(fixture.log().recordChecked(lastChecked).isNull());

        const auto runner = fixture.makeRunner(20s);
        QSignalSpy finished(runner.get(), &agent::ScheduleRunner::runFinished);
        runner->start();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), skipped + 1, 30000);
        const QList<schedule::RunLog::Run> runs = fixture.log().runs();
        QCOMPARE(runs.size(), skipped + 1);
        for (int i = 0; i < skipped; ++i) {
            QCOMPARE(runs.at(i).localDate, Due.date().addDays(i - skipped));
            QCOMPARE(runs.at(i).outcome, schedule::RunLog::Skipped);
        }
        QCOMPARE(runs.last().due, Due);
        QCOMPARE(runs.last().outcome, schedule::RunLog::Done);
        fixture.verifyDeliveredOnce();
        // The look this start made is what the next start goes by.
        QCOMPARE(fixture.log().lastChecked(), Now);
        QCOMPARE(fixture.log().lastRuns().value(QStringLiteral("e1")).outcome,
                 schedule::RunLog::Done);
    }

    // The entry of a unit removed from the list is dropped from the schedules, and never run.
    void dropsTheEntriesOfARemovedUnit() {
        testing::UnitRig rig;
        rig.startUnit(offUnit());
        Fixture fixture(rig);
        fixture.setStoredUnits({{QStringLiteral("0006F000A9739999"), QStringLiteral("01")}});

        const auto runner = fixture.makeRunner(20s);
        runner->start();
        QVERIFY(fixture.storedEntries().isEmpty());
        QCOMPARE(runner->deliveriesUnderWay(), 0);
        QVERIFY(fixture.log().runs().isEmpty());
        // Polls went on meanwhile; no command reached the unit.
        QTRY_VERIFY(rig.requestsFor(control::OrderCatalogue::StatePoll) >= 2);
        QVERIFY(rig.commandsReceived().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestScheduleRunner)
#include "tst_ScheduleRunner.moc"
