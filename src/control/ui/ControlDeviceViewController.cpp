#include "control/ui/ControlDeviceViewController.h"

#include "control/OrderCatalogue.h"
#include "control/SettingText.h"
#include "control/ui/InfoViewController.h"
#include "platform/ConsoleLog.h"
#include "platform/DeferredCalls.h"
#include "platform/ui/AlertAction.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BackgroundFill.h"
#include "platform/ui/BarButtonItemExtension.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/RoundedButton.h"
#include "registry/DeviceListModel.h"
#include "registry/Legal.h"
#include "registry/ui/OfflineAlert.h"
#include "ui/overlay/LumoProgressHUDToast.h"
#include "util/ui/ImageViewAnimation.h"

#include "modbus/Registers.h"
#include "ui_ControlDeviceViewController.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace splitac::control {

namespace {
// The fan picture has five blades: it looks the same after a fifth of a turn.
constexpr int FanBlades = 5;
const QColor FirstViewColor{142, 168, 225};
const QColor SecondViewColor{233, 233, 233};
// A cleared mode button still shows its title and outline on the grey area.
const QColor ClearedTitleColor{90, 90, 90};
constexpr int ButtonFontPixels = 15;
} // namespace

ControlDeviceViewController::ControlDeviceViewController(QWidget *parent)
    : ViewController(parent)
    , ui_(std::make_unique<Ui::ControlDeviceViewController>()) {
    ui_->setupUi(this);
}

ControlDeviceViewController::~ControlDeviceViewController() {
    if (QWidget *host = window(); host && host != this)
        host->removeEventFilter(this);
    // A panel destroyed without being popped (the window or the app going away) still hands
    // its record back, once.
    if (session_)
        leave();
}

const std::shared_ptr<registry::Device> &ControlDeviceViewController::device() {
    if (!device_)
        device_ = std::make_shared<registry::Device>();
    return device_;
}

QFrame *ControlDeviceViewController::firstView() const {
    return ui_->firstView;
}
QFrame *ControlDeviceViewController::secondView() const {
    return ui_->secondView;
}
QLabel *ControlDeviceViewController::speedModelLabel() const {
    return ui_->speedModelLabel;
}
QLabel *ControlDeviceViewController::settingTempLabel() const {
    return ui_->settingTempLabel;
}
QLabel *ControlDeviceViewController::rotateImage() const {
    return ui_->rotateImage;
}
platform::ui::PickerView *ControlDeviceViewController::pickerView() const {
    return ui_->pickerView;
}
QPushButton *ControlDeviceViewController::settingTempBtn() const {
    return ui_->settingTempBtn;
}
QPushButton *ControlDeviceViewController::dismissTempBtn() const {
    return ui_->dismissTempBtn;
}
QPushButton *ControlDeviceViewController::Btn1() const {
    return ui_->Btn1;
}
QPushButton *ControlDeviceViewController::Btn2() const {
    return ui_->Btn2;
}
QPushButton *ControlDeviceViewController::Btn3() const {
    return ui_->Btn3;
}
QPushButton *ControlDeviceViewController::Btn4() const {
    return ui_->Btn4;
}
QPushButton *ControlDeviceViewController::Btn5() const {
    return ui_->Btn5;
}
QPushButton *ControlDeviceViewController::Btn6() const {
    return ui_->Btn6;
}
QPushButton *ControlDeviceViewController::autoBtn1() const {
    return ui_->autoBtn1;
}
QPushButton *ControlDeviceViewController::coldBtn2() const {
    return ui_->coldBtn2;
}
QPushButton *ControlDeviceViewController::removeDryBtn3() const {
    return ui_->removeDryBtn3;
}
QPushButton *ControlDeviceViewController::hotBtn4() const {
    return ui_->hotBtn4;
}
QPushButton *ControlDeviceViewController::songfengBtn5() const {
    return ui_->songfengBtn5;
}

QList<QPushButton *> ControlDeviceViewController::buttons() const {
    return {Btn1(), Btn2(), Btn3(), Btn4(), Btn5()};
}

QList<QPushButton *> ControlDeviceViewController::modelButtons() const {
    return {autoBtn1(), coldBtn2(), removeDryBtn3(), hotBtn4(), songfengBtn5()};
}

QList<int> ControlDeviceViewController::temps() {
    QList<int> result;
    for (int t = modbus::temperature::Minimum; t <= modbus::temperature::Maximum; ++t)
        result.append(t);
    return result;
}

