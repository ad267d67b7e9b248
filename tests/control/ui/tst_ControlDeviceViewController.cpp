/*
 * Checks that repeated offline failures raise only one alert, by running the scenario as a
 * separate run and reading what it prints. When started with --offline-orders, main hands control
 * to runOfflineOrders instead of the test runner. That run builds a window whose panel controls a
 * unit at 127.0.0.2. It sends a command, twelve polls and a second command, waiting after each for
 * one more checksumServiceOffline signal. It then prints the visible alerts, the failure count and
 * the label. The test slot asks testing::runOffline for that output with the same argument and
 * checks each printed line.
 */
#include "control/ui/ControlDeviceViewController.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "support/OfflineRun.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QSignalSpy>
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

// In a network namespace with no network: a stream of polls and two commands, as a minute of
// polling would give; prints how many alerts came up and what the label shows.
int runOfflineOrders(int argc, char **argv) {
    QApplication app(argc, argv);
    platform::ui::Window window;
    auto *panel = new ControlDeviceViewController;
    panel->setDevice(unit());
    window.setRootViewController(new platform::ui::NavigationController(panel));
    window.show();
    QSignalSpy failures(panel->session(), &control::ControlSession::checksumServiceOffline);
    // Each call pumps events for at most 20 s, in slices of up to 100 ms, so a failure that never
    // comes cannot stall the run.
    const auto waitForFailures = [&](qsizetype count) {
        QDeadlineTimer deadline(20000);
        while (failures.size() < count && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    };
    panel->orderOperationWithOrderTag(QStringLiteral("0600000001"));
    // Twelve polls plus the two commands give the fourteen failures the test expects at least.
    for (int poll = 0; poll < 12; ++poll) {
        panel->session()->getState();
        waitForFailures(failures.size() + 1);
    }
    panel->orderOperationWithOrderTag(QStringLiteral("0600000000"));
    waitForFailures(failures.size() + 1);
    // Only direct children that are still visible are printed, so an alert that was dismissed is
    // not counted.
    for (AlertController *alert : alertsIn(&window)) {
        if (alert->isVisible())
            std::printf("alert [%s]\n", alert->message().toUtf8().constData());
    }
    std::printf("failures=%d\n", int(failures.size()));
    std::printf("label [%s]\n", panel->settingTempLabel()->text().toUtf8().constData());
    return 0;
}

} // namespace

class TestControlDeviceViewController : public QObject {
    Q_OBJECT
private slots:
    void offlineFailuresThatRepeatShowOneAlert() {
        QString skip;
        QString errors;
        const QString output =
            testing::runOffline({QStringLiteral("--offline-orders")}, &skip, &errors);
        if (!skip.isEmpty())
            QSKIP(qPrintable(skip));
        // Fourteen orders at least (a command that was not sent goes out again with each poll).
        const qsizetype at = output.indexOf(QStringLiteral("failures="));
        QVERIFY2(at >= 0, qPrintable(output + errors));
        // "failures=" is nine characters, so mid(at + 9) starts at the number; for
        // "failures=15\n", section gives "15".
        QVERIFY2(output.mid(at + 9).section(u'\n', 0, 0).toInt() >= 14, qPrintable(output));
        // Exactly one alert of any text, and that one must carry the network message.
        QCOMPARE(output.count(QStringLiteral("alert [")), 1);
        QCOMPARE(output.count(QStringLiteral("alert [你的网络出现问题,请检查网络!]")), 1);
        QVERIFY2(output.contains(QStringLiteral("label [设备离线]")), qPrintable(output));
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
