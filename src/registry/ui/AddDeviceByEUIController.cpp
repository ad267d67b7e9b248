/*
 * Runs the add and edit form for one unit: five line edits from the generated form, a confirm and
 * a cancel button, and an optional edited record set by editDevice. Confirming runs
 * validationMessage, then either shows its first complaint as a toast or builds a new Device and
 * hands it to the delegate, as a replacement for edited_ when one is set. A successful confirm and
 * a cancel both end in closeForm. editDevice may run before or after the view loads, so the title
 * is set in either place.
 */
#include "registry/ui/AddDeviceByEUIController.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "registry/Legal.h"
#include "ui/overlay/LumoProgressHUDToast.h"

#include "ui_AddDeviceByEUIController.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

namespace splitac::registry {

AddDeviceByEUIController::AddDeviceByEUIController(QWidget *parent)
    : ViewController(parent)
    , ui_(std::make_unique<Ui::AddDeviceByEUIController>()) {
    // Must run before any accessor, since the accessors return members of ui_ that setupUi
    // creates.
    ui_->setupUi(this);
}

AddDeviceByEUIController::~AddDeviceByEUIController() = default;

QLineEdit *AddDeviceByEUIController::deviceName() const {
    return ui_->deviceName;
}
QLineEdit *AddDeviceByEUIController::ipName() const {
    return ui_->ipName;
}
QLineEdit *AddDeviceByEUIController::portName() const {
    return ui_->portName;
}
QLineEdit *AddDeviceByEUIController::stationName() const {
    return ui_->stationName;
}
QLineEdit *AddDeviceByEUIController::EUIName() const {
    return ui_->EUIName;
}

void AddDeviceByEUIController::editDevice(std::shared_ptr<Device> device) {
    // A null device leaves the form through here with edit mode cleared, but the fields, button
    // text and title stay as earlier calls left them.
    edited_ = std::move(device);
    if (!edited_)
        return;
    deviceName()->setText(edited_->deviceName());
    ipName()->setText(edited_->ip());
    portName()->setText(QString::number(edited_->port()));
    stationName()->setText(edited_->station());
    EUIName()->setText(edited_->EUI());
    ui_->confirmButton->setText(tr("保存"));
    // Before loading, viewDidLoad sets the title from edited_ instead.
    if (isViewLoaded())
        navigationItem()->setTitle(tr("编辑设备"));
}

void AddDeviceByEUIController::viewDidLoad() {
    navigationItem()->setTitle(edited_ ? tr("编辑设备") : tr("添加设备"));
    // Every field's Return goes through textFieldShouldReturn, which walks the fields in this same
    // order.
    for (QLineEdit *field : {deviceName(), ipName(), portName(), stationName(), EUIName()})
        connect(field, &QLineEdit::returnPressed, this,
                [this, field] { textFieldShouldReturn(field); });
    connect(ui_->confirmButton, &QPushButton::clicked, this, [this] { addDevice(); });
    connect(ui_->cancelButton, &QPushButton::clicked, this, [this] { dismiss(); });
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral(
        "splitac--registry--AddDeviceByEUIController { background-color: rgb(234, 234, 234); }"
        "QLineEdit { background: white; border: 1px solid rgb(200, 200, 200); border-radius: 6px;"
        " padding: 6px 8px; font-size: 15px; }"
        "QLineEdit:focus { border-color: rgb(69, 211, 251); }"
        "QLabel { color: rgb(90, 90, 90); font-size: 13px; }"
        "QPushButton { border-radius: 8px; font-size: 16px; color: white;"
        " background-color: rgb(152, 152, 152); }"
        "QPushButton:focus { border: 2px solid rgb(40, 120, 160); }"
        "QPushButton#confirmButton { background-color: rgb(69, 211, 251); }"));
}

