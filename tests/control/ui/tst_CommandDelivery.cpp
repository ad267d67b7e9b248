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
#include "support/AppUnderTest.h"
#include "support/ChecksumFront.h"
#include "ui/overlay/LumoProgressHUD.h"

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

const QString EUI = QStringLiteral("0006F000A9730100");
const QString Station = QStringLiteral("01");

// Counts the messages (overlays) put on a window, with their texts.
class MessageCounter : public QObject {
public:
    explicit MessageCounter(QWidget *window) { window->installEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::ChildAdded) {
            // Not whole yet when added: its text is read once the call that made it is done.
            QPointer<QObject> child = static_cast<QChildEvent *>(event)->child();
            QTimer::singleShot(0, this, [this, child] {
                if (auto *hud = qobject_cast<overlay::LumoProgressHUD *>(child.data()))
                    texts << hud->label()->text() + u'/' + hud->detailsLabelText();
            });
        }
        return false;
    }
};

// The app with one unit (on, cooling, automatic fan, 25 degrees) behind the simulated gateway; the
// panel asks the checksum service through the front. Panels poll every `poll` and count a reply
// missing after 1 s.
class Rig : public testing::AppUnderTest {
public:
    // portBeyond16Bits stores the gateway's port plus 65536, as a hand-edited file might.
    explicit Rig(std::chrono::milliseconds poll = 300ms, bool portBeyond16Bits = false) {
        unit_ = *UnitAddress::fromText(EUI, Station);
        UnitRegisters registers;
        registers.mode = modbus::mode::Cooling;
        registers.fanSpeed = modbus::fan::Automatic;
        registers.setTemperature = 25;
        gateway_.addUnit(unit_, registers);
        QVERIFY(gateway_.start() != 0);
        QVERIFY(service_.start(QStringLiteral("127.0.0.1"), 0) != 0);
        front_ = std::make_unique<testing::ChecksumFront>(service_.port());

        auto device = std::make_shared<registry::Device>();
        device->setDeviceName(QStringLiteral("客厅"));
        device->setIp(QStringLiteral("127.0.0.1"));
        device->setPort(gateway_.port() + (portBeyond16Bits ? 65536 : 0));
        device->setEUI(EUI);
        device->setStation(Station);
        device->setState(1);
        device->setModelIndex(modbus::mode::Cooling);
        device->setTemp(25);
        start({device}, *net::ChecksumEndpoint::fromString(front_->url()),
              [poll](app::AppDelegate &delegate) { delegate.setPanelTimingForTesting(poll, 1s); });
    }

    tools::gateway::SimulatedGateway &gateway() { return gateway_; }
    testing::ChecksumFront &front() { return *front_; }
    UnitRegisters registers() const { return *gateway_.registers(unit_); }
    QStringList commandsReceived() const {
        QStringList commands;
        for (const QString &request : gateway_.receivedRequests()) {
            if (request.mid(2, 2) == QStringLiteral("06"))
                commands << request.mid(2);
        }
        return commands;
    }

private:
    UnitAddress unit_;
    tools::gateway::SimulatedGateway gateway_;
    tools::checksum::ChecksumService service_;
    std::unique_ptr<testing::ChecksumFront> front_;
};

QString stationAnd(const QString &order) {
    return Station + order;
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
        const QString unreachable = QStringLiteral("指令未发送/校验服务无法连接,稍后自动重发");
        QTest::newRow("refusing") << QStringLiteral("refusing") << unreachable;
        QTest::newRow("never answering") << QStringLiteral("hanging") << unreachable;
        QTest::newRow("answering garbage")
            << QStringLiteral("garbage")
            << QStringLiteral("指令未发送/校验服务应答无效,稍后自动重发");
    }
    void checksumServiceFailures() {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        Rig rig;
        ControlDeviceViewController *panel = rig.openPanel();
        QTRY_VERIFY(panel->session()->isConnected());
        MessageCounter messages(rig.window());
        QSignalSpy offline(panel->session(), &ControlSession::unitOffline);
        if (failure == QStringLiteral("refusing"))
            rig.front().stop();
        else if (failure == QStringLiteral("hanging"))
            rig.front().holdAll(true);
        else
            rig.front().answerWith("<html>maintenance</html>");

        Rig::tap(panel->hotBtn4());
        QTRY_VERIFY_WITH_TIMEOUT(messages.texts.contains(message), 15000);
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
