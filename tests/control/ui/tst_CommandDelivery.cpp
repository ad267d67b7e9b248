// The panel as a person uses it, against the in-process gateway and the checksum service behind a
// front that can hold answers back, stop, hang or answer garbage: every tap reaches the unit in
// the order tapped, and every failure is told once and then shown quietly.

#include "checksum/ChecksumService.h"
#include "control/ControlSession.h"
#include "control/OrderCatalogue.h"
#include "control/ui/ControlDeviceViewController.h"
#include "gateway/SimulatedGateway.h"
#include "modbus/Registers.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Window.h"
#include "registry/DeviceListModel.h"
#include "support/PanelRig.h"
#include "support/ReadOnlyFolder.h"
#include "ui/overlay/LumoProgressHUD.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace splitac;
using namespace std::chrono_literals;
using control::ControlDeviceViewController;
using control::ControlSession;
using control::OrderCatalogue;
using tools::gateway::GatewayFaults;
using tools::gateway::UnitAddress;
using tools::gateway::UnitRegisters;

namespace {

using testing::MessageLog;

// The app with one unit (on, cooling, automatic fan, 25 degrees) behind the simulated gateway; the
// panel asks the checksum service through the front. Panels poll every `poll` and count a reply
// missing after 1 s.
class Rig : public testing::PanelRig {
public:
    // portBeyond16Bits stores the gateway's port plus 65536, as a hand-edited file might.
    explicit Rig(std::chrono::milliseconds poll = 300ms, bool portBeyond16Bits = false,
                 bool gatewayUp = true,
                 std::chrono::milliseconds lifetime = ControlSession::CommandLifetime) {
        testing::PanelRigOptions options;
        options.registers.mode = modbus::mode::Cooling;
        options.registers.fanSpeed = modbus::fan::Automatic;
        options.registers.setTemperature = 25;
        options.gatewayUp = gatewayUp;
        options.pollInterval = poll;
        options.commandLifetime = lifetime;
        options.record = [portBeyond16Bits](registry::Device &device) {
            if (portBeyond16Bits)
                device.setPort(device.port() + 65536);
            device.setState(1);
            device.setModelIndex(modbus::mode::Cooling);
            device.setTemp(25);
        };
        startApp(options);
    }
};

QString stationAnd(const QString &order) {
    return testing::UnitRig::stationAnd(order);
}

} // namespace

class TestCommandDelivery : public QObject {
    Q_OBJECT
private slots:
    void twoTapsAnsweredInReverseEndInTheStateTappedLast() {
        Rig rig;
        ControlDeviceViewController *panel = rig.openPanel();
        QTRY_VERIFY(panel->session()->isConnected());
        // The first tap's checksum answer comes after the second tap.
        rig.front().hold(stationAnd(OrderCatalogue::ModeAutomaticOrder));
        Rig::tap(panel->autoBtn1());
        QTRY_VERIFY(rig.front().values().contains(stationAnd(OrderCatalogue::ModeAutomaticOrder)));
        Rig::tap(panel->hotBtn4());
        rig.front().release(stationAnd(OrderCatalogue::ModeAutomaticOrder));
        QTRY_COMPARE(rig.commandsReceived(), (QStringList{OrderCatalogue::ModeAutomaticOrder,
                                                          OrderCatalogue::ModeHeatingOrder}));
        QTRY_COMPARE(rig.registers().mode, quint16(modbus::mode::Heating));
        QTRY_COMPARE(ControlDeviceViewController::backgroundColorOf(panel->hotBtn4()),
                     ControlDeviceViewController::ActiveColor);
        QCOMPARE(panel->device()->modelIndex(), quint64(modbus::mode::Heating));
    }

    void twoTapsWhileTheGatewayHasClosedTheConnectionBothArriveInOrder() {
        Rig rig(1h); // polls only when the test asks
        ControlDeviceViewController *panel = rig.openPanel();
        QTRY_VERIFY(panel->session()->isConnected());
        GatewayFaults closing;
        closing.closeAfterFrames = 1;
        rig.gateway().setFaults(closing);
        // A poll goes through and the gateway closes the connection after it.
        panel->session()->getState();
        QTRY_VERIFY(rig.gateway().connectionCount() == 0 && !panel->session()->isConnected());
        rig.gateway().setFaults({});
        rig.front().hold(stationAnd(OrderCatalogue::PowerOff));
        Rig::tap(panel->Btn2());
        QTRY_COMPARE(rig.front().waiting(), 1);
        Rig::tap(panel->hotBtn4());
        // Both answers come together: the second is asked for the moment the first is answered.
        rig.front().release(stationAnd(OrderCatalogue::PowerOff));
        QTRY_COMPARE(rig.commandsReceived(),
                     (QStringList{OrderCatalogue::PowerOff, OrderCatalogue::ModeHeatingOrder}));
        QCOMPARE(rig.registers().power, quint16(0));
        QCOMPARE(rig.registers().mode, quint16(modbus::mode::Heating));
        QTRY_COMPARE(panel->settingTempLabel()->text(), QStringLiteral("待机"));
    }