QColor ControlDeviceViewController::backgroundColorOf(const QAbstractButton *button) {
    const auto *rounded = qobject_cast<const platform::ui::RoundedButton *>(button);
    return rounded ? rounded->backgroundColor() : QColor();
}

void ControlDeviceViewController::paint(QAbstractButton *button, const QColor &color) {
    // Every state answer paints the looks again; a button that already shows the colour is left
    // as it is, and one that changes repaints itself alone.
    if (auto *rounded = qobject_cast<platform::ui::RoundedButton *>(button))
        rounded->setColors(color, color.alpha() == 0 ? ClearedTitleColor : QColor(Qt::white));
}

void ControlDeviceViewController::viewDidLoad() {
    session_ = new ControlSession(device(), endpoint_, this);
    if (!pollLockFolder_.isEmpty()) {
        pollLock_ =
            std::make_unique<UnitPollLock>(pollLockFolder_, device()->EUI(), device()->station());
        // Not taken (another app's panel has the unit): this panel polls all the same.
        pollLock_->take();
    }
    if (pollInterval_)
        session_->setPollInterval(*pollInterval_);
    if (replyTimeout_)
        session_->setReplyTimeout(*replyTimeout_);
    if (commandLifetime_)
        session_->setCommandLifetime(*commandLifetime_);
    connectSessionSignals();

    // Every control forwards to its action.
    const auto bind = [this](QPushButton *button, void (ControlDeviceViewController::*action)()) {
        connect(button, &QPushButton::clicked, this, action);
    };
    bind(Btn2(), &ControlDeviceViewController::closeAction);
    bind(Btn6(), &ControlDeviceViewController::Open);
    bind(Btn5(), &ControlDeviceViewController::changeModel);
    bind(Btn4(), &ControlDeviceViewController::changeSpeed);
    bind(Btn3(), &ControlDeviceViewController::heatingUp);
    bind(autoBtn1(), &ControlDeviceViewController::autoModel);
    bind(coldBtn2(), &ControlDeviceViewController::coldModel);
    bind(removeDryBtn3(), &ControlDeviceViewController::removeDryModel);
    bind(hotBtn4(), &ControlDeviceViewController::hotModel);
    bind(songfengBtn5(), &ControlDeviceViewController::songfengModel);
    bind(settingTempBtn(), &ControlDeviceViewController::settingTemp);
    bind(dismissTempBtn(), &ControlDeviceViewController::dismissSetTemp);
    connect(Btn1(), &QPushButton::clicked, this, [this] { songfengTarget(Btn1()); });

    setup();
    // A port outside 1..65535 (a hand-edited file) is refused rather than cut to 16 bits, which
    // would reach some other service.
    if (session_->hasValidPort()) {
        session_->connectServers();
    } else {
        const QString details =
            tr("设备端口%1不在1到65535之间,请删除后重新添加").arg(device()->port());
        showUnitOffline();
        connectFailureTold_ = true;
        platform::DeferredCalls::perform(this, 0, [details] {
            overlay::toast::showTextOnlyMessage(tr("无法连接设备"), details);
        });
    }

    // A unit whose frames cannot be built would poll into silence: say so once, when the panel
    // is on screen (the message goes to the window that shows it).
    if (!session_->canBuildFrames()) {
        const QString message = registry::legal::isLegalEUI(device()->EUI())
                                    ? tr("设备站号不合法,无法发送指令")
                                    : tr("设备EUI不合法,无法发送指令");
        platform::DeferredCalls::perform(
            this, 0, [message] { overlay::toast::showTextOnlyMessage(message); });
    }
    // Closing the window, or a pop that did not come through pop(), leaves the unit as the back
    // button does.
    if (QWidget *host = window(); host && host != this)
        host->installEventFilter(this);
    if (platform::ui::NavigationController *navigation = navigationController()) {
        connect(navigation, &platform::ui::NavigationController::didPop, this,
                [this](platform::ui::ViewController *popped) {
                    if (popped == this)
                        leave();
                });
    }
}

