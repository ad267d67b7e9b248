#pragma once

#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "registry/AddDeviceByEUIDelegate.h"
#include "registry/ControlDeviceViewDelegate.h"
#include "registry/DeviceList.h"
#include "registry/DeviceListStorage.h"

#include <memory>

class QAbstractButton;

namespace Ui {
class EquipmentViewController;
}

namespace splitac::platform {
class UserDefaults;
}

namespace splitac::registry {

// The root screen: one row per unit (name and IP). It owns the device list and writes it through
// to the user defaults after every change.
class EquipmentViewController final : public platform::ui::ViewController,
                                      public platform::ui::TableViewDataSource,
                                      public platform::ui::TableViewDelegate,
                                      public AddDeviceByEUIDelegate,
                                      public ControlDeviceViewDelegate {
    Q_OBJECT
public:
    static constexpr double RowHeight = 68.0;

    explicit EquipmentViewController(platform::UserDefaults &defaults, QWidget *parent = nullptr);
    ~EquipmentViewController() override;

    platform::ui::TableView *tableView() const;
    // The list; never absent (empty until the view loads).
    DeviceList &Devices() { return devices_; }

    // Store operations.
    void addDeviceWithUserObj(std::shared_ptr<Device> device) override;
    void updateDevices(std::shared_ptr<Device> device, qint64 index) override;
    void deleteDeviceAtIndex(qint64 index);

    // Actions.
    void addDevice();
    void deleteDevice(QAbstractButton *sender);
    void closeAndOpenAction(QAbstractButton *sender);

    // Table.
    int numberOfRowsInSection(platform::ui::TableView *tableView, int section) override;
    platform::ui::TableViewCell *
    cellForRowAtIndexPath(platform::ui::TableView *tableView,
                          const platform::ui::IndexPath &indexPath) override;
    double heightForRowAtIndexPath(platform::ui::TableView *tableView,
                                   const platform::ui::IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(platform::ui::TableView *tableView,
                                 const platform::ui::IndexPath &indexPath) override;

signals:
    // The user asked for the add-device form / the control panel of a row.
    void addDeviceRequested();
    void deviceSelected(int index);

protected:
    void viewDidLoad() override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void loadDevices();
    void writeDevices();
    // Shows an alert with one dismiss button once this screen is in its window.
    void showNotice(const QString &title, const QString &message);

    std::unique_ptr<Ui::EquipmentViewController> ui_;
    DeviceListStorage storage_;
    DeviceList devices_;
};

} // namespace splitac::registry
