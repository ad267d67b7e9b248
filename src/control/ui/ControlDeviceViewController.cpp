#include "control/ui/ControlDeviceViewController.h"

#include "platform/ui/NavigationItem.h"
#include "registry/OfflineAlert.h"

namespace splitac::control {

ControlDeviceViewController::ControlDeviceViewController(QWidget *parent)
    : ViewController(parent) {
    // One alert per order that failed for want of a network.
    checksumClient_.setOfflineStep([this] { registry::presentOfflineAlert(*this); });
}

ControlDeviceViewController::~ControlDeviceViewController() = default;

void ControlDeviceViewController::viewDidLoad() {
    navigationItem()->setTitle(QStringLiteral("设备控制"));
}

void ControlDeviceViewController::orderOperationWithOrderTag(const QString &order) {
    if (!device_)
        return;
    checksumClient_.orderOperationWithOrderTag(device_->EUI(), device_->station(), order, this);
}

} // namespace splitac::control