void ControlDeviceViewController::connectSessionSignals() {
    connect(session_, &ControlSession::replyDecoded, this,
            &ControlDeviceViewController::applyReply);
    // Every reply read from the unit goes into its history (a failed write is told by the app).
    connect(session_, &ControlSession::replyDecoded, this, [this](const ReplyEffects &effects) {
        if (!left_)
            history_.take(effects, *device());
    });
    connect(session_, &ControlSession::connected, this, [this] { connectFailureTold_ = false; });
    // Told once while the gateway stays away, and again for a command tapped since, with
    // whether it will still be sent.
    connect(session_, &ControlSession::connectFailed, this, [this] {
        if (!connectFailureTold_ || commandSinceFailureTold_)
            overlay::toast::showTextOnlyMessage(tr("连接服务器失败"), retryNote());
        connectFailureTold_ = true;
        commandSinceFailureTold_ = false;
        showUnitOffline();
    });
    connect(session_, &ControlSession::alreadyConnected, this,
            [] { overlay::toast::showTextOnlyMessage(tr("socket已经连接")); });
    connect(session_, &ControlSession::connectReportedWithoutConnection, this,
            [] { overlay::toast::showError(tr("连接失败")); });
    connect(session_, &ControlSession::unitOffline, this, [this] { showUnitOffline(); });
    connect(session_, &ControlSession::reconnectFailed, this, [](const QString &description) {
        overlay::toast::showTextOnlyMessage(tr("连接服务器失败:%1").arg(description));
    });
    connect(session_, &ControlSession::checksumServiceOffline, this,
            &ControlDeviceViewController::showOffline);
    // A frame went out, so the network and the service work again.
    connect(session_, &ControlSession::frameSent, this, [this] { offlineTold_ = false; });
    // A short title with the reason under it: the overlay keeps the title to one line.
    connect(session_, &ControlSession::commandNotSent, this,
            [this](const QString &, ControlSession::NotSentReason why) {
                QString reason = why == ControlSession::NotSentReason::InvalidAnswer
                                     ? tr("校验服务应答无效")
                                     : tr("校验服务无法连接");
                if (const QString note = retryNote(); !note.isEmpty())
                    reason = tr("%1,%2").arg(reason, note);
                overlay::toast::showTextOnlyMessage(tr("指令未发送"), reason);
            });
    connect(session_, &ControlSession::commandEnded, this,
            &ControlDeviceViewController::tellCommandEnded);
    connect(session_, &ControlSession::commandRefused, this, [](const QString &, const QString &) {
        overlay::toast::showTextOnlyMessage(tr("设备拒绝了该指令"));
    });
}

QString ControlDeviceViewController::retryNote() const {
    const qint64 left = session_ ? session_->unsentCommandLifetimeMs() : 0;
    if (left <= 0)
        return {};
    return tr("将在%1秒内重试").arg((left + 999) / 1000);
}

void ControlDeviceViewController::tellCommandEnded(const CommandEnd &end) {
    if (left_)
        return;
    const QString setting = SettingText::settingName(end.registerAddress);
    const QString asked = SettingText::valueText(end.registerAddress,
                                                 quint16(end.order.right(4).toUInt(nullptr, 16)));
    const QString outcome =
        end.held ? tr("设备保持 %1").arg(SettingText::valueText(end.registerAddress, *end.held))
                 : tr("设备未应答");
    overlay::toast::showTextOnlyMessage(tr("指令未生效"),
                                        tr("%1 %2,%3").arg(setting, asked, outcome));
    // The picker waits for a temperature echo that will not come now.
    if (end.registerAddress == modbus::reg::SetTemperature && pickerView()->isVisible())
        closePicker();
}

platform::ui::AlertController *ControlDeviceViewController::offlineAlert() const {
    return offlineAlert_ && offlineAlert_->isVisible() ? offlineAlert_.data() : nullptr;
}

void ControlDeviceViewController::showUnitOffline() {
    settingTempLabel()->setText(tr("设备离线"));
    // The list shows it too, until a state answer comes (for the rest of this run only).
    if (model_)
        model_->setUnitOffline(*device(), true);
}

void ControlDeviceViewController::showOffline() {
    // Polling goes on while there is no network; the alert is shown once until a frame gets out
    // again, and never a second one over the first.
    showUnitOffline();
    if (offlineTold_ || offlineAlert())
        return;
    offlineTold_ = true;
    offlineAlert_ = registry::presentOfflineAlert(*this);
}