    void tapsWhileTheGatewayKeepsClosingStillReachTheUnit() {
        Rig rig;
        ControlDeviceViewController *panel = rig.openPanel();
        QTRY_VERIFY(panel->session()->isConnected());
        GatewayFaults closing;
        closing.closeAfterFrames = 1;
        rig.gateway().setFaults(closing);
        Rig::tap(panel->autoBtn1());
        Rig::tap(panel->Btn4()); // fan speed: low after automatic
        Rig::tap(panel->hotBtn4());
        // Whatever frames the closing connections swallowed go out again with the next polls.
        QTRY_COMPARE_WITH_TIMEOUT(rig.registers().mode, quint16(modbus::mode::Heating), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(panel->session()->unconfirmedCommands().isEmpty(), 15000);
        const QStringList commands = rig.commandsReceived();
        QVERIFY2(commands.indexOf(OrderCatalogue::ModeAutomaticOrder) <
                     commands.lastIndexOf(OrderCatalogue::ModeHeatingOrder),
                 qPrintable(commands.join(u' ')));
        QCOMPARE(rig.registers().fanSpeed, quint16(modbus::fan::Low));
    }

    void aTapWhileTheFirstConnectIsUnderWayReachesTheGateway() {
        Rig rig;
        ControlDeviceViewController *panel = rig.openPanel();
        // At once, before the first connection is up.
        QVERIFY(!panel->session()->isConnected());
        Rig::tap(panel->Btn2());
        QTRY_COMPARE(rig.commandsReceived(), QStringList{OrderCatalogue::PowerOff});
        QCOMPARE(rig.gateway().statistics().connectionsAccepted, 1);
        QTRY_COMPARE(panel->settingTempLabel()->text(), QStringLiteral("待机"));
    }

    void checksumServiceFailures_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        const QString unreachable = QStringLiteral("指令未发送/校验服务无法连接,将在");
        QTest::newRow("refusing") << QStringLiteral("refusing") << unreachable;
        QTest::newRow("never answering") << QStringLiteral("hanging") << unreachable;
        QTest::newRow("answering garbage")
            << QStringLiteral("garbage") << QStringLiteral("指令未发送/校验服务应答无效,将在");
    }
    void checksumServiceFailures() {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        // The tap lives long enough to see three failed polls and the service come back.
        Rig rig(300ms, false, true, 120s);
        ControlDeviceViewController *panel = rig.openPanel();
        QTRY_VERIFY(panel->session()->isConnected());
        MessageLog messages(rig.window());
        QSignalSpy offline(panel->session(), &ControlSession::unitOffline);
        if (failure == QStringLiteral("refusing"))
            rig.front().stop();
        else if (failure == QStringLiteral("hanging"))
            rig.front().holdAll(true);
        else
            rig.front().answerWith("<html>maintenance</html>");

        Rig::tap(panel->hotBtn4());
        QTRY_VERIFY_WITH_TIMEOUT(!messages.texts.isEmpty(), 15000);
        // It says for how long the tap will still be tried.
        QVERIFY2(messages.texts.first().startsWith(message) &&
                     messages.texts.first().endsWith(QStringLiteral("秒内重试")),
                 qPrintable(messages.texts.first()));
        message = messages.texts.first();
        // Polls fail too, and three of them show the unit offline; no further message comes.
        QTRY_COMPARE_WITH_TIMEOUT(panel->settingTempLabel()->text(), QStringLiteral("设备离线"),
                                  30000);
        QTRY_VERIFY_WITH_TIMEOUT(offline.size() >= 2, 15000);
        QCOMPARE(messages.texts, QStringList{message});
        QCOMPARE(rig.registers().mode, quint16(modbus::mode::Cooling));

        // The service is back: the state shows again and the tap reaches the unit.
        if (failure == QStringLiteral("refusing"))
            QVERIFY(rig.front().start());
        else if (failure == QStringLiteral("hanging"))
            rig.front().holdAll(false);
        else
            rig.front().answerWith(std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(rig.registers().mode, quint16(modbus::mode::Heating), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(panel->settingTempLabel()->text(), QStringLiteral("25\u02DAC"),
                                  15000);
        QCOMPARE(messages.texts, QStringList{message});
    }

    // Counted in frames, not seconds: the label changes with the third unanswered frame.
    void offlineComesExactlyWithTheThirdUnansweredFrame() {
        Rig rig(1h); // polls only when the test asks
        ControlDeviceViewController *panel = rig.openPanel();
        ControlSession *session = panel->session();
        QSignalSpy decoded(session, &ControlSession::replyDecoded);
        session->getState();
        QTRY_COMPARE(decoded.size(), 1);
        GatewayFaults silent;
        silent.silent = true;
        rig.gateway().setFaults(silent);
        for (int frame = 1; frame <= 4; ++frame) {
            session->getState();
            QTRY_COMPARE(session->countError(), frame);
            QCOMPARE(panel->settingTempLabel()->text() == QStringLiteral("设备离线"), frame >= 3);
        }
        rig.gateway().setFaults({});
        session->getState();
        QTRY_COMPARE(panel->settingTempLabel()->text(), QStringLiteral("25\u02DAC"));
        QCOMPARE(session->countError(), 0);
    }

    // A tap while the gateway is down waits for it only within its lifetime.
    void aTapWhileTheGatewayIsDownLivesOnlyItsLifetime_data() {
        QTest::addColumn<bool>("backWithin");
        QTest::newRow("gateway back within the lifetime") << true;
        QTest::newRow("gateway back after it") << false;
    }
    void aTapWhileTheGatewayIsDownLivesOnlyItsLifetime() {
        QFETCH(bool, backWithin);
        Rig rig(300ms, false, false, 3s);
        ControlDeviceViewController *panel = rig.openPanel();
        QTRY_COMPARE(rig.messages(), QStringList{QStringLiteral("连接服务器失败/")});
        QSignalSpy ended(panel->session(), &ControlSession::commandEnded);
        Rig::tap(panel->Btn2());
        // The failed connect of the tap is told again, with whether it will still be sent.
        QTRY_COMPARE(rig.messagesTitled(QStringLiteral("连接服务器失败")).size(), 2);
        QVERIFY2(rig.messages().at(1).contains(QStringLiteral("秒内重试")),
                 qPrintable(rig.messages().at(1)));
        if (backWithin) {
            QVERIFY(rig.startGateway());
            QTRY_COMPARE(rig.commandsReceived(), QStringList{OrderCatalogue::PowerOff});
            QTRY_COMPARE(panel->settingTempLabel()->text(), QStringLiteral("待机"));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 10000);
            QCOMPARE(rig.messagesTitled(QStringLiteral("指令未生效")),
                     QStringList{QStringLiteral("指令未生效/电源 关机,设备未应答")});
            rig.shotOfMessage(QStringLiteral("指令未生效"), QStringLiteral("command-expired.png"));
            QVERIFY(rig.startGateway());
            QTRY_COMPARE(panel->settingTempLabel()->text(), QStringLiteral("25\u02DAC"));
        }
        // Polls later, the tap went out once or never, and nothing more was told.
        const int polls = rig.requestsFor(OrderCatalogue::StatePoll);
        QTRY_VERIFY(rig.requestsFor(OrderCatalogue::StatePoll) >= polls + 4);
        QCOMPARE(rig.commandsReceived(),
                 backWithin ? QStringList{OrderCatalogue::PowerOff} : QStringList{});
        QCOMPARE(rig.registers().power,
                 quint16(backWithin ? modbus::power::Off : modbus::power::On));
        QCOMPARE(rig.messages().size(), backWithin ? 2 : 3);
    }

    // A unit that keeps a value of its own: the tap is written at most three times, told once,
    // the panel shows what the unit holds, and a later change on the unit stays.
    void aUnitThatKeepsAnotherValueIsToldOnceAndLeftAlone_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("writes");
        QTest::addColumn<QString>("message");
        QTest::newRow("clamps the set temperature")
            << QStringLiteral("clamp") << 1
            << QStringLiteral("指令未生效/设定温度 30\u02DAC,设备保持 28\u02DAC");
        QTest::newRow("keeps its mode and says so")
            << QStringLiteral("keep") << 1 << QStringLiteral("指令未生效/模式 制热,设备保持 制冷");
        QTest::newRow("drops the write without a word")
            << QStringLiteral("drop") << 3 << QStringLiteral("指令未生效/模式 制热,设备保持 制冷");
    }
    void aUnitThatKeepsAnotherValueIsToldOnceAndLeftAlone() {
        QFETCH(QString, fault);
        QFETCH(int, writes);
        QFETCH(QString, message);
        Rig rig;
        ControlDeviceViewController *panel = rig.openPanel();
        QTRY_COMPARE(panel->settingTempLabel()->text(), QStringLiteral("25\u02DAC"));
        GatewayFaults faults;
        faults.setTemperatureCeiling = fault == QStringLiteral("clamp") ? 28 : 0;
        faults.keepSettings = fault == QStringLiteral("keep");
        faults.ignoreWrites = fault == QStringLiteral("drop");
        rig.gateway().setFaults(faults);
        const bool temperature = fault == QStringLiteral("clamp");
        if (temperature) {
            Rig::tap(panel->Btn3());
            for (int i = 0; i < 15; ++i) // to the last row, 30 degrees
                QTest::keyClick(panel->pickerView(), Qt::Key_Down);
            Rig::tap(panel->settingTempBtn());
        } else {
            Rig::tap(panel->hotBtn4());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!rig.messagesTitled(QStringLiteral("指令未生效")).isEmpty(),
                                 15000);
        QCOMPARE(rig.messagesTitled(QStringLiteral("指令未生效")), QStringList{message});
        rig.shotOfMessage(QStringLiteral("指令未生效"),
                          QStringLiteral("command-not-taken-%1.png").arg(fault));
        // The panel shows what the unit holds.
        if (temperature) {
            QTRY_COMPARE(panel->settingTempLabel()->text(), QStringLiteral("28\u02DAC"));
            QVERIFY(panel->pickerView()->isHidden());
        } else {
            QTRY_COMPARE(ControlDeviceViewController::backgroundColorOf(panel->coldBtn2()),
                         ControlDeviceViewController::ActiveColor);
        }
        // A change on the unit's own remote is shown and left alone.
        rig.gateway().setFaults({});
        rig.gateway().setRegister(rig.unit(), modbus::reg::SetTemperature, 20);
        rig.gateway().setRegister(rig.unit(), modbus::reg::Mode, modbus::mode::Drying);
        QTRY_COMPARE(panel->settingTempLabel()->text(), QStringLiteral("20\u02DAC"));
        QTRY_COMPARE(ControlDeviceViewController::backgroundColorOf(panel->removeDryBtn3()),
                     ControlDeviceViewController::ActiveColor);
        const int polls = rig.requestsFor(OrderCatalogue::StatePoll);
        QTRY_VERIFY(rig.requestsFor(OrderCatalogue::StatePoll) >= polls + 4);
        QCOMPARE(rig.commandsReceived().size(), writes);
        QCOMPARE(rig.registers().setTemperature, quint16(20));
        QCOMPARE(rig.registers().mode, quint16(modbus::mode::Drying));
        QCOMPARE(rig.messagesTitled(QStringLiteral("指令未生效")).size(), 1);
    }

