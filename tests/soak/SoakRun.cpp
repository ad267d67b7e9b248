/*
 * Runs the whole app for a set time against a test gateway and checksum service. It taps the
 * control panel the way a person would and sets off one randomly chosen fault episode at a time,
 * then checks that the panel recovers and settles. setUp seeds a stored list of three units,
 * launches the app, opens the first unit's panel and starts a scheduling agent whose entries
 * target the third unit. run then repeats episode, taps, recovery wait and settleAndCheck until
 * the time or the failure budget runs out, and finish restores normal service, checks a last poll
 * and command, leaves the panel and audits the schedule run log. Signals from the panel's session
 * and from the agent's watchers feed counters and per-register maps, which settleAndCheck compares
 * with the gateway's registers and received requests and then clears. Failures are collected as
 * text in the figures instead of stopping the run.
 */
#include "SoakRun.h"

#include "agent/Agent.h"
#include "agent/ScheduledDelivery.h"
#include "app/AppDelegate.h"
#include "control/ControlSession.h"
#include "control/OrderCatalogue.h"
#include "control/OrderQueue.h"
#include "control/UnconfirmedCommands.h"
#include "control/ui/ControlDeviceViewController.h"
#include "control/ui/InfoViewController.h"
#include "modbus/Functions.h"
#include "modbus/Registers.h"
#include "platform/UserDefaults.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "registry/DeviceListStorage.h"
#include "registry/ui/EquipmentViewController.h"
#include "schedule/RunLog.h"
#include "schedule/ScheduleStore.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>

#include <malloc.h>

namespace splitac::soak {

using control::ControlDeviceViewController;
using control::OrderCatalogue;
using control::ReplyEffects;
using tools::gateway::GatewayFaults;
using tools::gateway::UnitAddress;
using tools::gateway::UnitRegisters;

namespace {

// EUI of the rig's own unit, the one the panel opens; the second seeded unit shares it on station
// 02, so frames for the two are told apart only by station.
const QString OpenEUI = testing::UnitRig::EUI;
// The unit the agent's schedules run on: the list's third (the MQTT episode's agent has the
// second), never opened in the app.
const QString ScheduledEUI = QStringLiteral("0006F000A9730200");
const QString ScheduledStation = QStringLiteral("01");

// Every unit points at the local gateway port. The set temperature of 25 is the seeded value that
// checkStoredFile accepts for the open unit even when it lies outside the unit's range.
std::shared_ptr<registry::Device> makeUnit(const QString &name, quint16 port, const QString &eui,
                                           const QString &station) {
    auto device = std::make_shared<registry::Device>();
    device->setDeviceName(name);
    device->setIp(QStringLiteral("127.0.0.1"));
    device->setPort(port);
    device->setEUI(eui);
    device->setStation(station);
    device->setTemp(25);
    return device;
}

// Returns the first bar item whose custom view is a button, or null if there is none; tap()
// ignores a null button, so a missing back or info button just makes that step do nothing.
QAbstractButton *barButton(const QList<platform::ui::BarButtonItem *> &items) {
    for (auto *item : items) {
        if (auto *button = qobject_cast<QAbstractButton *>(item->customView()))
            return button;
    }
    return nullptr;
}

// Compares only name, address, port, EUI and station, so a stored record whose readings or
// settings changed still counts as the same unit.
bool sameIdentity(const registry::Device &a, const registry::Device &b) {
    return a.deviceName() == b.deviceName() && a.ip() == b.ip() && a.port() == b.port() &&
           a.EUI() == b.EUI() && a.station() == b.station();
}

} // namespace

// The random generator is seeded from the options, so the seed fixes the stream of episode, tap
// and value choices that the run draws from.
SoakRun::SoakRun(SoakOptions options, QObject *parent)
    : QObject(parent)
    , options_(options)
    , random_(options.seed) {}

// run() already calls tearDown, so here the owned objects are usually null already; the resets
// then have nothing left to destroy.
SoakRun::~SoakRun() {
    tearDown();
}

// The returned names are the keys of figures_.faults and appear in progress lines and failure
// texts; a value outside the switch gives an empty name.
QString SoakRun::episodeName(Episode episode) {
    switch (episode) {
    case Episode::Delay:
        return QStringLiteral("delay");
    case Episode::Silence:
        return QStringLiteral("silence");
    case Episode::CloseAfter:
        return QStringLiteral("close-after");
    case Episode::Refuse:
        return QStringLiteral("refuse");
    case Episode::Garbage:
        return QStringLiteral("garbage");
    case Episode::Exception:
        return QStringLiteral("exception");
    case Episode::Split:
        return QStringLiteral("split");
    case Episode::Pair:
        return QStringLiteral("pair");
    case Episode::GatewayRestart:
        return QStringLiteral("gateway restart");
    case Episode::ServiceRestart:
        return QStringLiteral("service restart");
    case Episode::SlowService:
        return QStringLiteral("slow service");
    case Episode::WallRemote:
        return QStringLiteral("wall remote");
    case Episode::RefusingUnit:
        return QStringLiteral("refusing unit");
    case Episode::AgentOverMqtt:
        return QStringLiteral("agent over MQTT");
    }
    return {};
}

// Reads one "Key: value kB" line of the process status file. For "VmRSS:   12345 kB" the text
// after the prefix is trimmed to "12345 kB", split at the space and gives 12345. It returns 0 when
// the file cannot be opened or the key is absent.
qint64 SoakRun::statusKiB(const char *key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

qint64 SoakRun::residentKiB() {
    return statusKiB("VmRSS");
}

// Bytes in use in the main arenas plus bytes in mapped blocks, in KiB; for example 3,145,728 bytes
// in use give 3072.
qint64 SoakRun::heapInUseKiB() {
    const struct mallinfo2 info = mallinfo2();
    return qint64((info.uordblks + info.hblkhd) / 1024); // arenas and mapped blocks
}

// Counts every QObject below the window at any depth. It is sampled after the warm-up and at the
// end, so objects that pile up during the run show as a difference.
int SoakRun::windowObjects() const {
    return int(delegate_->window()->findChildren<QObject *>().size());
}

// Every failure is printed with the seconds since the run began, but only the first 50 are kept in
// the figures; run's main loop already stops once 20 have been recorded.
void SoakRun::fail(const QString &what) {
    std::fprintf(stderr, "soak: FAIL at %.1f s: %s\n", clock_.elapsed() / 1000.0, qPrintable(what));
    if (figures_.failures.size() < 50)
        figures_.failures << what;
}

// Waits in a nested event loop, so sockets, timers and the app's own signals keep being served
// during the pause; a negative wait is treated as zero.
void SoakRun::pace(qint64 ms) {
    QEventLoop loop;
    QTimer::singleShot(std::chrono::milliseconds(std::max<qint64>(0, ms)), &loop,
                       &QEventLoop::quit);
    loop.exec();
}

// Checks the condition every 10 ms until it holds or the time is up, then checks once more, so a
// condition that became true during the last pause still counts as met.
bool SoakRun::waitFor(const std::function<bool()> &done, qint64 ms) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < ms)
        pace(10);
    return done();
}

