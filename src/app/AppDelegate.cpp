#include "app/AppDelegate.h"

#include "app/TarnNavigationController.h"
#include "control/ui/ControlDeviceViewController.h"
#include "platform/ui/Window.h"
#include "registry/DeviceListModel.h"
#include "registry/EquipmentViewController.h"

namespace splitac::app {

AppDelegate::AppDelegate(platform::UserDefaults &defaults, net::ChecksumEndpoint checksumService,
                         QObject *parent)
    : QObject(parent)
    , defaults_(defaults)
    , checksumService_(std::move(checksumService)) {}

AppDelegate::~AppDelegate() = default;

bool AppDelegate::applicationDidFinishLaunching() {
    window_ = std::make_unique<platform::ui::Window>();
    window_->setWindowTitle(tr("分体空调控制"));
    // White behind every screen, through the palette: a style sheet here would put every widget
    // of the window under the style sheet style, polished and drawn the slow way.
    QPalette palette = window_->palette();
    palette.setColor(QPalette::Window, Qt::white);
    window_->setPalette(palette);
    deviceList_ = std::make_unique<registry::DeviceListModel>(defaults_);
    listScreen_ = new registry::EquipmentViewController(*deviceList_);
    listScreen_->setChecksumEndpoint(checksumService_);
    listScreen_->setProbesNetworkOnFirstAppearance(probesNetwork_);
    listScreen_->setControlPanelFactory(
        [endpoint = checksumService_, model = deviceList_.get(), timing = panelTiming_](
            std::shared_ptr<registry::Device> device, registry::DeviceList devices, qint64 index,
            registry::EquipmentViewController *delegate) {
            auto *panel = new control::ControlDeviceViewController;
            panel->setDevice(std::move(device));
            panel->setDevices(std::move(devices));
            panel->setIndex(index);
            panel->setDelegate(delegate);
            panel->setChecksumEndpoint(endpoint);
            panel->setDeviceListModel(model);
            if (timing)
                panel->setTimingForTesting(timing->first, timing->second);
            return panel;
        });
    auto *navigation = new TarnNavigationController(listScreen_);
    window_->setRootViewController(navigation);
    window_->makeKeyAndVisible();
    return true;
}

} // namespace splitac::app