void AddDeviceByEUIController::showEvent(QShowEvent *event) {
    ViewController::showEvent(event);
    // A unit can be typed in from the keyboard alone: the first field is ready when the form opens.
    if (!focusedOnce_) {
        // The flag is set first so later shows, such as coming back to this form, do not pull the
        // focus back to the first field.
        focusedOnce_ = true;
        deviceName()->setFocus(Qt::OtherFocusReason);
    }
}

QString AddDeviceByEUIController::validationMessage() const {
    // The port before the IP: with both wrong only the port is named. The station and the EUI
    // come last; a frame can only be built from hexadecimal digits in whole bytes.
    if (!legal::isLegalPort(portName()->text()))
        return tr("输入的端口号不合法");
    if (!legal::isLegalIP(ipName()->text()))
        return tr("输入的ip地址不合法");
    if (!legal::isLegalStation(stationName()->text()))
        return tr("输入的站号不合法");
    if (!legal::isLegalEUI(EUIName()->text()))
        return tr("输入的EUI不合法");
    return {};
}

void AddDeviceByEUIController::addDevice() {
    // An empty message means all four checks passed, so the port text is already known to be legal
    // when it is parsed below.
    if (const QString message = validationMessage(); !message.isEmpty()) {
        endEditing();
        overlay::toast::showTextOnlyMessage(message);
        return;
    }
    auto device = std::make_shared<Device>();
    device->setDeviceName(deviceName()->text());
    device->setIp(ipName()->text());
    device->setPort(legal::saturatedIntValue(portName()->text()));
    device->setStation(stationName()->text());
    device->setEUI(EUIName()->text());
    // A new record starts with state, model index and speed at zero; the edit path below may
    // overwrite them through copyStateFrom.
    device->setState(0);
    device->setModelIndex(0);
    device->setSpeed(0);
    // The comparison ignores case, so editing only the name, or changing an EUI from "0a1f" to
    // "0A1F", keeps the copied state.
    if (edited_) {
        // The same station and EUI are the same unit on its bus, wherever its gateway now is.
        if (device->station().compare(edited_->station(), Qt::CaseInsensitive) == 0 &&
            device->EUI().compare(edited_->EUI(), Qt::CaseInsensitive) == 0)
            device->copyStateFrom(*edited_);
        // delegate() is null once the delegate object is gone; the edit is then dropped and the
        // form still closes.
        if (AddDeviceByEUIDelegate *receiver = delegate())
            receiver->replaceDeviceWithUserObj(edited_, std::move(device));
        closeForm();
        return;
    }
    // Without a delegate the record is dropped; the form closes whatever the delegate did (at
    // the cap the list screen's alert stays up over the list).
    if (AddDeviceByEUIDelegate *receiver = delegate())
        receiver->addDeviceWithUserObj(std::move(device));
    closeForm();
}

void AddDeviceByEUIController::dismiss() {
    closeForm();
}

void AddDeviceByEUIController::closeForm() {
    // Does nothing when there is no navigation controller or another screen sits above this form.
    if (platform::ui::NavigationController *navigation = navigationController();
        navigation && navigation->topViewController() == this)
        navigation->popViewControllerAnimated(true);
}

bool AddDeviceByEUIController::textFieldShouldReturn(QLineEdit *textField) {
    // The EUI field is last, so Return there submits; every path returns true.
    if (textField == EUIName()) {
        addDevice();
        return true;
    }
    const QList<QLineEdit *> order = {deviceName(), ipName(), portName(), stationName(), EUIName()};
    // indexOf gives -1 for a field not in the list, which changes no focus; Return in portName (at
    // 2) moves the focus to stationName (at 3).
    const qsizetype at = order.indexOf(textField);
    if (at >= 0 && at + 1 < order.size())
        order[at + 1]->setFocus(Qt::TabFocusReason);
    return true;
}

void AddDeviceByEUIController::mousePressEvent(QMouseEvent *event) {
    // A click on the form's background ends typing before the base class handles the press.
    endEditing();
    ViewController::mousePressEvent(event);
}

} // namespace splitac::registry