// Spends about ms milliseconds in random pauses, with one tap or burst after each pause. A burst
// is chosen about one time in three, and only when bursts is set.
void SoakRun::paceWithTaps(qint64 ms, bool bursts) {
    QElapsedTimer paced;
    paced.start();
    while (paced.elapsed() < ms) {
        // Each pause lasts 400 to 899 ms but never runs past the end of the span; with 300 ms left
        // the pause is exactly 300 ms.
        pace(std::min<qint64>(ms - paced.elapsed(), 400 + random_.bounded(500)));
        // No tap is made after the last pause, and none while a recovery is being timed, so the
        // time to the first state answer is measured without the user's commands in the way.
        if (paced.elapsed() >= ms || awaitingRecovery_)
            continue;
        if (bursts && random_.bounded(3) == 0)
            tapBurst();
        else
            tapSomething();
    }
}

// Only acts when the panel is on top and its picker is closed; the taps of a burst are 20 to 79 ms
// apart, so several writes can be queued before any of them is echoed.
void SoakRun::tapBurst() {
    ControlDeviceViewController *shown = panel();
    auto *navigation = delegate_->listScreen()->navigationController();
    if (!shown || navigation->topViewController() != shown || shown->pickerView()->isVisible())
        return;
    // A burst has 3 to 6 taps.
    const int count = 3 + int(random_.bounded(4));
    for (int i = 0; i < count; ++i) {
        // The list is rebuilt before each tap because the previous tap can change which buttons
        // are visible or enabled.
        QList<QAbstractButton *> candidates{shown->Btn2(), shown->Btn6(), shown->Btn4(),
                                            shown->Btn5()};
        for (QPushButton *mode : shown->modelButtons())
            candidates << mode;
        QList<QAbstractButton *> enabled;
        for (QAbstractButton *button : candidates) {
            if (button->isVisible() && button->isEnabled())
                enabled << button;
        }
        if (enabled.isEmpty())
            return;
        // Only taps that map to a known order count as commands and burst taps.
        if (tapCommand(enabled.at(int(random_.bounded(int(enabled.size())))))) {
            ++figures_.commands;
            ++figures_.burstTaps;
        }
        pace(20 + random_.bounded(60));
    }
}

// Returns false at the first step that fails; run() then tears down and returns the figures with
// that failure.
bool SoakRun::setUp() {
    if (!dir_.isValid()) {
        fail(QStringLiteral("no temporary folder"));
        return false;
    }
    // Three units behind the gateway: the one the panel opens, a second station on its EUI and
    // a unit of another EUI. Only the first is ever opened; the others must stay as stored.
    rig_.startUnit();
    // A port of zero means that server is not listening, and nothing later could reach it.
    if (rig_.gatewayPort() == 0 || rig_.servicePort() == 0) {
        fail(QStringLiteral("the gateway or the checksum service did not start"));
        return false;
    }
    openUnit_ = rig_.unit();
    rig_.gateway().addUnit(*UnitAddress::fromText(OpenEUI, QStringLiteral("02")));
    rig_.gateway().addUnit(
        *UnitAddress::fromText(QStringLiteral("0006F000A9730200"), QStringLiteral("01")));
    // The starting register values open the histories, so a record stored before the first change
    // of measurements still matches a value the unit held.
    const UnitRegisters initial = rig_.registers();
    outTempHistory_ << initial.outletAirTemperature;
    inTempHistory_ << initial.returnAirTemperature;
    currentHistory_ << initial.current;
    const quint16 gatewayPort = rig_.gatewayPort();
    seed_ = {makeUnit(QStringLiteral("客厅"), gatewayPort, OpenEUI, QStringLiteral("01")),
             makeUnit(QStringLiteral("卧室"), gatewayPort, OpenEUI, QStringLiteral("02")),
             makeUnit(QStringLiteral("书房"), gatewayPort, QStringLiteral("0006F000A9730200"),
                      QStringLiteral("01"))};
    const QString path = dir_.filePath(QStringLiteral("defaults.json"));
    {
        platform::UserDefaults seedDefaults(path);
        // The seeding defaults object is destroyed at the closing brace, before the app's own
        // defaults object is made on the same path.
        if (const platform::Error error = registry::DeviceListStorage(seedDefaults).save(seed_)) {
            fail(QStringLiteral("could not store the units: ") + error.localizedDescription());
            return false;
        }
    }
    // Keeping the seeded bytes means checkStoredFile counts only later changes as stored writes.
    QFile stored(path);
    if (stored.open(QIODevice::ReadOnly))
        lastStored_ = stored.readAll();

    defaults_ = std::make_unique<platform::UserDefaults>(path);
    // The app gets the stored defaults and the rig's checksum endpoint; timing and network probing
    // are set before launch so the first panel uses the test's poll interval and reply time-out.
    delegate_ = std::make_unique<app::AppDelegate>(*defaults_, rig_.endpoint());
    delegate_->setProbesNetwork(false);
    delegate_->setPanelTimingForTesting(options_.pollInterval, options_.replyTimeout);
    delegate_->applicationDidFinishLaunching();
    delegate_->window()->activateWindow();
    if (!QTest::qWaitForWindowExposed(delegate_->window())) {
        fail(QStringLiteral("the window was never shown"));
        return false;
    }

    // A person's tap on the first row's name opens the panel.
    auto *cell = delegate_->listScreen()->tableView()->cellAt(0);
    if (!cell) {
        fail(QStringLiteral("the list shows no row"));
        return false;
    }
    // The click lands 40 pixels from the row's left edge at half its height, on the row's name.
    QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(40, cell->height() / 2));
    // The panel is the navigation's top controller right after the click; without a session no
    // reply or frame signals could be observed, so setUp stops there.
    panel_ = qobject_cast<ControlDeviceViewController *>(
        delegate_->listScreen()->navigationController()->topViewController());
    if (!panel_ || !panel_->session()) {
        fail(QStringLiteral("the tap opened no control panel"));
        return false;
    }
    // Connected after the panel's own handler: the panel has shown and stored each reply when
    // these run.
    connect(panel_->session(), &control::ControlSession::replyDecoded, this,
            &SoakRun::onReplyDecoded);
    // The frame and command-outcome signals feed the per-register write counts, the stored-file
    // checks and the list of orders excused from reaching the gateway.
    connect(panel_->session(), &control::ControlSession::frameSent, this, &SoakRun::onFrameSent);
    connect(panel_->session(), &control::ControlSession::commandRefused, this,
            [this](const QString &order) { onCommandRefused(order); });
    connect(panel_->session(), &control::ControlSession::commandEnded, this,
            &SoakRun::onCommandEnded);
    // Requests received while the app launched and opened the panel are dropped, so the first
    // settleAndCheck compares only frames sent after setup.
    rig_.gateway().clearReceivedRequests();

    // Every write of the stored file replaces it (temporary file, rename): watch the folder.
    watcher_ = std::make_unique<QFileSystemWatcher>(QStringList{dir_.path()});
    // Each change in the folder re-reads the stored list; unchanged contents are skipped inside
    // checkStoredFile.
    connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, this,
            [this] { checkStoredFile("folder changed"); });
    // From here until finish, any agent frame sent to the open unit is counted as a fault.
    panelHoldsUnit_ = true;
    return startAgent();
}

