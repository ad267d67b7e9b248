/*
 * Tests the list screen's network probe against a local stub checksum service, and the offline
 * case in a separate process. Screen stores one loopback unit, builds the screen over it with a
 * short probe timeout and shows it. Each test starts the probe with isconnectNetWorking, or lets
 * first appearance start it, and waits for networkProbeFinished. The offline test reruns this
 * binary with --offline-probe in a network-less environment. main() routes that flag to
 * runOfflineProbe, which prints one line describing the alert, and the parent test matches that
 * line.
 */
#include "net/http/ChecksumEndpoint.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "registry/DeviceListModel.h"
#include "registry/DeviceListStorage.h"
#include "registry/ui/EquipmentViewController.h"
#include "support/ChecksumStub.h"
#include "support/OfflineRun.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace splitac;
using platform::ui::AlertController;
using testing::ChecksumStub;

namespace {

// A list screen in a window, over a stored list of one loopback unit, probing the given service.
class Screen {
public:
    // The unit is saved through a separate UserDefaults before defaults_ and the model are made,
    // so the model loads a list of one.
    explicit Screen(const QString &serviceURL, bool probeOnAppear = false) {
        platform::UserDefaults seed(dir_.filePath(QStringLiteral("defaults.json")));
        auto unit = std::make_shared<registry::Device>();
        unit->setDeviceName(QStringLiteral("一"));
        unit->setIp(QStringLiteral("127.0.0.2"));
        registry::DeviceListStorage(seed).save({unit});
        defaults_ = std::make_unique<platform::UserDefaults>(
            dir_.filePath(QStringLiteral("defaults.json")));
        model_ = std::make_unique<registry::DeviceListModel>(*defaults_);
        list = new registry::EquipmentViewController(*model_);
        auto endpoint = net::ChecksumEndpoint::fromString(serviceURL);
        // The row whose stub never answers relies on this timeout to end the probe before the
        // test's 15-second wait runs out.
        endpoint->setTimeoutInterval(1);
        list->setChecksumEndpoint(*endpoint);
        list->setProbesNetworkOnFirstAppearance(probeOnAppear);
        window_.setRootViewController(new platform::ui::NavigationController(list));
        window_.show();
    }

    AlertController *alert() const {
        return qobject_cast<AlertController *>(list->presentedViewController());
    }

    registry::EquipmentViewController *list = nullptr;

private:
    QTemporaryDir dir_;
    std::unique_ptr<platform::UserDefaults> defaults_;
    std::unique_ptr<registry::DeviceListModel> model_;
    platform::ui::Window window_;
};

// Port 0 asks the system for any free port; once this returns nothing listens there, so a probe
// sent to it is refused.
quint16 closedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort(); // closed again when server goes
}

// In a network namespace with no network: probe once and print what the user saw.
int runOfflineProbe(int argc, char **argv) {
    QApplication app(argc, argv);
    Screen screen(QStringLiteral("http://127.0.0.1:8089"));
    QSignalSpy finished(screen.list, &registry::EquipmentViewController::networkProbeFinished);
    screen.list->isconnectNetWorking();
    // Waits up to 20 seconds. Exit code 1 with "no answer" tells the parent that the probe never
    // finished.
    if (!finished.wait(20000)) {
        std::puts("no answer");
        return 1;
    }
    AlertController *alert = screen.alert();
    if (!alert) {
        std::puts("no alert");
        return 0;
    }
    // value(0) yields null when the alert has no actions, so the line still prints, with an empty
    // button title.
    const auto *action = alert->actions().value(0);
    // The line's layout must match the text that offlineShowsTheNetworkAlert searches for in this
    // process's output.
    std::printf("alert title=[%s] message=[%s] actions=%d button=[%s] cancel=%d\n",
                qPrintable(alert->title()), alert->message().toUtf8().constData(),
                int(alert->actions().size()), action ? action->title().toUtf8().constData() : "",
                action && action->style() == platform::ui::AlertActionStyle::Cancel);
    return 0;
}

} // namespace

class TestNetworkProbe : public QObject {
    Q_OBJECT
private slots:
    // Each row is an outcome that is not offline: an answer, an error status, a wrong content
    // type, a stub that never replies, and a refused connection to a closed port.
    void anythingButOfflineShowsNothing_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<bool>("hang");
        QTest::addColumn<bool>("refused");
        QTest::newRow("answer") << 200 << "text/plain" << false << false;
        QTest::newRow("404") << 404 << "text/plain" << false << false;
        QTest::newRow("wrong content type") << 200 << "image/png" << false << false;
        QTest::newRow("time-out") << 200 << "text/plain" << true << false;
        QTest::newRow("refused") << 0 << QString() << false << true;
    }
    void anythingButOfflineShowsNothing() {
        QFETCH(int, status);
        QFETCH(QString, contentType);
        QFETCH(bool, hang);
        QFETCH(bool, refused);
        ChecksumStub stub({status, contentType.toStdString(), "85C9", hang});
        Screen screen(refused ? QStringLiteral("http://127.0.0.1:%1").arg(closedPort())
                              : stub.url());
        QSignalSpy finished(screen.list, &registry::EquipmentViewController::networkProbeFinished);
        screen.list->isconnectNetWorking();
        QVERIFY(finished.wait(15000));
        // The signal's first argument is false for each of these outcomes, and none of them
        // presents an alert.
        QCOMPARE(finished.first().first().toBool(), false);
        QVERIFY(!screen.alert());
        // When the stub was reached it must have recorded exactly one request value; a refused
        // connection reaches no stub.
        if (!refused)
            QCOMPARE(stub.values(), QStringList{QStringLiteral("1234")});
    }

    void theProbeRunsOnceWhenTheScreenFirstAppears() {
        ChecksumStub stub;
        // true makes the screen probe by itself when first shown, so no explicit call comes before
        // the wait.
        Screen screen(stub.url(), true);
        QSignalSpy finished(screen.list, &registry::EquipmentViewController::networkProbeFinished);
        QVERIFY(finished.wait(15000));
        QCOMPARE(stub.values(), QStringList{QStringLiteral("1234")});
        // Appearing again asks nothing: after one more explicit probe the service has seen two.
        screen.list->hide();
        screen.list->show();
        screen.list->isconnectNetWorking();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 15000);
        QCOMPARE(stub.values().size(), 2);
    }

    void offlineShowsTheNetworkAlert() {
        QString skip;
        QString errors;
        const QString output =
            testing::runOffline({QStringLiteral("--offline-probe")}, &skip, &errors);
        // A non-empty skip reason means a network-less run could not be set up here.
        if (!skip.isEmpty())
            QSKIP(qPrintable(skip));
        // The expected line has an empty title and a single Cancel-style action; if it does not
        // match, the child's output and error text are shown.
        QVERIFY2(output.contains(QStringLiteral(
                     "alert title=[] message=[你的网络出现问题,请检查网络!] actions=1 "
                     "button=[我知道了] cancel=1")),
                 qPrintable(output + errors));
    }
};

// A custom main checks for --offline-probe before QTest sees the arguments, so the child process
// runs only the probe under its own QApplication. Otherwise a QApplication is made for the widgets
// and the slots run as usual.
int main(int argc, char **argv) {
    if (argc > 1 && qstrcmp(argv[1], "--offline-probe") == 0)
        return runOfflineProbe(argc, argv);
    QApplication app(argc, argv);
    TestNetworkProbe test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_NetworkProbe.moc"