void ControlDeviceViewController::describeControls() {
    // The circles say what they do by their text and whether they are on by their colour alone:
    // the tool tips name them in full. The texts are the accessible names already.
    const QList<std::pair<QAbstractButton *, QString>> tips = {
        {Btn6(), tr("开机")},
        {Btn2(), tr("关机")},
        {autoBtn1(), tr("自动模式")},
        {coldBtn2(), tr("制冷模式")},
        {removeDryBtn3(), tr("除湿模式")},
        {hotBtn4(), tr("制热模式")},
        {songfengBtn5(), tr("送风模式")},
        {Btn5(), tr("切换到下一个模式")},
        {Btn4(), tr("切换风速")},
        {Btn3(), tr("设定温度")},
        {Btn1(), tr("标记")},
        {settingTempBtn(), tr("发送所选温度")},
        {dismissTempBtn(), tr("关闭温度选择")}};
    for (const auto &[button, tip] : tips)
        button->setToolTip(tip);
    pickerView()->setAccessibleName(tr("设定温度"));
    rotateImage()->setAccessibleName(tr("风扇"));
}

void ControlDeviceViewController::setup() {
    // The unit's schedules sit beside the back button, so the bar reads left to right in the
    // order Tab takes it.
    navigationItem()->setLeftBarButtonItems(
        extension::itemWithTarget(
            this, [this] { pop(); }, QStringLiteral("navigationback"),
            QStringLiteral("navigationback"), -8, tr("返回")) +
        extension::itemWithTarget(
            this,
            [this] {
                if (registry::ControlDeviceViewDelegate *list = delegate())
                    list->showSchedulesOfDevice(device());
            },
            QStringLiteral("schedule"), QStringLiteral("schedule"), 0, tr("定时")));
    navigationItem()->setRightBarButtonItems(extension::itemWithTarget(
        this, [this] { getMore(); }, QStringLiteral("set"), QStringLiteral("set"), -8,
        tr("设备信息")));
    describeControls();
    navigationItem()->setTitle(tr("设备控制"));

    platform::ui::fillBackground(firstView(), FirstViewColor);
    platform::ui::fillBackground(secondView(), SecondViewColor);
    // The fan fills its own background with the area's colour, so a frame of the turning fan
    // repaints the fan alone.
    platform::ui::fillBackground(rotateImage(), FirstViewColor);

    pickerView()->setDataSource(this);
    pickerView()->setDelegate(this);
    pickerView()->reloadAllComponents();
    pickerView()->hide();
    settingTempBtn()->hide();
    dismissTempBtn()->hide();

    const auto shape = [](QPushButton *button, int radius) {
        auto *rounded = qobject_cast<platform::ui::RoundedButton *>(button);
        rounded->setCornerRadius(radius);
        QFont font = rounded->font();
        font.setPixelSize(ButtonFontPixels);
        rounded->setFont(font);
    };
    for (QPushButton *button : buttons() + QList<QPushButton *>{Btn6()})
        shape(button, 30);
    for (QPushButton *button : modelButtons()) {
        shape(button, 15);
        paint(button, Qt::transparent);
    }
    for (QPushButton *button : {settingTempBtn(), dismissTempBtn()}) {
        shape(button, 8);
        paint(button, ActiveColor);
    }
    rotateImage()->setPixmap(platform::ui::imageNamed(QStringLiteral("fan")).pixmap(120, 120));

    if (device()->state() != 0)
        setupWhenOpen();
    else
        setupWhenClose();
    switch (device()->modelIndex()) {
    case quint64(modbus::mode::Automatic):
        paint(autoBtn1(), ActiveColor);
        Btn3()->setEnabled(false);
        paint(Btn3(), InactiveColor);
        break;
    case quint64(modbus::mode::Cooling):
        paint(coldBtn2(), ActiveColor);
        break;
    case quint64(modbus::mode::Drying):
        paint(removeDryBtn3(), ActiveColor);
        Btn4()->setEnabled(false);
        paint(Btn4(), InactiveColor);
        break;
    case quint64(modbus::mode::Heating):
        paint(hotBtn4(), ActiveColor);
        break;
    case quint64(modbus::mode::FanOnly):
        paint(songfengBtn5(), ActiveColor);
        break;
    default:
        break;
    }
    if (auto speed = ReplyDecoder::speedText(device()->speed()))
        speedModelLabel()->setText(*speed);
}

void ControlDeviceViewController::setupWhenOpen() {
    for (QPushButton *button : buttons())
        paint(button, ActiveColor);
    paint(Btn6(), InactiveColor);
    for (QPushButton *button : modelButtons() + buttons())
        button->setEnabled(true);
    // Every state answer of a running unit comes here; a fan already turning keeps turning
    // instead of jumping back to its starting angle.
    if (!animation::isRotating(rotateImage()))
        animation::rotate360Degree(rotateImage(), 2, FanBlades);
    settingTempLabel()->setText(ReplyDecoder::temperatureText(device()->temp()));
}