// Writes one schedule entry per minute of the run for the third unit, stores them beside the
// defaults file and starts the agent on the same folder. Each entry's due time and the orders its
// settings produce are kept in scheduled_ for checkScheduleRuns.
bool SoakRun::startAgent() {
    // One entry a minute for the length of the run, each with other settings than the last.
    const QList<schedule::ScheduleSettings> kinds = [] {
        schedule::ScheduleSettings on;
        on.power = true;
        on.mode = modbus::mode::Cooling;
        on.temperature = 24;
        on.speed = modbus::fan::Low;
        schedule::ScheduleSettings heat;
        heat.mode = modbus::mode::Heating;
        heat.temperature = 20;
        heat.speed = modbus::fan::High;
        schedule::ScheduleSettings off;
        off.power = false;
        return QList<schedule::ScheduleSettings>{on, heat, off};
    }();
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime firstMinute(now.date(), QTime(now.time().hour(), now.time().minute()));
    // Two spare minutes beyond the run's length: a 10-minute run (600,000 ms) gives 12 entries, s1
    // to s12, due 1 to 12 minutes after the start of the current minute.
    const qint64 minutes = options_.duration.count() / 60'000 + 2;
    QList<schedule::ScheduleEntry> entries;
    for (qint64 m = 1; m <= minutes; ++m) {
        // firstMinute drops the seconds, so entry m falls on a whole minute and the agent's
        // one-second tick can hit it.
        const QDateTime due = firstMinute.addSecs(60 * m);
        schedule::ScheduleEntry entry;
        entry.id = QStringLiteral("s%1").arg(m);
        entry.unit = {ScheduledEUI, ScheduledStation};
        entry.days = *schedule::ScheduleEntry::parseDays(QStringLiteral("daily"), nullptr);
        entry.at = due.time();
        // Entry m takes kinds[m % 3]: s1 heats, s2 switches off, s3 cools at 24, s4 heats again,
        // so each entry differs from the previous one.
        entry.settings = kinds[int(m % kinds.size())];
        entries << entry;
        // The due time is kept in UTC because checkScheduleRuns compares it with UTC clock times
        // and with the run log's due times.
        scheduled_ << ScheduledEntry{entry.id, due.toUTC(),
                                     agent::ScheduledDelivery::ordersFor(entry.settings)};
    }
    const schedule::ScheduleStore store(
        schedule::ScheduleStore::filePathBeside(dir_.filePath(QStringLiteral("defaults.json"))));
    // The callback ignores what was loaded and returns the new list, so the store holds exactly
    // these entries.
    if (const platform::Error error = store.modify(
            [&](schedule::ScheduleStore::LoadResult &) { return std::optional(entries); })) {
        fail(QStringLiteral("could not store the schedules: ") + error.localizedDescription());
        return false;
    }

    agent::AgentOptions options;
    options.configDir = dir_.path();
    options.checksumService = rig_.endpoint();
    // The agent polls at a quarter of the panel's rate.
    options.pollInterval = 4 * options_.pollInterval;
    agent_ = std::make_unique<agent::Agent>(options);
    agent_->setScheduleTickInterval(std::chrono::seconds(1));
    // With a 30-second lifetime, the 40-second wait in checkScheduleRuns leaves time for any
    // delivery under way to end.
    agent_->setDeliveryLifetime(std::chrono::seconds(30));
    // Connected before start, so watchers created while the agent starts are not missed.
    connect(agent_.get(), &agent::Agent::watcherAdded, this, &SoakRun::onAgentWatcher);
    QString message;
    if (agent_->start(&message) != agent::Agent::StartOutcome::Running) {
        fail(QStringLiteral("the agent did not start: ") + message);
        return false;
    }
    return true;
}

// Watchers for the open unit are counted: frames only while the panel holds it, and each poll left
// to the panel. The watcher for the scheduled unit counts its write orders, keyed by the whole
// order text.
void SoakRun::onAgentWatcher(agent::UnitWatcher *watcher) {
    const registry::Device &unit = *watcher->unit();
    if (unit.EUI() == OpenEUI && unit.station() == testing::UnitRig::Station) {
        connect(&watcher->session(), &control::ControlSession::frameSent, this, [this] {
            if (panelHoldsUnit_)
                ++figures_.agentFramesToOpenUnit;
        });
        connect(watcher, &agent::UnitWatcher::pollLeftToPanel, this,
                [this] { ++figures_.agentPollsLeftToPanel; });
    } else if (unit.EUI() == ScheduledEUI && unit.station() == ScheduledStation) {
        connect(&watcher->session(), &control::ControlSession::frameSent, this,
                [this](const QString &frameText) {
                    // Same slicing as onFrameSent: with a 16-character EUI the order starts at 6 +
                    // 16 + 2 = 24 and is 10 characters long; read orders are not counted.
                    const QString order = frameText.mid(6 + ScheduledEUI.size() + 2, 10);
                    if (!control::OrderQueue::isRead(order))
                        ++agentWrites_[order];
                });
    }
}