    // A checksum service that answers a byte every 2 s fails the tap at its deadline, and the
    // next tap is not held up behind it.
    void aTricklingChecksumServiceFailsATapAtItsDeadline() {
        Rig rig(1h); // polls only when the test asks
        ControlDeviceViewController *panel = rig.openPanel();
        QTRY_VERIFY(panel->session()->isConnected());
        rig.front().trickle(2s);
        QElapsedTimer clock;
        clock.start();
        Rig::tap(panel->hotBtn4());
        QTRY_VERIFY_WITH_TIMEOUT(!rig.messagesTitled(QStringLiteral("指令未发送")).isEmpty(),
                                 10000);
        QVERIFY2(clock.elapsed() < 3500, qPrintable(QString::number(clock.elapsed())));
        rig.front().trickle(std::nullopt);
        Rig::tap(panel->Btn4()); // fan speed: low after automatic
        QTRY_VERIFY_WITH_TIMEOUT(rig.commandsReceived().contains(OrderCatalogue::SpeedLowOrder),
                                 1000);
        QCOMPARE(rig.messagesTitled(QStringLiteral("指令未发送")).size(), 1);
    }

    // A list that cannot be stored is told once over many polls, and again only after a save
    // has succeeded in between.
    void aListThatCannotBeStoredIsToldOnce() {
        Rig rig;
        ControlDeviceViewController *panel = rig.openPanel();
        QTRY_VERIFY(panel->session()->isConnected());
        const QString folder = QFileInfo(rig.path()).absolutePath();
        // The information screen makes every poll store the measurements.
        Rig::tap(Rig::barButton(panel->navigationItem()->rightBarButtonItems()));
        const QString alert = QStringLiteral("alert:保存失败");
        {
            testing::ReadOnlyFolder readOnly(folder);
            if (!readOnly.isReadOnly())
                QSKIP("the folder could not be made read-only here");
            rig.gateway().setRegister(rig.unit(), modbus::reg::Current, 1234);
            const int polls = rig.requestsFor(OrderCatalogue::MeasurementPoll);
            // As many polls as two minutes bring at the usual 5 s.
            QTRY_VERIFY_WITH_TIMEOUT(rig.requestsFor(OrderCatalogue::MeasurementPoll) >= polls + 24,
                                     30000);
            QCOMPARE(rig.messagesTitled(alert).size(), 1);
            rig.shot(QStringLiteral("save-failed-once.png"));
        }
        // A save succeeds again, and the next failure is told again.
        rig.gateway().setRegister(rig.unit(), modbus::reg::Current, 1300);
        QTRY_COMPARE(rig.stored().first()->current(), 1300);
        testing::ReadOnlyFolder readOnlyAgain(folder);
        rig.gateway().setRegister(rig.unit(), modbus::reg::Current, 1400);
        QTRY_COMPARE(rig.messagesTitled(alert).size(), 2);
    }

