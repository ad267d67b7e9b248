#include "registry/ui/EquipmentViewController.h"

#include "platform/ConsoleLog.h"
#include "platform/DeferredCalls.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BackgroundFill.h"
#include "platform/ui/BarButtonItemExtension.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "registry/DeviceListModel.h"
#include "registry/ui/AddDeviceByEUIController.h"
#include "registry/ui/DeviceTableViewCell.h"
#include "registry/ui/OfflineAlert.h"
#include "schedule/ScheduleClock.h"
#include "schedule/ui/ScheduleViewController.h"
#include "schedule/ui/UnitNextRun.h"

#include "ui_EquipmentViewController.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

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

EquipmentViewController::EquipmentViewController(DeviceListModel &model, QWidget *parent)
    : ViewController(parent)
    , ui_(std::make_unique<Ui::EquipmentViewController>())
    , model_(model) {
    ui_->setupUi(this);
    tableView()->setDataSource(this);
    tableView()->setDelegate(this);
    connect(&model_, &DeviceListModel::devicesChanged, this, [this] {
        if (isViewLoaded())
            tableView()->reloadData();
    });
}

EquipmentViewController::~EquipmentViewController() = default;

platform::ui::TableView *EquipmentViewController::tableView() const {
    return ui_->tableView;
}

const DeviceList &EquipmentViewController::Devices() const {
    return model_.devices();
}

void EquipmentViewController::viewDidLoad() {
    navigationItem()->setTitle(tr("分体空调控制"));
    tableView()->registerCell(DeviceTableViewCell::ReuseIdentifier, [this] {
        auto *cell = new DeviceTableViewCell;
        // Bound once per row widget; the row index travels in the button's tag.
        connect(cell->delectBtn(), &QPushButton::clicked, this,
                [this, button = cell->delectBtn()] { deleteDevice(button); });
        connect(cell, &DeviceTableViewCell::menuRequested, this,
                [this, cell](const QPoint &at) { showRowMenu(cell, at); });
        return cell;
    });
    navigationItem()->setRightBarButtonItems(extension::itemWithTarget(
        this, [this] { addDevice(); }, QStringLiteral("addDevice"), QStringLiteral("addDevice"), -8,
        tr("添加设备")));
    tableView()->setSeparatorStyle(platform::ui::TableView::SeparatorStyle::None);
    // The screen's grey comes through its palette: a style sheet here would put every widget of
    // the list under the style sheet style, which the start pays for in polishing them all.
    platform::ui::fillBackground(this, QColor(234, 234, 234));
    tableView()->reloadData();
    if (const platform::Error &error = model_.loadError())
        showNotice(tr("提示"), error.localizedDescription());
}

void EquipmentViewController::showEvent(QShowEvent *event) {
    ViewController::showEvent(event);
    if (probeOnAppear_ && !probed_) {
        probed_ = true;
        isconnectNetWorking();
    }
}

void EquipmentViewController::reportWriteError(const platform::Error &error) {
    // A list that cannot be stored is told once, until a save succeeds again.
    if (error && model_.isFirstSaveFailure())
        showNotice(tr("保存失败"), error.localizedDescription());
}

void EquipmentViewController::showNotice(const QString &title, const QString &message) {
    // The view may still be loading, before it sits in a window: present on the next turn.
    platform::DeferredCalls::perform(this, 0, [this, title, message] {
        auto *alert =
            AlertController::alertControllerWithTitle(title, message, AlertControllerStyle::Alert);
        alert->addAction(
            AlertAction::actionWithTitle(tr("好的,我知道了"), AlertActionStyle::Default));
        presentViewController(alert, true);
    });
}

void EquipmentViewController::addDeviceWithUserObj(std::shared_ptr<Device> device) {
    endEditing();
    const DeviceListModel::Change change = model_.add(std::move(device));
    if (change.applied) {
        reportWriteError(change.writeError);
        return;
    }
    auto *alert = AlertController::alertControllerWithTitle(tr("提示"), tr("设备太多,删除多余设备"),
                                                            AlertControllerStyle::Alert);
    alert->addAction(AlertAction::actionWithTitle(tr("好的,我知道了"), AlertActionStyle::Default));
    presentViewController(alert, true);
}