// Waits for deliveries to end, stops the agent, then checks every entry whose due time has passed:
// exactly one run with an outcome. Each order may be written at most three times for each run that
// was not skipped.
void SoakRun::checkScheduleRuns() {
    if (!agent_)
        return;
    // What is on its way ends within its lifetime.
    if (!waitFor([this] { return agent_->deliveriesUnderWay() == 0; }, 40'000))
        fail(QStringLiteral("a scheduled delivery did not end within its lifetime"));
    // Entries due within the last two seconds may not have run yet; they are only checked for not
    // having started early.
    const QDateTime checked = QDateTime::currentDateTimeUtc().addSecs(-2);
    // Stopping the agent first means no run is added to the log while it is being read.
    agent_->stop();
    schedule::RunLog log(
        schedule::RunLog::filePathBeside(dir_.filePath(QStringLiteral("defaults.json"))));
    if (const platform::Error error = log.open()) {
        fail(QStringLiteral("the run log cannot be opened: ") + error.localizedDescription());
        return;
    }
    platform::Error error;
    const QList<schedule::RunLog::Run> runs = log.runs(&error);
    if (error) {
        fail(QStringLiteral("the run log cannot be read: ") + error.localizedDescription());
        return;
    }
    QMap<QString, int> runsWithOrder;
    for (const ScheduledEntry &entry : std::as_const(scheduled_)) {
        QList<schedule::RunLog::Run> found;
        for (const schedule::RunLog::Run &run : runs) {
            if (run.entryId == entry.id)
                found << run;
        }
        if (entry.due > checked) {
            // A run whose due time is still ahead of the clock means the entry started before it
            // was due.
            if (!found.isEmpty() && found.first().due > QDateTime::currentDateTimeUtc())
                fail(QStringLiteral("entry %1 started before it was due").arg(entry.id));
            continue;
        }
        ++figures_.scheduleEntriesDue;
        // Both a missing run and a duplicate run for the same due entry fail here.
        if (found.size() != 1) {
            fail(QStringLiteral("entry %1 due at %2 has %3 runs, not one")
                     .arg(entry.id, entry.due.toString(Qt::ISODate))
                     .arg(found.size()));
            continue;
        }
        const schedule::RunLog::Run &run = found.first();
        if (run.outcome.isEmpty()) {
            fail(QStringLiteral("entry %1 has no outcome").arg(entry.id));
            continue;
        }
        if (run.outcome == schedule::RunLog::Done)
            ++figures_.scheduleRunsDone;
        else
            ++figures_.scheduleRunsNotDone;
        // Only runs that were not skipped allow writes of their orders.
        if (run.outcome != schedule::RunLog::Skipped) {
            for (const QString &order : entry.orders)
                ++runsWithOrder[order];
        }
    }
    // Three writes at most per run, and none for an order no run asked for.
    for (auto it = agentWrites_.cbegin(); it != agentWrites_.cend(); ++it) {
        // An order asked for by two runs may be written up to 6 times; an order no run asked for
        // has an allowance of 0, so any write of it fails.
        if (it.value() > 3 * runsWithOrder.value(it.key()))
            fail(QStringLiteral("order %1 written %2 times for %3 runs")
                     .arg(it.key())
                     .arg(it.value())
                     .arg(runsWithOrder.value(it.key())));
    }
}

void SoakRun::tearDown() {
    // The MQTT episode's figures are copied before it is destroyed. The agent, the folder watcher,
    // the app and the defaults go before the servers are stopped.
    if (agentMqtt_) {
        const AgentMqttFigures &mqtt = agentMqtt_->figures();
        figures_.mqttEpisodes = mqtt.episodes;
        figures_.mqttCommandsPublished = mqtt.commandsPublished;
        figures_.mqttCommandsConfirmed = mqtt.commandsConfirmed;
        figures_.mqttCommandsLost = mqtt.commandsLost;
        figures_.mqttBrokerRestarts = mqtt.brokerRestarts;
        figures_.mqttWorstReconnectMs = mqtt.worstReconnectMs;
        agentMqtt_.reset();
    }
    agent_.reset();
    watcher_.reset();
    delegate_.reset();
    defaults_.reset();
    rig_.gateway().stop();
    rig_.service().stop();
}

// finish waits for this to become null as the sign that the panel has closed.
control::ControlDeviceViewController *SoakRun::panel() const {
    return panel_.data();
}

// Counts state polls and, per register address (characters 2 to 5 of the order), every write the
// panel sends; settleAndCheck compares these counts with the taps.
void SoakRun::onFrameSent(const QString &frameText) {
    // "FD1108" + EUI + station + order + checksum.
    const QString order = frameText.mid(6 + OpenEUI.size() + 2, 10);
    if (order == OrderCatalogue::StatePoll)
        ++figures_.pollsSent;
    else if (!control::OrderQueue::isRead(order))
        ++writesSinceCheck_[order.mid(2, 4)];
}

// Counts each decoded reply by kind. A whole state answer also ends a pending recovery and checks
// the panel's set-temperature label, and a measurement answer checks the stored file.
void SoakRun::onReplyDecoded(const ReplyEffects &effects) {
    switch (effects.kind) {
    case ReplyEffects::Kind::StateAnswer:
        if (effects.text.size() != 30)
            break; // not a whole answer of five registers
        ++figures_.pollsAnswered;
        ++stateAnswersSeen_;
        // The first whole state answer after an episode ends closes the recovery; its time since
        // endEpisode feeds the worst and the last recovery figures.
        if (awaitingRecovery_) {
            awaitingRecovery_ = false;
            const qint64 ms = sinceFaultEnded_.elapsed();
            ++figures_.recoveries;
            figures_.worstRecoveryMs = std::max(figures_.worstRecoveryMs, ms);
            figures_.lastRecoveryMs = ms;
            if (options_.verbose)
                std::printf("  recovered after %lld ms\n", static_cast<long long>(ms));
        }
        // The panel shows what the answer says.
        if (ControlDeviceViewController *shown = panel()) {
            // With the unit off the label must show the fixed off text; otherwise it must show the
            // temperature text of the record's set temperature, which the panel has already
            // updated from this answer.
            const QString expected =
                shown->device()->state() == 0
                    ? QStringLiteral("待机")
                    : control::ReplyDecoder::temperatureText(shown->device()->temp());
            if (shown->settingTempLabel()->text() != expected)
                fail(QStringLiteral("after a state answer the panel shows \"%1\", not \"%2\"")
                         .arg(shown->settingTempLabel()->text(), expected));
        }
        break;
    case ReplyEffects::Kind::MeasurementAnswer:
        ++figures_.measurementAnswers;
        checkStoredFile("measurement answer");
        break;
    // echoesSeen_ lets finish wait for the echo of its own last command.
    case ReplyEffects::Kind::WriteEcho:
        ++figures_.echoes;
        ++echoesSeen_;
        break;
    case ReplyEffects::Kind::Unrecognised:
        break;
    }
}

// Runs on every folder change and every measurement answer. It reloads the stored list and checks
// that the three units keep their identity and order, that the other two hold plausible settings,
// and that each value stored for the open unit was at some point held by the unit.
void SoakRun::checkStoredFile(const char *when) {
    QFile file(dir_.filePath(QStringLiteral("defaults.json")));
    if (!file.open(QIODevice::ReadOnly))
        return; // between the temporary file's rename steps; the next notice checks it
    const QByteArray contents = file.readAll();
    // Folder notices and measurement answers often see the same contents; only changed bytes count
    // as a stored write and are checked.
    if (contents == lastStored_)
        return;
    lastStored_ = contents;
    ++figures_.storedWrites;

    platform::UserDefaults reader(file.fileName());
    const registry::DeviceListStorage::LoadResult loaded =
        registry::DeviceListStorage(reader).load();
    if (loaded.outcome != registry::DeviceListStorage::LoadOutcome::Loaded) {
        fail(QStringLiteral("stored list unreadable (%1)").arg(QLatin1String(when)));
        return;
    }
    // A load with a different number of units stops the check here, since comparing by position
    // would be meaningless.
    if (loaded.devices.size() != seed_.size()) {
        fail(QStringLiteral("stored list holds %1 units, not %2 (%3)")
                 .arg(loaded.devices.size())
                 .arg(seed_.size())
                 .arg(QLatin1String(when)));
        return;
    }
    // Units are compared by position, so a reordered list also fails.
    for (qsizetype i = 0; i < seed_.size(); ++i) {
        const registry::Device &stored = *loaded.devices[i];
        if (!sameIdentity(stored, *seed_[i]))
            fail(QStringLiteral("stored unit %1 is no longer %2")
                     .arg(i)
                     .arg(seed_[i]->deviceName()));
        // The others are never opened in the app; the agent stores what it reads from them.
        if (i > 0 &&
            (stored.state() < 0 || stored.state() > 1 || stored.speed() < 0 || stored.speed() > 3))
            fail(QStringLiteral("unit %1 stored with a state no unit holds").arg(i));
    }
    const registry::Device &open = *loaded.devices.first();
    // The agent stores the other units from the start: until the panel has stored what it read,
    // the open unit's record is the one seeded.
    if (open == *seed_.first())
        return;
    // Each reported value names the field, the bad value and which event triggered the check.
    const auto report = [this, when](const char *field, qint64 value) {
        fail(QStringLiteral("stored %1 %2 was never held by the unit (%3)")
                 .arg(QLatin1String(field))
                 .arg(value)
                 .arg(QLatin1String(when)));
    };
    // The histories hold every value the test ever put into these registers, so a stored reading
    // that is not among them was never read from the unit.
    if (!outTempHistory_.contains(open.outTemp()))
        report("outlet temperature", open.outTemp());
    if (!inTempHistory_.contains(open.inTemp()))
        report("return temperature", open.inTemp());
    if (!currentHistory_.contains(open.current()))
        report("current", open.current());
    if (open.state() != 0 && open.state() != 1)
        report("power", open.state());
    // Only the mode indices 0, 1, 2, 4 and 6 are accepted.
    if (!QList<quint64>{0, 1, 2, 4, 6}.contains(open.modelIndex()))
        report("mode", qint64(open.modelIndex()));
    if (open.speed() < 0 || open.speed() > 3)
        report("fan speed", open.speed());
    // The seeded 25 is always allowed; any other set temperature must lie within the unit's
    // minimum and maximum.
    if (open.temp() != seed_.first()->temp() &&
        (open.temp() < modbus::temperature::Minimum || open.temp() > modbus::temperature::Maximum))
        report("set temperature", open.temp());
}

// The three readings use separate ranges: outlet 1000 to 3999, return 5000 to 7999, current 9000
// to 11999. Step 1 gives 1001, 5001 and 9001, and the values wrap after 3000 steps.
void SoakRun::changeMeasurements() {
    // Values no reply bytes would hit by chance: each step takes the next of a run of its own.
    ++measurementStep_;
    const auto outTemp = quint16(1000 + measurementStep_ % 3000);
    const auto inTemp = quint16(5000 + measurementStep_ % 3000);
    const auto current = quint16(9000 + measurementStep_ % 3000);
    outTempHistory_ << outTemp;
    inTempHistory_ << inTemp;
    currentHistory_ << current;
    // Written straight into the gateway's registers for the open unit, so the next measurement
    // answer carries them.
    rig_.gateway().setRegister(openUnit_, modbus::reg::OutletAirTemperature, outTemp);
    rig_.gateway().setRegister(openUnit_, modbus::reg::ReturnAirTemperature, inTemp);
    rig_.gateway().setRegister(openUnit_, modbus::reg::Current, current);
}

// Tries up to 50 times, 100 ms apart, for about five seconds, before reporting that the gateway
// could not listen again.
bool SoakRun::restartGateway() {
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (rig_.startGateway())
            return true;
        pace(100);
    }
    fail(QStringLiteral("the gateway could not listen on port %1 again").arg(rig_.gatewayPort()));
    return false;
}

// Success means the service is listening on the same port as before, the one the app and the agent
// were given.
bool SoakRun::restartService() {
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (rig_.service().start(QStringLiteral("127.0.0.1"), rig_.servicePort()) ==
            rig_.servicePort())
            return true;
        pace(100);
    }
    fail(QStringLiteral("the checksum service could not listen on port %1 again")
             .arg(rig_.servicePort()));
    return false;
}