    void leavingByEachPathStoresOnce_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("back button") << QStringLiteral("back");
        QTest::newRow("window closed") << QStringLiteral("close");
        QTest::newRow("popped by the navigation") << QStringLiteral("pop");
    }
    void leavingByEachPathStoresOnce() {
        QFETCH(QString, path);
        Rig rig;
        QPointer<ControlDeviceViewController> panel = rig.openPanel();
        Rig::tap(panel->hotBtn4());
        QTRY_COMPARE(panel->device()->modelIndex(), quint64(modbus::mode::Heating));
        QSignalSpy stored(rig.delegate()->deviceList(), &registry::DeviceListModel::devicesChanged);
        if (path == QStringLiteral("back"))
            QTest::mouseClick(
                testing::AppUnderTest::barButton(panel->navigationItem()->leftBarButtonItems()),
                Qt::LeftButton);
        else if (path == QStringLiteral("close"))
            rig.window()->close();
        else
            rig.navigation()->popViewControllerAnimated(false);
        QTRY_VERIFY(!panel || panel->session()->isClosed());
        QTRY_COMPARE(rig.gateway().connectionCount(), 0);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(rig.stored().first()->modelIndex(), quint64(modbus::mode::Heating));
        // Closing the window and then popping leaves it at one write.
        if (panel)
            rig.navigation()->popViewControllerAnimated(false);
        QTRY_VERIFY(!panel);
        QCOMPARE(stored.size(), 1);
    }

    void aStoredPortOutsideTheTcpRangeIsRefused() {
        // Cut to 16 bits, the stored port would reach the gateway.
        Rig rig(300ms, true);
        ControlDeviceViewController *panel = rig.openPanel();
        const qint64 stored = panel->device()->port();
        QVERIFY(stored > 65535);
        QTRY_COMPARE(rig.toastText(), QStringLiteral("无法连接设备"));
        QCOMPARE(overlay::LumoProgressHUD::HUDForView(rig.window())->detailsLabelText(),
                 QStringLiteral("设备端口%1不在1到65535之间,请删除后重新添加").arg(stored));
        QCOMPARE(panel->settingTempLabel()->text(), QStringLiteral("设备离线"));
        QVERIFY(!panel->session()->isPolling());
        // A tap tries nothing either: no socket was ever made.
        QSignalSpy failed(panel->session(), &ControlSession::connectFailed);
        Rig::tap(panel->Btn2());
        QTRY_COMPARE(failed.size(), 1);
        QVERIFY(!panel->session()->clientSocket());
        QCOMPARE(rig.gateway().statistics().connectionsAccepted, 0);
    }
};

QTEST_MAIN(TestCommandDelivery)
#include "tst_CommandDelivery.moc"