void ControlDeviceViewController::setupWhenClose() {
    for (QPushButton *button : buttons()) {
        paint(button, InactiveColor);
        button->setEnabled(button == Btn2());
    }
    for (QPushButton *button : modelButtons())
        button->setEnabled(false);
    paint(Btn6(), ActiveColor);
    animation::endRotation(rotateImage());
    settingTempLabel()->setText(tr("待机"));
}

void ControlDeviceViewController::settingModelBtnsBgWithIndex(qint64 mode) {
    QPushButton *current = nullptr;
    switch (mode) {
    case modbus::mode::Automatic:
        current = autoBtn1();
        break;
    case modbus::mode::Cooling:
        current = coldBtn2();
        break;
    case modbus::mode::Drying:
        current = removeDryBtn3();
        break;
    case modbus::mode::Heating:
        current = hotBtn4();
        break;
    case modbus::mode::FanOnly:
        current = songfengBtn5();
        break;
    default:
        return; // no button for this code
    }
    device()->setModelIndex(quint64(mode));
    for (QPushButton *button : modelButtons())
        paint(button, button == current ? ActiveColor : QColor(Qt::transparent));
    if (mode == modbus::mode::Drying) {
        Btn4()->setEnabled(false);
        paint(Btn4(), InactiveColor);
        Btn3()->setEnabled(true);
        paint(Btn3(), ActiveColor);
    } else {
        Btn4()->setEnabled(true);
        paint(Btn4(), ActiveColor);
    }
}

void ControlDeviceViewController::orderOperationWithOrderTag(const QString &order) {
    if (!session_ || left_)
        return;
    if (!OrderQueue::isRead(order))
        commandSinceFailureTold_ = true;
    session_->orderOperationWithOrderTag(order);
}

void ControlDeviceViewController::Open() {
    orderOperationWithOrderTag(OrderCatalogue::PowerOn);
}

void ControlDeviceViewController::closeAction() {
    orderOperationWithOrderTag(OrderCatalogue::PowerOff);
}

void ControlDeviceViewController::autoModel() {
    orderOperationWithOrderTag(OrderCatalogue::ModeAutomaticOrder);
}

void ControlDeviceViewController::coldModel() {
    orderOperationWithOrderTag(OrderCatalogue::ModeCoolingOrder);
}

void ControlDeviceViewController::removeDryModel() {
    orderOperationWithOrderTag(OrderCatalogue::ModeDryingOrder);
}

void ControlDeviceViewController::hotModel() {
    orderOperationWithOrderTag(OrderCatalogue::ModeHeatingOrder);
}

void ControlDeviceViewController::songfengModel() {
    orderOperationWithOrderTag(OrderCatalogue::ModeFanOnlyOrder);
}

void ControlDeviceViewController::changeModel() {
    if (const auto order = OrderCatalogue::modeStepOrder(int(device()->modelIndex())))
        orderOperationWithOrderTag(*order);
}

void ControlDeviceViewController::changeSpeed() {
    platform::ConsoleLog::log(QString::number(device()->speed()));
    if (const auto order = OrderCatalogue::speedStepOrder(device()->speed()))
        orderOperationWithOrderTag(*order);
}

void ControlDeviceViewController::heatingUp() {
    paint(Btn3(), InactiveColor);
    Btn3()->setEnabled(false);
    // The picker starts at the unit's set temperature, so a small change is a small move.
    const qint64 row = device()->temp() - modbus::temperature::Minimum;
    if (row >= 0 && row < OrderCatalogue::TemperatureCount)
        pickerView()->selectRow(int(row), 0, false);
    pickerView()->show();
    settingTempBtn()->show();
    dismissTempBtn()->show();
    pickerView()->setFocus(Qt::OtherFocusReason);
}

void ControlDeviceViewController::settingTemp() {
    if (const auto order =
            OrderCatalogue::temperatureOrder(pickerView()->selectedRowInComponent(0)))
        orderOperationWithOrderTag(*order);
}

void ControlDeviceViewController::dismissSetTemp() {
    closePicker();
}

void ControlDeviceViewController::closePicker() {
    Btn3()->setEnabled(true);
    paint(Btn3(), ActiveColor);
    pickerView()->hide();
    settingTempBtn()->hide();
    dismissTempBtn()->hide();
}