// Counts the episode and sets its fault. Restart, slow-service and wall-remote episodes return
// before setFaults, so the gateway keeps the empty faults left by the last endEpisode.
void SoakRun::beginEpisode(Episode episode) {
    figures_.faults[episodeName(episode)] += 1;
    GatewayFaults faults;
    switch (episode) {
    case Episode::Delay:
        // Each reply is held back 100 to 599 ms.
        faults.replyDelayMs = 100 + int(random_.bounded(500));
        break;
    case Episode::Silence:
        faults.silent = true;
        break;
    case Episode::CloseAfter:
        // The gateway closes the connection after 1 to 4 frames.
        faults.closeAfterFrames = 1 + int(random_.bounded(4));
        break;
    case Episode::Refuse:
        // Open connections stay up under a refusal: close them too, so reconnects are refused.
        faults.refuseConnections = true;
        faults.closeAfterFrames = 1;
        break;
    case Episode::Garbage: {
        faults.garbageReply = true;
        // One of four shapes of garbage, chosen with equal odds.
        switch (random_.bounded(4)) {
        case 0:
            break; // the gateway's own noise
        case 1: {
            // 1 to 12 random bytes.
            QByteArray noise(1 + int(random_.bounded(12)), Qt::Uninitialized);
            for (char &byte : noise)
                byte = char(random_.bounded(256));
            faults.garbageBytes = noise;
            break;
        }
        case 2: // shaped like a measurement answer of the unit, with a wrong checksum
            faults.garbageBytes = QByteArray::fromHex("0104067FF07FF17FF20000");
            break;
        default: // shaped like a state answer of the unit, with a wrong checksum
            faults.garbageBytes = QByteArray::fromHex("01030A000100090007006300000000");
            break;
        }
        if (options_.verbose)
            std::printf("  garbage %s\n", faults.garbageBytes.toHex().constData());
        break;
    }
    case Episode::Exception:
        // An exception reply with code 1 to 4.
        faults.exceptionCode = quint8(1 + random_.bounded(4));
        break;
    case Episode::Split:
        faults.splitReply = true;
        // The reply arrives in two parts, 10 to 309 ms apart.
        faults.splitGapMs = 10 + int(random_.bounded(300));
        break;
    case Episode::Pair:
        faults.pairReplies = true;
        break;
    case Episode::GatewayRestart:
        rig_.gateway().stop();
        return;
    case Episode::ServiceRestart:
        rig_.service().stop();
        return;
    case Episode::SlowService:
        // Sometimes slower than the 3-s time-out of a checksum request.
        rig_.front().setDelay(std::chrono::milliseconds(300 + random_.bounded(3500)));
        return;
    case Episode::WallRemote:
        // The remote's changes come during the episode's taps (paceWithTaps).
        return;
    case Episode::RefusingUnit:
        switch (random_.bounded(3)) {
        case 0:
            // The unit refuses set temperatures above a ceiling of 20 to 27.
            faults.setTemperatureCeiling = quint16(20 + random_.bounded(8));
            break;
        case 1:
            faults.keepSettings = true;
            break;
        default:
            faults.ignoreWrites = true;
            break;
        }
        break;
    case Episode::AgentOverMqtt:
        // The empty fault settings are still applied below, which clears whatever fault the
        // gateway had.
        break; // the broker restarts, the gateway behaves
    }
    rig_.gateway().setFaults(faults);
}

// Undoes what beginEpisode set, then starts timing the recovery; every episode, including the wall
// remote, waits for a new state answer afterwards.
void SoakRun::endEpisode(Episode episode) {
    if (episode == Episode::GatewayRestart)
        restartGateway();
    else if (episode == Episode::ServiceRestart)
        restartService();
    else if (episode == Episode::SlowService)
        rig_.front().setDelay(std::chrono::milliseconds(0));
    else if (episode == Episode::WallRemote)
        ; // nothing to undo: the unit keeps what its remote set
    else
        rig_.gateway().setFaults({});
    awaitingRecovery_ = true;
    sinceFaultEnded_.start();
}

