#pragma once

#include "control/ChecksumClient.h"
#include "platform/ui/ViewController.h"
#include "registry/ControlDeviceViewDelegate.h"
#include "registry/DeviceList.h"

#include <QPointer>

#include <memory>

namespace splitac::control {

// The control panel of one unit. It holds what the list screen hands it when a row is opened:
// the very record of that row, a copy of the list holding the same records, the row index and the
// screen to report back to. Every order it gives leaves through orderOperationWithOrderTag().
class ControlDeviceViewController final : public platform::ui::ViewController {
    Q_OBJECT
public:
    explicit ControlDeviceViewController(QWidget *parent = nullptr);
    ~ControlDeviceViewController() override;

    const std::shared_ptr<registry::Device> &device() const { return device_; }
    void setDevice(std::shared_ptr<registry::Device> device) { device_ = std::move(device); }
    const registry::DeviceList &devices() const { return devices_; }
    void setDevices(registry::DeviceList devices) { devices_ = std::move(devices); }
    qint64 index() const { return index_; }
    void setIndex(qint64 index) { index_ = index; }

    // Not owned; a delegate that goes away first is never called.
    template <typename Delegate> void setDelegate(Delegate *delegate) {
        delegate_ = delegate;
        delegateObject_ = delegate;
    }
    registry::ControlDeviceViewDelegate *delegate() const {
        return delegateObject_ ? delegate_ : nullptr;
    }

    ChecksumClient &checksumClient() { return checksumClient_; }

    // Asks the checksum service about order for this unit and hands the frame to the send step;
    // tells the user when the network is down.
    void orderOperationWithOrderTag(const QString &order);

protected:
    void viewDidLoad() override;

private:
    std::shared_ptr<registry::Device> device_;
    registry::DeviceList devices_;
    qint64 index_ = 0;
    registry::ControlDeviceViewDelegate *delegate_ = nullptr;
    QPointer<QObject> delegateObject_;
    ChecksumClient checksumClient_;
};

} // namespace splitac::control