void EquipmentViewController::replaceDeviceWithUserObj(std::shared_ptr<Device> original,
                                                       std::shared_ptr<Device> edited) {
    endEditing();
    const DeviceListModel::Change change = model_.replace(original, std::move(edited));
    if (change.applied)
        reportWriteError(change.writeError);
    else // another program deleted it while the form was open
        showNotice(tr("提示"), tr("该设备已不在列表中,修改未保存"));
}

void EquipmentViewController::updateDevices(std::shared_ptr<Device> device, qint64 index) {
    // A stale index from a screen that outlived its row changes nothing.
    reportWriteError(model_.update(index, std::move(device)).writeError);
}

void EquipmentViewController::deleteDeviceAtIndex(qint64 index) {
    reportWriteError(model_.remove(index).writeError);
}

void EquipmentViewController::addDevice() {
    auto *form = new AddDeviceByEUIController;
    form->setDelegate(this);
    if (platform::ui::NavigationController *navigation = navigationController())
        navigation->pushViewController(form, true);
    else
        delete form;
}

void EquipmentViewController::editDeviceAtIndex(qint64 index) {
    if (index < 0 || index >= model_.devices().size())
        return;
    platform::ui::NavigationController *navigation = navigationController();
    if (!navigation)
        return;
    auto *form = new AddDeviceByEUIController;
    form->setDelegate(this);
    form->editDevice(model_.devices().at(index));
    navigation->pushViewController(form, true);
}

QMenu *EquipmentViewController::rowMenu() const {
    return rowMenu_;
}

void EquipmentViewController::showRowMenu(DeviceTableViewCell *cell, const QPoint &globalPos) {
    // One key press can arrive both as a key and as a context-menu request: one menu.
    if (rowMenu_ && rowMenu_->isVisible() && rowMenuCell_ == cell)
        return;
    delete rowMenu_.data();
    rowMenuCell_ = cell;
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(tr("设备操作"));
    // Rows big enough for a finger, built only when the menu opens.
    menu->setStyleSheet(
        QStringLiteral("QMenu { font-size: 15px; } QMenu::item { padding: 8px 28px; }"));
    QPointer<QPushButton> button = cell->delectBtn();
    // The row index is read when an action is chosen: the rows may have been reloaded meanwhile.
    QAction *edit = menu->addAction(tr("编辑"), this, [this, button] {
        if (button)
            editDeviceAtIndex(button->property("tag").toLongLong());
    });
    edit->setObjectName(QStringLiteral("editAction"));
    if (schedules_.isValid()) {
        QAction *schedules = menu->addAction(tr("定时"), this, [this, button] {
            const qint64 index = button ? button->property("tag").toLongLong() : -1;
            if (index >= 0 && index < model_.devices().size())
                showSchedulesOfDevice(model_.devices().at(index));
        });
        schedules->setObjectName(QStringLiteral("schedulesAction"));
    }
    QAction *remove = menu->addAction(tr("删除"), this, [this, button] {
        if (button)
            deleteDevice(button);
    });
    remove->setObjectName(QStringLiteral("deleteAction"));
    rowMenu_ = menu;
    menu->popup(globalPos, edit);
    // Return at once chooses the first action; arrows move on from it.
    menu->setActiveAction(edit);
}

void EquipmentViewController::setScheduleContext(schedule::ui::ScheduleContext context) {
    schedules_ = std::move(context);
    scheduleFile_ = schedule::ui::CachedSchedules(schedules_.schedulesFilePath());
    if (!scheduleTicker_) {
        scheduleTicker_ = new QTimer(this);
        scheduleTicker_->setInterval(60 * 1000);
        connect(scheduleTicker_, &QTimer::timeout, this, [this] {
            if (isViewLoaded() && isVisible())
                tableView()->reloadData();
        });
        scheduleTicker_->start();
    }
}

QString EquipmentViewController::nextRunText(const Device &device) {
    if (!schedules_.isValid())
        return {};
    return schedule::ui::UnitNextRun::textOf(
        scheduleFile_.entries(), {device.EUI(), device.station()},
        schedule::ScheduleClock(schedules_.timeZone), schedules_.currentTime());
}

void EquipmentViewController::showSchedulesOfDevice(std::shared_ptr<Device> device) {
    platform::ui::NavigationController *navigation = navigationController();
    if (!device || !navigation || !schedules_.isValid())
        return;
    auto *screen = new schedule::ui::ScheduleViewController(
        schedules_, {device->EUI(), device->station()}, device->deviceName());
    // Once it is left, the rows show the next runs as now stored.
    connect(screen, &QObject::destroyed, this, [this] {
        if (isViewLoaded())
            tableView()->reloadData();
    });
    navigation->pushViewController(screen, true);
}