// Clicks only a visible, enabled button and reports whether it did; a null button counts as not
// tapped.
bool SoakRun::tap(QAbstractButton *button) {
    if (!button || !button->isVisible() || !button->isEnabled())
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

// Maps a panel button to the order its tap should send, or nothing for buttons that send no write,
// such as the picker opener.
std::optional<QString> SoakRun::orderOf(QAbstractButton *button) const {
    ControlDeviceViewController *shown = panel();
    if (!shown || !button)
        return std::nullopt;
    if (button == shown->Btn2())
        return OrderCatalogue::PowerOff;
    if (button == shown->Btn6())
        return OrderCatalogue::PowerOn;
    // The fan and mode step orders depend on the record's current speed and mode, which is why
    // tapCommand reads the order before the tap.
    if (button == shown->Btn4())
        return OrderCatalogue::speedStepOrder(shown->device()->speed());
    if (button == shown->Btn5())
        return OrderCatalogue::modeStepOrder(int(shown->device()->modelIndex()));
    if (button == shown->settingTempBtn())
        return OrderCatalogue::temperatureOrder(shown->pickerView()->selectedRowInComponent(0));
    static const int modeCodes[] = {modbus::mode::Automatic, modbus::mode::Cooling,
                                    modbus::mode::Drying, modbus::mode::Heating,
                                    modbus::mode::FanOnly};
    // The mode buttons are matched by position to the codes above: the first button gives
    // Automatic and the fifth gives FanOnly.
    const int position = int(shown->modelButtons().indexOf(button));
    if (position >= 0)
        return OrderCatalogue::modeOrder(modeCodes[position]);
    return std::nullopt;
}

// Records a tapped order three ways: as the last order asked for its register, in the period's tap
// list in order, and in the period's tap count for the register.
bool SoakRun::tapCommand(QAbstractButton *button) {
    // Taken before the tap: the panel computes its order from the record as it is now.
    const std::optional<QString> order = orderOf(button);
    if (!tap(button))
        return false;
    if (order) {
        // A later tap for the same register replaces the earlier one as the value the register
        // must hold after settling.
        lastTapped_[order->mid(2, 4)] = *order;
        tappedSinceCheck_ << *order;
        ++tapsSinceCheck_[order->mid(2, 4)];
    }
    return true;
}

// An ended command stops being the expected value only if it is still the last one tapped for its
// register; a newer tap for that register stays expected.
void SoakRun::onCommandEnded(const control::CommandEnd &end) {
    // Told to the user: it is no longer the state asked for, and it is not written again.
    const QString registerAddress = end.order.mid(2, 4);
    if (lastTapped_.value(registerAddress) == end.order)
        lastTapped_.remove(registerAddress);
    refusedSinceCheck_ << end.order;
    ++figures_.commandsEnded;
}

// Plays a change from the unit's own remote on one random setting register, but only when the
// panel has nothing queued for that register or waiting at all. The written value then becomes the
// value the register must hold at the next settle check.
void SoakRun::remoteChange() {
    ControlDeviceViewController *shown = panel();
    if (!shown)
        return;
    static const quint16 Registers[] = {modbus::reg::Power, modbus::reg::Mode,
                                        modbus::reg::FanSpeed, modbus::reg::SetTemperature};
    const quint16 address = Registers[random_.bounded(int(std::size(Registers)))];
    // Characters 2 to 5 of a write request are the register address, the same key the tap maps
    // use.
    const QString registerText =
        modbus::requestText(modbus::function::WriteSingleRegister, address, 0).mid(2, 4);
    // Only a setting no command is on its way for: the remote's change is then the last word,
    // and nothing may write over it.
    for (const QString &order : shown->session()->unconfirmedCommands()) {
        if (order.mid(2, 4) == registerText)
            return;
    }
    if (shown->session()->waitingOrders() > 0)
        return;
    // Power takes 0 or 1, the mode one of five codes, the fan speed 0 to 3 and the set temperature
    // one of the picker's values from the minimum upwards.
    quint16 value = 0;
    switch (address) {
    case modbus::reg::Power:
        value = quint16(random_.bounded(2));
        break;
    case modbus::reg::Mode: {
        static const int Modes[] = {modbus::mode::Automatic, modbus::mode::Cooling,
                                    modbus::mode::Drying, modbus::mode::Heating,
                                    modbus::mode::FanOnly};
        value = quint16(Modes[random_.bounded(int(std::size(Modes)))]);
        break;
    }
    case modbus::reg::FanSpeed:
        value = quint16(random_.bounded(4));
        break;
    default:
        value = quint16(modbus::temperature::Minimum +
                        random_.bounded(OrderCatalogue::TemperatureCount));
        break;
    }
    rig_.gateway().setRegister(openUnit_, address, value);
    // Stored as the write order that would set this value, so settleAndCheck reads the wanted
    // value from characters 6 to 9 just as for a tap.
    lastTapped_[registerText] =
        modbus::requestText(modbus::function::WriteSingleRegister, address, value);
    ++figures_.remoteChanges;
}

// Handled like an ended command: the register is no longer expected to hold the refused order, and
// the order is excused from reaching the gateway.
void SoakRun::onCommandRefused(const QString &order) {
    // The unit will not take it and the user was told: it is no longer the state asked for.
    const QString registerAddress = order.mid(2, 4);
    if (lastTapped_.value(registerAddress) == order)
        lastTapped_.remove(registerAddress);
    refusedSinceCheck_ << order;
    ++figures_.commandsRefused;
}

// After a calm spell the queue must empty within 5 s. Each register must not have been written
// more than MostWrites times per tap, must hold the last value asked for, and every tapped order
// must have reached the gateway unless refused, ended or replaced.
void SoakRun::settleAndCheck() {
    ControlDeviceViewController *shown = panel();
    if (!shown)
        return;
    control::ControlSession *session = shown->session();
    QElapsedTimer settling;
    settling.start();
    if (!waitFor(
            [&] {
                return session->unconfirmedCommands().isEmpty() && session->waitingOrders() == 0;
            },
            5000)) {
        fail(QStringLiteral("commands still unconfirmed 5 s into a calm period: %1")
                 .arg(session->unconfirmedCommands().join(u' ')));
    }
    // The settle time is recorded even when the wait failed, so a worst case of about 5000 ms
    // shows a queue that never emptied.
    figures_.worstSettleMs = std::max(figures_.worstSettleMs, settling.elapsed());
    ++figures_.settleChecks;
    // No command was written more than three times: per register, the frames written since the
    // last check against the commands tapped for it.
    for (auto it = writesSinceCheck_.cbegin(); it != writesSinceCheck_.cend(); ++it) {
        const int taps = tapsSinceCheck_.value(it.key());
        if (taps == 0)
            continue; // a frame queued before the last check went out after it
        // With 5 writes for 2 taps the figure is 2.5; the limit is MostWrites times the number of
        // taps.
        figures_.mostWritesPerTap = std::max(figures_.mostWritesPerTap, double(it.value()) / taps);
        if (it.value() > control::UnconfirmedCommands::MostWrites * taps)
            fail(QStringLiteral("register %1 was written %2 times for %3 commands tapped")
                     .arg(it.key())
                     .arg(it.value())
                     .arg(taps));
    }
    // Only the write and tap counts start afresh here; lastTapped_ persists, so a register stays
    // expected to hold its last tapped value at every later check until that order is refused,
    // ended or overwritten.
    writesSinceCheck_.clear();
    tapsSinceCheck_.clear();

    const UnitRegisters held = *rig_.gateway().registers(openUnit_);
    // The four setting registers are keyed by the same four-character address text as the orders.
    const QMap<QString, quint16> registers{{QStringLiteral("0000"), held.power},
                                           {QStringLiteral("0001"), held.mode},
                                           {QStringLiteral("0002"), held.fanSpeed},
                                           {QStringLiteral("0003"), held.setTemperature}};
    for (auto it = lastTapped_.cbegin(); it != lastTapped_.cend(); ++it) {
        // Characters 6 to 9 of the order are the written value in hex: "0018" gives 24.
        const quint16 wanted = quint16(it.value().mid(6, 4).toUInt(nullptr, 16));
        if (registers.value(it.key()) != wanted)
            fail(QStringLiteral("register %1 holds %2 after a calm period, not %3 as tapped last")
                     .arg(it.key())
                     .arg(registers.value(it.key()))
                     .arg(wanted));
    }
    const QStringList received = rig_.gateway().receivedRequests();
    const QString station = QStringLiteral("01");
    for (qsizetype i = 0; i < tappedSinceCheck_.size(); ++i) {
        const QString &order = tappedSinceCheck_.at(i);
        // A request is matched as the station "01" followed by the tapped order.
        if (received.contains(station + order)) {
            ++figures_.tappedReached;
            continue;
        }
        if (refusedSinceCheck_.contains(order))
            continue;
        // A later tap in the same period for the same register counts this one as replaced instead
        // of lost.
        bool replaced = false;
        for (qsizetype later = i + 1; later < tappedSinceCheck_.size() && !replaced; ++later)
            replaced = tappedSinceCheck_.at(later).mid(2, 4) == order.mid(2, 4);
        if (replaced)
            ++figures_.tappedReplaced;
        else
            fail(QStringLiteral("the tapped command %1 never reached the gateway").arg(order));
    }
    // All period lists and the gateway's request log are cleared, so the next check sees only new
    // traffic.
    tappedSinceCheck_.clear();
    refusedSinceCheck_.clear();
    rig_.gateway().clearReceivedRequests();
}

// Makes one person-like tap. From the information screen it goes back; with the picker open it
// sets a random row or sometimes dismisses; with the unit off it mostly switches it on; otherwise
// it picks among power, mode, fan, picker and information.
void SoakRun::tapSomething() {
    auto *navigation = delegate_->listScreen()->navigationController();
    if (auto *info = qobject_cast<control::InfoViewController *>(navigation->topViewController())) {
        tap(barButton(info->navigationItem()->leftBarButtonItems())); // back to the panel
        return;
    }
    ControlDeviceViewController *shown = panel();
    if (!shown || navigation->topViewController() != shown)
        return;
    // One time in four the picker is dismissed; otherwise a random row is selected and set.
    if (shown->pickerView()->isVisible()) {
        // The picker is open (its echo may not have come): pick a row and set, or dismiss.
        if (random_.bounded(4) == 0) {
            tap(shown->dismissTempBtn());
            return;
        }
        shown->pickerView()->selectRow(int(random_.bounded(OrderCatalogue::TemperatureCount)), 0,
                                       false);
        figures_.commands += tapCommand(shown->settingTempBtn());
        return;
    }
    // One time in five the off button is tapped again; otherwise the unit is switched on.
    if (shown->device()->state() == 0) {
        // Off: mostly switch it on again, as a person would.
        figures_.commands += tapCommand(random_.bounded(5) == 0 ? shown->Btn2() : shown->Btn6());
        return;
    }
    const QList<QPushButton *> modes = shown->modelButtons();
    // Ten equal cases: 1 off, 1 on, 2 a direct mode button, 1 fan step, 1 mode step, 2 the picker
    // and 2 the information screen.
    switch (random_.bounded(10)) {
    case 0:
        figures_.commands += tapCommand(shown->Btn2()); // off
        break;
    case 1:
        figures_.commands += tapCommand(shown->Btn6()); // on again
        break;
    case 2:
    case 3:
        // value() gives null for an index outside the list, and tap() ignores null.
        figures_.commands += tapCommand(modes.value(int(random_.bounded(modes.size()))));
        break;
    case 4:
        figures_.commands += tapCommand(shown->Btn4()); // fan-speed step
        break;
    case 5:
        figures_.commands += tapCommand(shown->Btn5()); // mode step
        break;
    case 6:
    case 7:
        tap(shown->Btn3()); // opens the picker; the next tap sets or dismisses
        break;
    default:
        // The information screen: sends the measurement poll, whose answer is stored.
        figures_.commands += tap(barButton(shown->navigationItem()->rightBarButtonItems()));
        break;
    }
}

// Brings everything back to normal, then proves the app still polls and carries out a command. It
// takes the memory figures, leaves the panel so its record is stored, checks that stored record
// against the unit, and audits the schedule runs.
void SoakRun::finish() {
    // Everything back to normal: no fault, both servers up, the panel on top.
    rig_.gateway().setFaults({});
    if (!rig_.gateway().isRunning())
        restartGateway();
    if (!rig_.service().isRunning())
        restartService();
    auto *navigation = delegate_->listScreen()->navigationController();
    // Taps back from the information screen until the panel is on top or 5 s pass.
    waitFor(
        [&] {
            if (navigation->topViewController() == panel())
                return true;
            if (auto *info =
                    qobject_cast<control::InfoViewController *>(navigation->topViewController()))
                tap(barButton(info->navigationItem()->leftBarButtonItems()));
            return navigation->topViewController() == panel();
        },
        5000);
    // A recovery still pending from the last episode must end within 5 s.
    if (awaitingRecovery_ && !waitFor([this] { return !awaitingRecovery_; }, 5000))
        fail(QStringLiteral("no state answer within 5 s of the last fault ending"));

    // The app still answers: a state poll is decoded and the unit's values show...
    const int answersBefore = stateAnswersSeen_;
    figures_.finalPollDecoded = waitFor([&] { return stateAnswersSeen_ > answersBefore; }, 5000);
    if (!figures_.finalPollDecoded)
        fail(QStringLiteral("no final state answer"));
    // ...and a command is carried out and echoed.
    ControlDeviceViewController *shown = panel();
    // If the unit is off it is switched on first, because the mode change below only runs while
    // the unit is on.
    if (shown && shown->device()->state() == 0) {
        const int echoes = echoesSeen_;
        tap(shown->Btn6());
        waitFor([&] { return echoesSeen_ > echoes && shown->device()->state() == 1; }, 5000);
    }
    // Switches between heating and cooling, whichever the unit is not in, and waits until an echo
    // has come, the gateway holds the mode and the record shows it.
    if (shown && shown->device()->state() == 1) {
        const bool heating = shown->device()->modelIndex() == quint64(modbus::mode::Heating);
        const int wanted = heating ? modbus::mode::Cooling : modbus::mode::Heating;
        const int echoes = echoesSeen_;
        tap(heating ? shown->coldBtn2() : shown->hotBtn4());
        figures_.finalCommandEchoed = waitFor(
            [&] {
                return echoesSeen_ > echoes &&
                       rig_.gateway().registers(openUnit_)->mode == wanted &&
                       shown->device()->modelIndex() == quint64(wanted);
            },
            5000);
    }
    // finalCommandEchoed is never set when the unit could not be switched on, so that case also
    // fails here.
    if (!figures_.finalCommandEchoed)
        fail(QStringLiteral("the final command was not carried out and echoed"));
    figures_.rssEndKiB = residentKiB();
    figures_.rssAnonEndKiB = statusKiB("RssAnon");
    figures_.rssFileEndKiB = statusKiB("RssFile");
    figures_.heapEndKiB = heapInUseKiB();
    figures_.heapFreeEndKiB = qint64(mallinfo2().fordblks / 1024);
    figures_.windowObjectsEnd = windowObjects();

    // Leaving the panel hands its record back to the list, which stores it; the agent may poll
    // the unit from then on.
    panelHoldsUnit_ = false;
    // While the panel held the open unit, the agent must not have sent it a single frame.
    if (figures_.agentFramesToOpenUnit > 0)
        fail(QStringLiteral("the agent sent %1 frames to the unit the panel had open")
                 .arg(figures_.agentFramesToOpenUnit));
    // Taps the panel's back button and waits for it to be gone.
    if (shown) {
        tap(barButton(shown->navigationItem()->leftBarButtonItems()));
        if (!waitFor([this] { return panel() == nullptr; }, 5000))
            fail(QStringLiteral("the panel did not close"));
    }
    checkStoredFile("after leaving the panel");
    platform::UserDefaults reader(dir_.filePath(QStringLiteral("defaults.json")));
    const auto stored = registry::DeviceListStorage(reader).load().devices;
    const UnitRegisters registers = *rig_.gateway().registers(openUnit_);
    // The stored record of the open unit must match the gateway's mode and power at this point.
    if (stored.size() != seed_.size() || stored.first()->modelIndex() != registers.mode ||
        stored.first()->state() != registers.power)
        fail(QStringLiteral("the record stored on leaving is not the unit's last state"));
    // Runs last because it stops the agent.
    checkScheduleRuns();
}

// Sets up, warms up, then repeats episodes until the duration ends or 20 failures are recorded,
// finishes, checks recovery time and memory growth, and tears down. Every path returns the
// figures, with failures listed in them.
SoakFigures SoakRun::run() {
    clock_.start();
    if (!setUp()) {
        tearDown();
        return figures_;
    }
    const qint64 total = options_.duration.count();
    // Warm-up: a tenth of the run (at most a minute) with commands and no faults; resident
    // memory is measured from its end.
    const qint64 warmUp = std::min<qint64>(60'000, total / 10);
    // The warm-up is a tenth of the run and at most a minute: a 5-minute run (300,000 ms) warms up
    // for 30,000 ms.
    paceWithTaps(warmUp);
    // All start figures are taken after the warm-up, so memory that the app allocates once at
    // start-up is not counted as growth.
    figures_.rssStartKiB = residentKiB();
    figures_.rssAnonStartKiB = statusKiB("RssAnon");
    figures_.rssFileStartKiB = statusKiB("RssFile");
    figures_.heapStartKiB = heapInUseKiB();
    figures_.windowObjectsStart = windowObjects();
    // A progress line is printed about once a minute of elapsed run time.
    qint64 nextReport = 60'000;

    static constexpr Episode Episodes[] = {
        Episode::Delay,          Episode::Silence,        Episode::CloseAfter,  Episode::Refuse,
        Episode::Garbage,        Episode::Exception,      Episode::Split,       Episode::Pair,
        Episode::GatewayRestart, Episode::ServiceRestart, Episode::SlowService, Episode::WallRemote,
        Episode::RefusingUnit,   Episode::AgentOverMqtt};
    // Each pass: new measurements, a random episode with taps, the recovery wait, more taps and a
    // settle check.
    while (clock_.elapsed() < total && figures_.failures.size() < 20) {
        changeMeasurements();
        const Episode episode = Episodes[random_.bounded(int(std::size(Episodes)))];
        if (options_.verbose)
            std::printf("%7.1f s: %s\n", clock_.elapsed() / 1000.0,
                        qPrintable(episodeName(episode)));
        beginEpisode(episode);
        if (episode == Episode::AgentOverMqtt) {
            // The panel's taps go on between the episode's own steps.
            if (!agentMqtt_)
                agentMqtt_ = std::make_unique<AgentMqttEpisode>(rig_.gateway(), rig_.gatewayPort(),
                                                                rig_.endpoint(),
                                                                options_.pollInterval, random_);
            // The MQTT episode is created once and reused; its steps pace with ordinary taps and
            // add failures straight to the figures' list.
            agentMqtt_->run([this](qint64 ms) { paceWithTaps(ms); }, &figures_.failures);
        } else if (episode == Episode::WallRemote) {
            // Remote changes between the taps of the episode.
            for (int change = 0; change < 3; ++change) {
                // Three remote changes, each after 300 to 1299 ms of taps.
                paceWithTaps(300 + random_.bounded(1000));
                remoteChange();
            }
        } else {
            // One to four seconds of taps, with bursts, while the fault is active.
            paceWithTaps(1000 + random_.bounded(3000), true);
        }
        endEpisode(episode);
        // Recovery is timed with no taps in the way; a panel that has not recovered after 5 s
        // counts as a failure.
        if (!waitFor([this] { return !awaitingRecovery_; }, 5000)) {
            fail(QStringLiteral("no state answer within 5 s after the %1 episode ended")
                     .arg(episodeName(episode)));
            // Cleared so taps resume and the next episode's recovery is not credited to this one.
            awaitingRecovery_ = false;
        }
        // One to four seconds of ordinary taps with no fault before the settle check.
        paceWithTaps(1000 + random_.bounded(3000));
        settleAndCheck();
        // nextReport grows by a minute after each line, so a slow pass gives one line, not
        // several.
        if (clock_.elapsed() >= nextReport) {
            std::printf("soak: %3lld s  polls %d  commands %d  faults %d  RSS %lld KiB (anonymous "
                        "%lld, files %lld)  heap %lld KiB  window objects %d\n",
                        static_cast<long long>(clock_.elapsed() / 1000), figures_.pollsAnswered,
                        figures_.commands, figures_.recoveries,
                        static_cast<long long>(residentKiB()),
                        static_cast<long long>(statusKiB("RssAnon")),
                        static_cast<long long>(statusKiB("RssFile")),
                        static_cast<long long>(heapInUseKiB()), windowObjects());
            std::fflush(stdout);
            nextReport += 60'000;
        }
    }
    finish();
    figures_.seconds = clock_.elapsed() / 1000;

    // Three poll intervals in all: with a 1000 ms interval the worst recovery allowed is 3000 ms.
    const qint64 bound = 2 * options_.pollInterval.count() + options_.pollInterval.count();
    if (figures_.worstRecoveryMs > bound)
        fail(QStringLiteral("worst recovery %1 ms is more than two polls (%2 ms with one poll's "
                            "round trip allowed)")
                 .arg(figures_.worstRecoveryMs)
                 .arg(bound));
    // A last recovery outside 0 to the bound fails, including a negative value.
    if (figures_.lastRecoveryMs < 0 || figures_.lastRecoveryMs > bound)
        fail(QStringLiteral("the last fault's recovery took %1 ms").arg(figures_.lastRecoveryMs));
    // What the app holds: the live heap, and the anonymous resident memory once the allocator
    // has given back the free memory it keeps (file-backed pages come and go with what has been
    // drawn and are not counted).
    malloc_trim(0);
    // Read after the trim, so free memory the allocator had kept is not counted as growth.
    figures_.rssAnonTrimmedKiB = statusKiB("RssAnon");
    // A negative limit turns both growth checks off; otherwise the live heap and the trimmed
    // anonymous resident memory may each grow by at most that many KiB since the warm-up.
    if (options_.maxRssGrowthKiB >= 0) {
        if (figures_.heapEndKiB - figures_.heapStartKiB > options_.maxRssGrowthKiB)
            fail(QStringLiteral("the live heap grew by %1 KiB")
                     .arg(figures_.heapEndKiB - figures_.heapStartKiB));
        if (figures_.rssAnonTrimmedKiB - figures_.rssAnonStartKiB > options_.maxRssGrowthKiB)
            fail(QStringLiteral("anonymous resident memory grew by %1 KiB, after a trim")
                     .arg(figures_.rssAnonTrimmedKiB - figures_.rssAnonStartKiB));
    }
    tearDown();
    return figures_;
}

} // namespace splitac::soak
