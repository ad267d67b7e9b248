#pragma once

#include "net/http/ChecksumEndpoint.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "registry/DeviceList.h"
#include "registry/ui/AddDeviceByEUIDelegate.h"
#include "registry/ui/ControlDeviceViewDelegate.h"
#include "schedule/ui/CachedSchedules.h"
#include "schedule/ui/ScheduleContext.h"

#include <QPointer>

#include <functional>
#include <memory>

class QAbstractButton;
class QMenu;
class QTimer;

namespace Ui {
class EquipmentViewController;
}

namespace splitac::platform {
class Error;
}

namespace splitac::registry {

class DeviceListModel;
class DeviceTableViewCell;
class EquipmentViewController;

// Makes the control panel for one unit: the very record of the row, a copy of the list holding
// the same records, the row index and the screen to report back to. The app supplies it, as the
// panel lives in a layer above this one.
using ControlPanelFactory =
    std::function<platform::ui::ViewController *(std::shared_ptr<Device> device, DeviceList devices,
                                                 qint64 index, EquipmentViewController *delegate)>;

// The root screen: one row per unit (name, IP and last known state). Opens the add-device form
// and the control panel; a row's menu edits the unit or deletes it after a confirmation sheet;
// the list and its storage are the model's.
class EquipmentViewController final : public platform::ui::ViewController,
                                      public platform::ui::TableViewDataSource,
                                      public platform::ui::TableViewDelegate,
                                      public AddDeviceByEUIDelegate,
                                      public ControlDeviceViewDelegate {
    Q_OBJECT
public:
    static constexpr double RowHeight = 68.0;

    explicit EquipmentViewController(DeviceListModel &model, QWidget *parent = nullptr);
    ~EquipmentViewController() override;

    platform::ui::TableView *tableView() const;
    // The list as loaded when the model was made.
    const DeviceList &Devices() const;
    DeviceListModel &model() const { return model_; }

    // Where the network probe asks (the checksum service).
    void setChecksumEndpoint(const net::ChecksumEndpoint &endpoint) { endpoint_ = endpoint; }
    // Runs the network probe once, when the screen first appears.
    void setProbesNetworkOnFirstAppearance(bool probe) { probeOnAppear_ = probe; }
    void setControlPanelFactory(ControlPanelFactory factory) { panelFactory_ = std::move(factory); }
    // Where the units' schedules are kept: rows show each unit's next run, and the row menu (and
    // the panel) open a unit's schedule screen. None: no schedules.
    void setScheduleContext(schedule::ui::ScheduleContext context);

    // Store operations.
    void addDeviceWithUserObj(std::shared_ptr<Device> device) override;
    void replaceDeviceWithUserObj(std::shared_ptr<Device> original,
                                  std::shared_ptr<Device> edited) override;
    void updateDevices(std::shared_ptr<Device> device, qint64 index) override;
    void deleteDeviceAtIndex(qint64 index);

    // Actions.
    void addDevice();
    void deleteDevice(QAbstractButton *sender);
    // Opens the edit form for the unit at index.
    void editDeviceAtIndex(qint64 index);
    // Pushes the unit's schedule screen.
    void showSchedulesOfDevice(std::shared_ptr<Device> device) override;
    // The row's actions ("编辑", "定时", "删除") as a menu at globalPos.
    void showRowMenu(DeviceTableViewCell *cell, const QPoint &globalPos);
    // The row menu while it is open.
    QMenu *rowMenu() const;
    void closeAndOpenAction(QAbstractButton *sender);
    // Asks the checksum service for a sample value; tells the user only when the network is down.
    void isconnectNetWorking();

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
    // The network probe has its answer; offline when the alert was shown.
    void networkProbeFinished(bool offline);

protected:
    void viewDidLoad() override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void reportWriteError(const platform::Error &error);
    // "周二 07:30 开机": the unit's next scheduled run; empty without one.
    QString nextRunText(const Device &device);
    // Shows an alert with one dismiss button once this screen is in its window.
    void showNotice(const QString &title, const QString &message);

    std::unique_ptr<Ui::EquipmentViewController> ui_;
    DeviceListModel &model_;
    net::ChecksumEndpoint endpoint_;
    ControlPanelFactory panelFactory_;
    bool probeOnAppear_ = false;
    bool probed_ = false;
    QPointer<QMenu> rowMenu_;
    QPointer<DeviceTableViewCell> rowMenuCell_;
    schedule::ui::ScheduleContext schedules_;
    schedule::ui::CachedSchedules scheduleFile_;
    // Moves the rows' next runs on as time passes.
    QTimer *scheduleTicker_ = nullptr;
};

} // namespace splitac::registry
