/*
 * Builds the app over a private temporary config folder. The constructor prepares a single unit
 * record. launch() saves that record into defaults.json, then starts the app delegate over the
 * same file and waits for its window. openPanel() clicks that unit's row. openPanel() dereferences
 * delegate_ unchecked, so it needs a successful launch() first, while window() and history()
 * answer null until then.
 */
#include "BenchApp.h"

#include "app/AppDelegate.h"
#include "control/ui/ControlDeviceViewController.h"
#include "platform/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "registry/DeviceListStorage.h"
#include "registry/ui/EquipmentViewController.h"

#include <QTest>

namespace splitac::bench {

// The unit's EUI, shared with the benchmarks that address the simulated gateway directly.
const QString BenchApp::EUI = QStringLiteral("0006F000A9730100");

BenchApp::BenchApp(
    quint16 gatewayPort, const QString &station, quint16 servicePort,
    std::optional<std::pair<std::chrono::milliseconds, std::chrono::milliseconds>> panelTiming,
    bool probesNetwork)
    : servicePort_(servicePort)
    , panelTiming_(panelTiming)
    , probesNetwork_(probesNetwork) {
    auto device = std::make_shared<registry::Device>();
    device->setDeviceName(QStringLiteral("客厅"));
    device->setIp(QStringLiteral("127.0.0.1"));
    device->setPort(gatewayPort);
    device->setEUI(EUI);
    device->setStation(station);
    device->setTemp(25);
    units_ = {device};
}

BenchApp::~BenchApp() = default;

bool BenchApp::launch() {
    // An invalid temporary folder means there is nowhere to write the list.
    if (!dir_.isValid())
        return false;
    const QString path = dir_.filePath(QStringLiteral("defaults.json"));
    {
        // The list is saved through a separate UserDefaults that goes out of scope before
        // defaults_ opens the same path. A non-null save result is a failure.
        platform::UserDefaults seed(path);
        if (registry::DeviceListStorage(seed).save(units_))
            return false;
    }
    defaults_ = std::make_unique<platform::UserDefaults>(path);
    delegate_ = std::make_unique<app::AppDelegate>(
        *defaults_, *net::ChecksumEndpoint::fromString(
                        QStringLiteral("http://127.0.0.1:%1").arg(servicePort_)));
    delegate_->setProbesNetwork(probesNetwork_);
    delegate_->setKeepsHistory(keepsHistory_);
    if (panelTiming_)
        delegate_->setPanelTimingForTesting(panelTiming_->first, panelTiming_->second);
    delegate_->applicationDidFinishLaunching();
    delegate_->window()->activateWindow();
    return QTest::qWaitForWindowExposed(delegate_->window());
}

control::ControlDeviceViewController *BenchApp::openPanel() {
    auto *cell = delegate_->listScreen()->tableView()->cellAt(0);
    if (!cell)
        return nullptr;
    // The click lands 40 px in from the left, halfway down the row.
    QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(40, cell->height() / 2));
    // Null when the controller on top after the click is not a control panel.
    return qobject_cast<control::ControlDeviceViewController *>(
        delegate_->listScreen()->navigationController()->topViewController());
}

platform::ui::Window *BenchApp::window() const {
    return delegate_ ? delegate_->window() : nullptr;
}

history::HistoryStore *BenchApp::history() const {
    return delegate_ ? delegate_->history() : nullptr;
}

} // namespace splitac::bench
