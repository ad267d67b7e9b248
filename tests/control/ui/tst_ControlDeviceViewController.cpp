#include "control/ui/ControlDeviceViewController.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "support/OfflineRun.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTest>

#include <cstdio>

using namespace splitac;
using control::ControlDeviceViewController;
using platform::ui::AlertController;

namespace {

std::shared_ptr<registry::Device> unit() {
    auto device = std::make_shared<registry::Device>();
    device->setIp(QStringLiteral("127.0.0.2"));
    device->setEUI(QStringLiteral("0006F000A9730100"));
    device->setStation(QStringLiteral("01"));
    return device;
}

QList<AlertController *> alertsIn(QWidget *window) {
    return window->findChildren<AlertController *>(QString(), Qt::FindDirectChildrenOnly);
}

// In a network namespace with no network: two orders, then print how many alerts came up.
int runOfflineOrders(int argc, char **argv) {
    QApplication app(argc, argv);
    platform::ui::Window window;
    auto *panel = new ControlDeviceViewController;
    panel->setDevice(unit());
    window.setRootViewController(new platform::ui::NavigationController(panel));
    window.show();
    panel->orderOperationWithOrderTag(QStringLiteral("0300000005"));
    panel->orderOperationWithOrderTag(QStringLiteral("0600000001"));
    QDeadlineTimer deadline(20000);
    while (alertsIn(&window).size() < 2 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    for (AlertController *alert : alertsIn(&window))
        std::printf("alert [%s]\n", alert->message().toUtf8().constData());
    std::printf("alerts=%d\n", int(alertsIn(&window).size()));
    return 0;
}

} // namespace

class TestControlDeviceViewController : public QObject {
    Q_OBJECT
private slots:
    void twoOrdersFailingOfflineShowTwoAlerts() {
        QString skip;
        QString errors;
        const QString output =
            testing::runOffline({QStringLiteral("--offline-orders")}, &skip, &errors);
        if (!skip.isEmpty())
            QSKIP(qPrintable(skip));
        QVERIFY2(output.contains(QStringLiteral("alerts=2")), qPrintable(output + errors));
        QCOMPARE(output.count(QStringLiteral("alert [你的网络出现问题,请检查网络!]")), 2);
    }
};

int main(int argc, char **argv) {
    if (argc > 1 && qstrcmp(argv[1], "--offline-orders") == 0)
        return runOfflineOrders(argc, argv);
    QApplication app(argc, argv);
    TestControlDeviceViewController test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ControlDeviceViewController.moc"
