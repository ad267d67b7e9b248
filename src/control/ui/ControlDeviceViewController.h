#pragma once

#include "control/ControlSession.h"
#include "control/HistoryFeed.h"
#include "control/UnitPollLock.h"
#include "net/http/ChecksumEndpoint.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/ViewController.h"
#include "registry/DeviceList.h"
#include "registry/DeviceListModel.h"
#include "registry/ui/ControlDeviceViewDelegate.h"

#include <QColor>
#include <QList>
#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>

class QAbstractButton;
class QFrame;
class QLabel;
class QPushButton;

namespace Ui {
class ControlDeviceViewController;
}
namespace splitac::platform::ui {
class AlertController;
}

namespace splitac::control {

class InfoViewController;

// The control panel of one unit: power, mode, set temperature and fan speed as buttons, the state
// as colours, labels and a turning fan. It holds what the list screen hands it when a row is
// opened (the very record of that row, a copy of the list holding the same records, the row
// index, the screen to report back to); its session connects, polls and decodes, and the panel
// only shows and forwards.
class ControlDeviceViewController final : public platform::ui::ViewController,
                                          public platform::ui::PickerViewDataSource,
                                          public platform::ui::PickerViewDelegate {
    Q_OBJECT
public:
    static inline const QColor ActiveColor{69, 211, 251};
    static inline const QColor InactiveColor{152, 152, 152};

    explicit ControlDeviceViewController(QWidget *parent = nullptr);
    ~ControlDeviceViewController() override;

    // Inputs, set before the panel is shown.
    const std::shared_ptr<registry::Device> &device();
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
    void setChecksumEndpoint(const net::ChecksumEndpoint &endpoint) { endpoint_ = endpoint; }
    // Stores the panel's copy of the list after a measurement answer (and reports a failed write).
    void setDeviceListModel(registry::DeviceListModel *model) { model_ = model; }
    // The configuration folder where the panel leaves the unit's poll lock while it is open, so
    // the agent of that folder leaves the unit's polling to the panel; none: no lock.
    void setPollLockFolder(const QString &folder) { pollLockFolder_ = folder; }
    // Keeps the unit's measurements and state changes there, and shows them on the information
    // screen (not owned; none: no history).
    void setHistoryStore(history::HistoryStore *store) { history_.setStore(store); }
    // Polls faster than every 5 s, counts a missing reply sooner than after 3 s and gives a
    // command another lifetime: for tests and soak runs only.
    void setTimingForTesting(
        std::chrono::milliseconds pollInterval, std::chrono::milliseconds replyTimeout,
        std::chrono::milliseconds commandLifetime = ControlSession::CommandLifetime) {
        pollInterval_ = pollInterval;
        replyTimeout_ = replyTimeout;
        commandLifetime_ = commandLifetime;
    }

    // The session (after the view has loaded).
    ControlSession *session() const { return session_; }
    // The offline alert while it is open.
    platform::ui::AlertController *offlineAlert() const;

    // Outlets.
    QFrame *firstView() const;
    QFrame *secondView() const;
    QLabel *speedModelLabel() const;
    QLabel *settingTempLabel() const;
    QLabel *rotateImage() const;
    platform::ui::PickerView *pickerView() const;
    QPushButton *settingTempBtn() const;
    QPushButton *dismissTempBtn() const;
    QPushButton *Btn1() const;
    QPushButton *Btn2() const;
    QPushButton *Btn3() const;
    QPushButton *Btn4() const;
    QPushButton *Btn5() const;
    QPushButton *Btn6() const;
    QPushButton *autoBtn1() const;
    QPushButton *coldBtn2() const;
    QPushButton *removeDryBtn3() const;
    QPushButton *hotBtn4() const;
    QPushButton *songfengBtn5() const;
    // Btn1 to Btn5; the mode buttons in the order automatic, cooling, drying, heating, fan only.
    QList<QPushButton *> buttons() const;
    QList<QPushButton *> modelButtons() const;
    // The picker's rows: 16 to 30 degrees.
    static QList<int> temps();
    // The colour a button was last given (transparent for a cleared mode button).
    static QColor backgroundColorOf(const QAbstractButton *button);

    // Every order leaves through here.
    void orderOperationWithOrderTag(const QString &order);

    // Actions.
    void Open();
    // The power-off action (Btn2). Named apart from QWidget::close(), which closes a window.
    void closeAction();
    void autoModel();
    void coldModel();
    void removeDryModel();
    void hotModel();
    void songfengModel();
    void changeModel();
    void changeSpeed();
    void heatingUp();
    void settingTemp();
    void dismissSetTemp();
    void songfengTarget(QAbstractButton *sender);
    void getMore();
    // Leaves the panel: stops polling, closes the connection, hands the record back, pops.
    void pop();
    // Full reconnect; polling stops for good.
    void connectHost();

    // Looks.
    void setup();
    void setupWhenOpen();
    void setupWhenClose();
    void settingModelBtnsBgWithIndex(qint64 mode);

    // Picker.
    int numberOfComponentsInPickerView(platform::ui::PickerView *pickerView) override;
    int numberOfRowsInComponent(platform::ui::PickerView *pickerView, int component) override;
    QString titleForRow(platform::ui::PickerView *pickerView, int row, int component) override;

protected:
    void viewDidLoad() override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void connectSessionSignals();
    void applyReply(const ReplyEffects &effects);
    void showOffline();
    // Tool tips and accessible names of the controls whose look alone says what they are.
    void describeControls();
    // "设备离线" in the label, and the unit marked offline in the list.
    void showUnitOffline();
    // "将在N秒内重试" while a command still waits to be sent; empty when none does.
    QString retryNote() const;
    void tellCommandEnded(const CommandEnd &end);
    void storeList();
    // Stops the session and hands the record back, once.
    void leave();
    void closePicker();
    static void paint(QAbstractButton *button, const QColor &color);

    std::unique_ptr<Ui::ControlDeviceViewController> ui_;
    std::shared_ptr<registry::Device> device_;
    registry::DeviceList devices_;
    qint64 index_ = 0;
    registry::ControlDeviceViewDelegate *delegate_ = nullptr;
    QPointer<QObject> delegateObject_;
    net::ChecksumEndpoint endpoint_;
    QPointer<registry::DeviceListModel> model_;
    HistoryFeed history_;
    QString pollLockFolder_;
    std::unique_ptr<UnitPollLock> pollLock_;
    std::optional<std::chrono::milliseconds> pollInterval_;
    std::optional<std::chrono::milliseconds> replyTimeout_;
    std::optional<std::chrono::milliseconds> commandLifetime_;
    ControlSession *session_ = nullptr;
    QPointer<InfoViewController> info_;
    bool left_ = false;
    // A failure that repeats is told once and then shown by the label until a success: a
    // connection that comes up, a frame that goes out.
    bool connectFailureTold_ = false;
    // A command was tapped since the connection failure was last told: its fate is told again.
    bool commandSinceFailureTold_ = false;
    bool offlineTold_ = false;
    QPointer<platform::ui::AlertController> offlineAlert_;
};

} // namespace splitac::control