void EquipmentViewController::deleteDevice(QAbstractButton *sender) {
    auto *sheet = AlertController::alertControllerWithTitle(tr("删除设备"), QStringLiteral(""),
                                                            AlertControllerStyle::ActionSheet);
    sheet->setSourceView(sender);
    QPointer<QAbstractButton> button = sender;
    sheet->addAction(AlertAction::actionWithTitle(
        tr("删除"), AlertActionStyle::Destructive, [this, button](AlertAction *) {
            platform::ConsoleLog::log(QStringLiteral("点击了删除按钮"));
            if (button) // the tag is read now: the rows may have been reloaded meanwhile
                deleteDeviceAtIndex(button->property("tag").toLongLong());
        }));
    sheet->addAction(AlertAction::actionWithTitle(tr("取消"), AlertActionStyle::Cancel));
    presentViewController(sheet, true);
}

void EquipmentViewController::closeAndOpenAction(QAbstractButton *sender) {
    sender->setCheckable(true);
    sender->setChecked(!sender->isChecked());
    sender->setStyleSheet(sender->isChecked() ? colorSheet(69, 211, 251)
                                              : colorSheet(152, 152, 152));
}

int EquipmentViewController::numberOfRowsInSection(platform::ui::TableView *, int) {
    return int(model_.devices().size());
}

platform::ui::TableViewCell *
EquipmentViewController::cellForRowAtIndexPath(platform::ui::TableView *tableView,
                                               const platform::ui::IndexPath &indexPath) {
    auto *cell = static_cast<DeviceTableViewCell *>(tableView->dequeueReusableCellWithIdentifier(
        DeviceTableViewCell::ReuseIdentifier, indexPath));
    const Device &device = *model_.devices().at(indexPath.row);
    cell->deviceNameLabel()->setText(device.deviceName());
    cell->ipLabel()->setText(device.ip());
    cell->delectBtn()->setProperty("tag", indexPath.row);
    cell->showState(device, model_.isUnitOffline(device));
    cell->nextRunLabel()->setText(nextRunText(device));
    // Without a next run the state stays centred in the row, as it was.
    cell->nextRunLabel()->setVisible(!cell->nextRunLabel()->text().isEmpty());
    // What a screen reader says for the row: the unit, its address, its state and next run.
    QStringList spoken{device.deviceName(), device.ip()};
    if (!cell->stateLabel()->text().isEmpty())
        spoken << cell->stateLabel()->text();
    if (!cell->nextRunLabel()->text().isEmpty())
        spoken << cell->nextRunLabel()->text();
    cell->setAccessibleName(spoken.join(QStringLiteral(", ")));
    return cell;
}

double EquipmentViewController::heightForRowAtIndexPath(platform::ui::TableView *,
                                                        const platform::ui::IndexPath &) {
    return RowHeight;
}

void EquipmentViewController::didSelectRowAtIndexPath(platform::ui::TableView *tableView,
                                                      const platform::ui::IndexPath &indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    const DeviceList &devices = model_.devices();
    platform::ui::NavigationController *navigation = navigationController();
    if (!panelFactory_ || !navigation || indexPath.row < 0 || indexPath.row >= devices.size())
        return;
    // The very record of the row (the panel's changes show in the list) and a copy of the list
    // that holds the same records.
    const DeviceList copy = devices;
    platform::ui::ViewController *panel =
        panelFactory_(devices.at(indexPath.row), copy, indexPath.row, this);
    if (panel)
        navigation->pushViewController(panel, true);
}

void EquipmentViewController::isconnectNetWorking() {
    QPointer<EquipmentViewController> self = this;
    endpoint_.get(
        QStringLiteral("1234"),
        [self](const QByteArray &) {
            if (self)
                emit self->networkProbeFinished(false);
        },
        [self](const platform::Error &error) {
            if (!self)
                return;
            // Only a missing network is worth a word; the service may simply not run.
            const bool offline = net::ChecksumEndpoint::isOffline(error);
            if (offline)
                presentOfflineAlert(*self);
            emit self->networkProbeFinished(offline);
        });
}

void EquipmentViewController::mousePressEvent(QMouseEvent *event) {
    endEditing();
    ViewController::mousePressEvent(event);
}

} // namespace splitac::registry
