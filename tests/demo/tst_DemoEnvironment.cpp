/*
 * Tests for the demo environment against a list screen backed by its own defaults file. Starting
 * the environment opens a loopback gateway and a checksum service, and placeDemoDevice adds or
 * updates one demo row in the list. The tests check that the row follows the gateway's port across
 * runs, is never duplicated, and is reset to the fresh unit's switched-off state.
 */
#include "demo/DemoEnvironment.h"
#include "gateway/SimulatedGateway.h"
#include "platform/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "registry/DeviceListModel.h"
#include "registry/ui/EquipmentViewController.h"

#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace splitac;

namespace {

// The list screen in a window, over a list of its own (the seed unit alone at first).
struct ListScreen {
    // Members are built in order: the temporary directory, then the defaults file inside it, then
    // the model over the defaults, then the list screen over the model.
    QTemporaryDir dir;
    platform::UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
    registry::DeviceListModel model{defaults};
    platform::ui::Window window;
    registry::EquipmentViewController *list = new registry::EquipmentViewController(model);

    ListScreen() { window.setRootViewController(new platform::ui::NavigationController(list)); }
};

} // namespace

class TestDemoEnvironment : public QObject {
    Q_OBJECT
private slots:
    void demoUnitPointsAtTheLoopbackGatewayAndIsPlacedOnce() {
        ListScreen screen;
        registry::EquipmentViewController *list = screen.list;

        {
            demo::DemoEnvironment demo;
            // start returns a false value on success.
            QVERIFY(!demo.start());
            QVERIFY(demo.gatewayPort() != 0);
            QVERIFY(demo.checksumServiceUrl().startsWith(QStringLiteral("http://127.0.0.1:")));
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, demo.gatewayPort());
            QVERIFY(probe.waitForConnected(5000));
            demo.placeDemoDevice(*list);
            // Placing twice still leaves one demo row.
            demo.placeDemoDevice(*list);
            QCOMPARE(list->Devices().size(), 2); // the seed and one demo unit
            QCOMPARE(list->Devices().last()->ip(), QStringLiteral("127.0.0.1"));
            QCOMPARE(list->Devices().last()->port(), qint64(demo.gatewayPort()));
        }
        // The next demo run gets new ports; the same row follows them.
        demo::DemoEnvironment next;
        QVERIFY(!next.start());
        next.placeDemoDevice(*list);
        QCOMPARE(list->Devices().size(), 2);
        QCOMPARE(list->Devices().last()->port(), qint64(next.gatewayPort()));
        QCOMPARE(list->Devices().last()->deviceName(), demo::DemoEnvironment::DemoDeviceName);
    }

    void theDemoUnitStartsSwitchedOffAndItsRowSaysSo() {
        ListScreen screen;
        registry::EquipmentViewController *list = screen.list;

        demo::DemoEnvironment demo;
        QVERIFY(!demo.start());
        const auto registers = demo.gateway().registers(demo.demoUnit());
        QVERIFY(registers);
        QCOMPARE(registers->power, 0);
        QCOMPARE(*registers, demo::DemoEnvironment::initialRegisters());

        // A row left switched on by an earlier run (same port, even) is reset to the fresh unit.
        auto stale = demo.demoDevice();
        stale->setState(1);
        stale->setModelIndex(4);
        list->addDeviceWithUserObj(stale);
        demo.placeDemoDevice(*list);
        QCOMPARE(list->Devices().size(), 2);
        QCOMPARE(list->Devices().last()->state(), 0);
        QCOMPARE(*list->Devices().last(), *demo.demoDevice());
    }
};

QTEST_MAIN(TestDemoEnvironment)
#include "tst_DemoEnvironment.moc"