void ControlDeviceViewController::songfengTarget(QAbstractButton *sender) {
    platform::ConsoleLog::log(QStringLiteral("test:Btn1"));
    sender->setCheckable(true);
    sender->setChecked(!sender->isChecked());
    paint(sender, sender->isChecked() ? ActiveColor : InactiveColor);
}

void ControlDeviceViewController::getMore() {
    orderOperationWithOrderTag(OrderCatalogue::MeasurementPoll);
    auto *info = new InfoViewController;
    info->setDeviceInfo(device());
    info->setHistoryStore(history_.store());
    info_ = info;
    // While the screen is open every poll also reads the measurements, so its chart (and the
    // history) keeps going.
    if (session_) {
        session_->setPollsMeasurements(true);
        connect(info, &QObject::destroyed, session_,
                [session = session_] { session->setPollsMeasurements(false); });
        if (platform::ui::NavigationController *navigation = navigationController()) {
            connect(navigation, &platform::ui::NavigationController::didPop, session_,
                    [session = session_, info](platform::ui::ViewController *popped) {
                        if (popped == info)
                            session->setPollsMeasurements(false);
                    });
        }
    }
    if (platform::ui::NavigationController *navigation = navigationController())
        navigation->pushViewController(info, true);
    else
        delete info;
}

void ControlDeviceViewController::connectHost() {
    if (session_ && !left_)
        session_->connectHost();
}

void ControlDeviceViewController::leave() {
    if (left_)
        return;
    left_ = true;
    if (session_)
        session_->close();
    pollLock_.reset();
    if (registry::ControlDeviceViewDelegate *receiver = delegate())
        receiver->updateDevices(device(), index_);
}

void ControlDeviceViewController::pop() {
    leave();
    if (platform::ui::NavigationController *navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void ControlDeviceViewController::applyReply(const ReplyEffects &effects) {
    if (left_)
        return;
    if (effects.kind == ReplyEffects::Kind::StateAnswer && model_)
        model_->setUnitOffline(*device(), false);
    if (effects.showPower) {
        if (*effects.showPower)
            setupWhenOpen();
        else
            setupWhenClose();
    }
    if (effects.modeButtons)
        settingModelBtnsBgWithIndex(*effects.modeButtons);
    if (effects.speedText)
        speedModelLabel()->setText(*effects.speedText);
    if (effects.temperatureText)
        settingTempLabel()->setText(*effects.temperatureText);
    if (effects.closePicker)
        closePicker();
    if (effects.storeList)
        storeList();
}

void ControlDeviceViewController::storeList() {
    if (index_ >= 0 && index_ < devices_.size())
        devices_[index_] = device();
    // The model writes its own list with this unit's state: it may hold what another program
    // stored since the panel opened, which writing the panel's copy would undo.
    if (model_) {
        // A list that cannot be stored is told once, until a save succeeds again.
        if (const platform::Error error = model_->storeDevice(device());
            error && model_->isFirstSaveFailure()) {
            auto *alert = platform::ui::AlertController::alertControllerWithTitle(
                tr("保存失败"), error.localizedDescription(),
                platform::ui::AlertControllerStyle::Alert);
            alert->addAction(platform::ui::AlertAction::actionWithTitle(
                tr("好的,我知道了"), platform::ui::AlertActionStyle::Default));
            presentViewController(alert, true);
        }
    }
    // An open information screen shows the new measurements at once.
    if (info_)
        info_->changeThe04OrderDataWithOutTemp(device()->outTemp(), device()->inTemp(),
                                               device()->current());
}

void ControlDeviceViewController::mousePressEvent(QMouseEvent *event) {
    endEditing();
    ViewController::mousePressEvent(event);
}

int ControlDeviceViewController::numberOfComponentsInPickerView(platform::ui::PickerView *) {
    return 1;
}

int ControlDeviceViewController::numberOfRowsInComponent(platform::ui::PickerView *, int) {
    return int(temps().size());
}

QString ControlDeviceViewController::titleForRow(platform::ui::PickerView *, int row, int) {
    return QStringLiteral("%1\u02DAC").arg(temps().value(row));
}

bool ControlDeviceViewController::eventFilter(QObject *watched, QEvent *event) {
    if (watched == window() && event->type() == QEvent::Close)
        leave();
    return ViewController::eventFilter(watched, event);
}

} // namespace splitac::control
