#include "agent/UnitWatcher.h"
#include "control/OrderCatalogue.h"
#include "control/UnitHistoryWriter.h"
#include "control/UnitPollLock.h"
#include "history/HistoryStore.h"
#include "modbus/Registers.h"
#include "platform/UserDefaults.h"
#include "registry/Device.h"
#include "registry/DeviceListStorage.h"
#include "support/UnitRig.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace splitac;
using namespace std::chrono_literals;
using tools::gateway::UnitRegisters;

Q_DECLARE_METATYPE(splitac::tools::gateway::UnitRegisters)

namespace {

// A config folder holding a device list with the rig's unit (stored off, nothing known yet) and
// the history beside it.
class WatchedFolder {
public:
    explicit WatchedFolder(const testing::UnitRig &rig) {
        QVERIFY(dir_.isValid());
        platform::UserDefaults defaults(listPath());
        QVERIFY(registry::DeviceListStorage(defaults).save({rig.unitRecord()}).isNull());
        QVERIFY(history_.open().isNull());
    }
    QString listPath() const { return dir_.filePath(QStringLiteral("defaults.json")); }
    history::HistoryStore &history() { return history_; }
    std::shared_ptr<registry::Device> storedUnit() const {
        platform::UserDefaults defaults(listPath());
        const registry::DeviceList devices = registry::DeviceListStorage(defaults).load().devices;
        return devices.isEmpty() ? nullptr : devices.constFirst();
    }

private:
    QTemporaryDir dir_;
    history::HistoryStore history_{dir_.filePath(history::HistoryStore::FileName)};
};

UnitRegisters heatingUnit() {
    UnitRegisters registers;
    registers.mode = modbus::mode::Heating;
    registers.fanSpeed = modbus::fan::High;
    registers.setTemperature = 23;
    registers.outletAirTemperature = 215;
    registers.returnAirTemperature = 198;
    registers.current = 1234;
    return registers;
}

} // namespace

class TestUnitWatcher : public QObject {
    Q_OBJECT

private slots:
    // What the unit holds ends up in the stored list, as the app's list shows it, and its
    // measurements in the history.
    void storesTheUnitsStateAndHistory_data() {
        QTest::addColumn<UnitRegisters>("registers");
        QTest::newRow("cooling, the gateway's defaults") << UnitRegisters{};
        QTest::newRow("heating, high fan, 23 degrees") << heatingUnit();
    }
    void storesTheUnitsStateAndHistory() {
        QFETCH(UnitRegisters, registers);
        testing::UnitRig rig;
        rig.startUnit(registers);
        WatchedFolder folder(rig);
        const QDateTime started = QDateTime::currentDateTimeUtc().addSecs(-1);

        agent::UnitWatcher watcher(rig.unitRecord(), rig.endpoint(), folder.listPath(),
                                   &folder.history());
        watcher.setPollInterval(200ms);
        watcher.start();

        QTRY_VERIFY_WITH_TIMEOUT(folder.storedUnit()->current() == registers.current, 10000);
        const auto stored = folder.storedUnit();
        QCOMPARE(stored->deviceName(), rig.unitRecord()->deviceName());
        QCOMPARE(stored->state(), qint64(registers.power));
        QCOMPARE(stored->modelIndex(), quint64(registers.mode));
        QCOMPARE(stored->speed(), qint32(registers.fanSpeed));
        QCOMPARE(stored->temp(), qint32(registers.setTemperature));
        QCOMPARE(stored->outTemp(), qint32(registers.outletAirTemperature));
        QCOMPARE(stored->inTemp(), qint32(registers.returnAirTemperature));

        const history::UnitKey key = control::UnitHistoryWriter::keyOf(*rig.unitRecord());
        QTRY_VERIFY(!folder.history().measurements(key, started).isEmpty());
        QCOMPARE(folder.history().measurements(key, started).constLast().currentMilliamps,
                 qint32(registers.current));
        const auto state = folder.history().lastStateChange(key);
        QVERIFY(state.has_value());
        QCOMPARE(state->setTemperature, int(registers.setTemperature));

        // It keeps polling: a change made at the unit (a wall remote) reaches the list.
        registers.setTemperature = 19;
        QVERIFY(rig.gateway().setRegisters(rig.unit(), registers));
        QTRY_COMPARE_WITH_TIMEOUT(folder.storedUnit()->temp(), 19, 10000);
        watcher.stop();
    }

    // A unit that does not answer three polls in a row is polled slowly until it answers, and
    // what it then holds is stored.
    void slowsDownWhileTheUnitIsSilent() {
        testing::UnitRig rig;
        rig.startUnit(heatingUnit(), /*gatewayUp=*/false);
        WatchedFolder folder(rig);

        agent::UnitWatcher watcher(rig.unitRecord(), rig.endpoint(), folder.listPath(),
                                   &folder.history());
        watcher.setPollInterval(100ms);
        watcher.setSlowPollInterval(1500ms);
        QSignalSpy turns(&watcher, &agent::UnitWatcher::slowedChanged);
        watcher.start();

        QTRY_VERIFY_WITH_TIMEOUT(watcher.isSlowed(), 10000);
        QCOMPARE(watcher.currentPollInterval(), 1500ms);
        QCOMPARE(folder.storedUnit()->temp(), 0); // nothing learnt, nothing stored

        QVERIFY(rig.startGateway());
        QTRY_VERIFY_WITH_TIMEOUT(!watcher.isSlowed(), 10000);
        QCOMPARE(watcher.currentPollInterval(), 100ms);
        QTRY_COMPARE_WITH_TIMEOUT(folder.storedUnit()->temp(), 23, 10000);
        // Slowed once and back once, however many polls went unanswered.
        QCOMPARE(turns.count(), 2);
        QCOMPARE(turns.at(0).at(0).toBool(), true);
        QCOMPARE(turns.at(1).at(0).toBool(), false);
        watcher.stop();
    }

