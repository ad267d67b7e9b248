/*
 * Runs the root list screen: viewDidLoad registers the row cell and the add button, loads the list
 * through DeviceListStorage and fills the table. Each add, update or delete changes devices_ in
 * memory first, then writes the whole list with writeDevices and reloads the table; a failed write
 * shows a deferred notice while the in-memory change stays. Row delete buttons carry their row
 * index in a "tag" property, which cellForRowAtIndexPath sets and which is read only when a delete
 * is confirmed.
 */
#include "registry/EquipmentViewController.h"

#include "platform/ConsoleLog.h"
#include "platform/DeferredCalls.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItemExtension.h"
#include "platform/ui/NavigationItem.h"
#include "registry/DeviceTableViewCell.h"

#include "ui_EquipmentViewController.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

namespace splitac::registry {

using platform::ui::AlertAction;
using platform::ui::AlertActionStyle;
using platform::ui::AlertController;
using platform::ui::AlertControllerStyle;

namespace {

QString colorSheet(int r, int g, int b) {
    return QStringLiteral("background-color: rgb(%1, %2, %3);").arg(r).arg(g).arg(b);
}

} // namespace

EquipmentViewController::EquipmentViewController(platform::UserDefaults &defaults, QWidget *parent)
    : ViewController(parent)
    , ui_(std::make_unique<Ui::EquipmentViewController>())
    , storage_(defaults) {
    ui_->setupUi(this);
    tableView()->setDataSource(this);
    tableView()->setDelegate(this);
}

EquipmentViewController::~EquipmentViewController() = default;

platform::ui::TableView *EquipmentViewController::tableView() const {
    return ui_->tableView;
}

void EquipmentViewController::viewDidLoad() {
    navigationItem()->setTitle(QStringLiteral("分体空调控制"));
    tableView()->registerCell(DeviceTableViewCell::ReuseIdentifier, [this] {
        auto *cell = new DeviceTableViewCell;
        // Bound once per row widget; the row index travels in the button's tag.
        connect(cell->delectBtn(), &QPushButton::clicked, this,
                [this, button = cell->delectBtn()] { deleteDevice(button); });
        return cell;
    });
    // The add button only emits addDeviceRequested; the list itself changes only when
    // addDeviceWithUserObj is called.
    navigationItem()->setRightBarButtonItems(extension::itemWithTarget(
        this, [this] { addDevice(); }, QStringLiteral("addDevice"), QStringLiteral("addDevice"),
        -8));
    tableView()->setSeparatorStyle(platform::ui::TableView::SeparatorStyle::None);
    setAttribute(Qt::WA_StyledBackground, true);
    // The selector writes the class's namespace separators as "--", so the grey background applies
    // to this widget; WA_StyledBackground lets a plain widget paint it.
    setStyleSheet(QStringLiteral("splitac--registry--EquipmentViewController { %1 }")
                      .arg(colorSheet(234, 234, 234)));
    loadDevices();
    tableView()->reloadData();
}

void EquipmentViewController::loadDevices() {
    DeviceListStorage::LoadResult result = storage_.load();
    switch (result.outcome) {
    case DeviceListStorage::LoadOutcome::FirstRun:
        // On the first run the list starts with the one seed unit and is written at once, so the
        // next start finds it stored and takes the Loaded path.
        devices_.append(makeSeedDevice());
        writeDevices();
        break;
    case DeviceListStorage::LoadOutcome::Loaded:
        devices_.append(result.devices);
        break;
    case DeviceListStorage::LoadOutcome::Unreadable:
        // The damaged data was kept aside; the user starts over with an empty list.
        writeDevices();
        showNotice(QStringLiteral("提示"), result.error.localizedDescription());
        break;
    }
}

void EquipmentViewController::writeDevices() {
    const platform::Error error = storage_.save(devices_);
    if (error)
        showNotice(QStringLiteral("保存失败"), error.localizedDescription());
}

void EquipmentViewController::showNotice(const QString &title, const QString &message) {
    // The view may still be loading, before it sits in a window: present on the next turn.
    platform::DeferredCalls::perform(this, 0, [this, title, message] {
        auto *alert =
            AlertController::alertControllerWithTitle(title, message, AlertControllerStyle::Alert);
        alert->addAction(AlertAction::actionWithTitle(QStringLiteral("好的,我知道了"),
                                                      AlertActionStyle::Default));
        presentViewController(alert, true);
    });
}

void EquipmentViewController::addDeviceWithUserObj(std::shared_ptr<Device> device) {
    endEditing();
    // When MaxDeviceCount units are already held, nothing is added or written; only the alert
    // below is shown.
    if (devices_.size() < MaxDeviceCount) {
        devices_.append(std::move(device));
        writeDevices();
        tableView()->reloadData();
        return;
    }
    auto *alert = AlertController::alertControllerWithTitle(QStringLiteral("提示"),
                                                            QStringLiteral("设备太多,删除多余设备"),
                                                            AlertControllerStyle::Alert);
    alert->addAction(
        AlertAction::actionWithTitle(QStringLiteral("好的,我知道了"), AlertActionStyle::Default));
    presentViewController(alert, true);
}

void EquipmentViewController::updateDevices(std::shared_ptr<Device> device, qint64 index) {
    if (index < 0 || index >= devices_.size())
        return; // a stale index from a screen that outlived its row changes nothing
    // Replaces the shared record in this slot; the list drops its hold on the earlier record,
    // while other holders keep theirs.
    devices_[index] = std::move(device);
    writeDevices();
    tableView()->reloadData();
}

void EquipmentViewController::deleteDeviceAtIndex(qint64 index) {
    if (index < 0 || index >= devices_.size())
        return;
    // removeAt shifts the later rows up, so their buttons' tags are off by one until reloadData
    // below sets them again.
    devices_.removeAt(index);
    writeDevices();
    tableView()->reloadData();
}

void EquipmentViewController::addDevice() {
    emit addDeviceRequested();
}

void EquipmentViewController::deleteDevice(QAbstractButton *sender) {
    auto *sheet = AlertController::alertControllerWithTitle(
        QStringLiteral("删除设备"), QStringLiteral(""), AlertControllerStyle::ActionSheet);
    sheet->setSourceView(sender);
    // The QPointer becomes null if the button is destroyed while the sheet is open, so in that
    // case the confirmed delete removes nothing.
    QPointer<QAbstractButton> button = sender;
    sheet->addAction(AlertAction::actionWithTitle(
        QStringLiteral("删除"), AlertActionStyle::Destructive, [this, button](AlertAction *) {
            platform::ConsoleLog::log(QStringLiteral("点击了删除按钮"));
            if (button) // the tag is read now: the rows may have been reloaded meanwhile
                deleteDeviceAtIndex(button->property("tag").toLongLong());
        }));
    sheet->addAction(
        AlertAction::actionWithTitle(QStringLiteral("取消"), AlertActionStyle::Cancel));
    presentViewController(sheet, true);
}

void EquipmentViewController::closeAndOpenAction(QAbstractButton *sender) {
    // Each tap makes the button checkable and flips its checked state: checked shows blue rgb(69,
    // 211, 251), unchecked shows grey rgb(152, 152, 152).
    sender->setCheckable(true);
    sender->setChecked(!sender->isChecked());
    sender->setStyleSheet(sender->isChecked() ? colorSheet(69, 211, 251)
                                              : colorSheet(152, 152, 152));
}

int EquipmentViewController::numberOfRowsInSection(platform::ui::TableView *, int) {
    return int(devices_.size());
}

platform::ui::TableViewCell *
EquipmentViewController::cellForRowAtIndexPath(platform::ui::TableView *tableView,
                                               const platform::ui::IndexPath &indexPath) {
    auto *cell = static_cast<DeviceTableViewCell *>(tableView->dequeueReusableCellWithIdentifier(
        DeviceTableViewCell::ReuseIdentifier, indexPath));
    // Rows index devices_ directly, so the row count must come from the same list, as
    // numberOfRowsInSection does.
    const Device &device = *devices_.at(indexPath.row);
    cell->deviceNameLabel()->setText(device.deviceName());
    cell->ipLabel()->setText(device.ip());
    // The tag is overwritten each time a reused widget shows a row, which is why deleteDevice
    // reads it only when the delete is confirmed.
    cell->delectBtn()->setProperty("tag", indexPath.row);
    return cell;
}

double EquipmentViewController::heightForRowAtIndexPath(platform::ui::TableView *,
                                                        const platform::ui::IndexPath &) {
    return RowHeight;
}

void EquipmentViewController::didSelectRowAtIndexPath(platform::ui::TableView *tableView,
                                                      const platform::ui::IndexPath &indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    // The row is deselected with animation, then its index is handed on; opening the control panel
    // is left to whatever handles deviceSelected.
    emit deviceSelected(indexPath.row);
}

void EquipmentViewController::mousePressEvent(QMouseEvent *event) {
    endEditing();
    ViewController::mousePressEvent(event);
}

} // namespace splitac::registry