    // The list is written for a change of settings at once, for new readings alone only after
    // the readings interval, and not at all while nothing changed.
    void storesReadingsLessOftenThanSettings() {
        testing::UnitRig rig;
        UnitRegisters registers = heatingUnit();
        rig.startUnit(registers);
        WatchedFolder folder(rig);
        agent::UnitWatcher watcher(rig.unitRecord(), rig.endpoint(), folder.listPath(),
                                   &folder.history());
        watcher.setPollInterval(100ms);
        watcher.setReadingsStoreInterval(std::chrono::hours(1));
        QSignalSpy stored(&watcher, &agent::UnitWatcher::stateStored);
        QSignalSpy answers(&watcher.session(), &control::ControlSession::replyDecoded);
        watcher.start();
        QTRY_COMPARE(folder.storedUnit()->current(), qint32(registers.current));
        const auto answeredPolls = [&answers](qsizetype after) {
            qsizetype count = 0;
            for (qsizetype i = after; i < answers.size(); ++i) {
                if (answers.at(i).at(0).value<control::ReplyEffects>().kind ==
                    control::ReplyEffects::Kind::MeasurementAnswer)
                    ++count;
            }
            return count;
        };

        // Unchanged, and new readings alone within the interval: no write.
        const qsizetype writes = stored.count();
        registers.current = 2222;
        QVERIFY(rig.gateway().setRegisters(rig.unit(), registers));
        const qsizetype mark = answers.count();
        QTRY_VERIFY(answeredPolls(mark) >= 5);
        QCOMPARE(stored.count(), writes);
        QCOMPARE(folder.storedUnit()->current(), qint32(1234));
        // A measurement is in the history at every poll all the same.
        const history::UnitKey key = control::UnitHistoryWriter::keyOf(*rig.unitRecord());
        QCOMPARE(folder.history().measurements(key, {}).constLast().currentMilliamps, 2222);

        // A change of settings is written at once, with the readings of the moment.
        registers.setTemperature = 27;
        QVERIFY(rig.gateway().setRegisters(rig.unit(), registers));
        QTRY_COMPARE(folder.storedUnit()->temp(), 27);
        QCOMPARE(folder.storedUnit()->current(), 2222);

        // Past the interval, new readings alone are written too.
        watcher.setReadingsStoreInterval(0ms);
        registers.current = 3333;
        QVERIFY(rig.gateway().setRegisters(rig.unit(), registers));
        QTRY_COMPARE(folder.storedUnit()->current(), 3333);
        watcher.stop();
    }

    // While a panel holds the unit's poll lock the watcher leaves the polls to it, unless a
    // command of its own is still wanted (a scheduled delivery goes and is confirmed); once the
    // lock is let go it polls again.
    void leavesTheUnitToAnOpenPanel() {
        testing::UnitRig rig;
        rig.startUnit(heatingUnit());
        WatchedFolder folder(rig);
        agent::UnitWatcher watcher(rig.unitRecord(), rig.endpoint(), folder.listPath(),
                                   &folder.history());
        watcher.setPollInterval(100ms);
        QSignalSpy leftToPanel(&watcher, &agent::UnitWatcher::pollLeftToPanel);
        watcher.start();
        const auto polls = [&rig] { return rig.requestsFor(control::OrderCatalogue::StatePoll); };
        QTRY_VERIFY(polls() >= 2);

        const QString configFolder = QFileInfo(folder.listPath()).absolutePath();
        auto panelLock = std::make_unique<control::UnitPollLock>(
            configFolder, testing::UnitRig::EUI, testing::UnitRig::Station);
        QVERIFY(panelLock->take());
        QTRY_VERIFY(watcher.isLeftToPanel());
        const int pollsWhileOpen = polls();
        QTRY_VERIFY(leftToPanel.count() >= 4);
        QCOMPARE(polls(), pollsWhileOpen);

        // A command of the agent's own goes out and is confirmed while the panel has the unit.
        watcher.session().orderOperationWithOrderTag(control::OrderCatalogue::PowerOff, 20s);
        QTRY_COMPARE(rig.registers().power, modbus::power::Off);
        QTRY_VERIFY(watcher.session().unconfirmedCommands().isEmpty());
        QTRY_VERIFY(watcher.isLeftToPanel());
        QCOMPARE(rig.requestsFor(control::OrderCatalogue::PowerOff), 1);

        panelLock.reset();
        QTRY_VERIFY(!watcher.isLeftToPanel());
        const int pollsAfter = polls();
        QTRY_VERIFY(polls() >= pollsAfter + 2);
        watcher.stop();
    }
};

QTEST_GUILESS_MAIN(TestUnitWatcher)
#include "tst_UnitWatcher.moc"
