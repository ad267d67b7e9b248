/*
 * Drives the whole control app end to end. The app runs against a simulated gateway and checksum
 * service on loopback, set up through Rig on top of PanelRig. Each test starts the app, opens the
 * control panel of the one listed unit, taps its controls and waits with QTRY_* until the
 * gateway's registers, the panel's looks and the stored data agree. The gateway's request log,
 * statistics and settable faults exercise how the panel's session polls, reconnects and rejects
 * bad replies: silence, exception replies, split, paired, delayed or garbled replies, and stop and
 * restart. Paint-event filters and window grabs check what is redrawn, and separate HistoryStore
 * readers check what was really written.
 */
#include "checksum/ChecksumService.h"
#include "control/ControlSession.h"
#include "control/ui/ControlDeviceViewController.h"
#include "control/ui/HistoryChartView.h"
#include "control/ui/InfoViewController.h"
#include "gateway/SimulatedGateway.h"
#include "history/HistoryStore.h"
#include "modbus/Registers.h"
#include "net/async_socket/AsyncSocket.h"
#include "platform/UserDefaults.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "registry/DeviceListStorage.h"
#include "registry/ui/DeviceTableViewCell.h"
#include "registry/ui/EquipmentViewController.h"
#include "support/PanelRig.h"
#include "ui/overlay/LumoProgressHUD.h"
#include "util/ui/ImageRotation.h"
#include "util/ui/ImageViewAnimation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace splitac;
using namespace std::chrono_literals;
using control::ControlDeviceViewController;
using tools::gateway::GatewayFaults;
using tools::gateway::UnitAddress;
using tools::gateway::UnitRegisters;

namespace {

// The unit every test addresses. The same pair keys its history rows through UnitKey::of and
// selects its registers in the gateway through UnitAddress::fromText.
const QString EUI = QStringLiteral("0006F000A9730100");
const QString Station = QStringLiteral("01");
// The panel's own colors, so the checks compare against whatever the controller defines rather
// than fixed values.
const QColor Active = ControlDeviceViewController::ActiveColor;
const QColor Inactive = ControlDeviceViewController::InactiveColor;

// Reads the background through the controller's own helper, so a color is judged the way the panel
// sets it.
QColor colorOf(const QAbstractButton *button) {
    return ControlDeviceViewController::backgroundColorOf(button);
}

// The app with one unit in its list that points at an in-process simulated gateway, and the
// checksum service in-process too, both on loopback. Panels poll every 300 ms and count a reply
// missing after 1 s.
class Rig : public testing::PanelRig {
public:
    // beforeLaunch gets the config folder before the app starts (to prepare what it finds).
    explicit Rig(const UnitRegisters &registers = {}, bool gatewayUp = true, qint64 storedState = 0,
                 const std::function<void(const QString &folder)> &beforeLaunch = {}) {
        // The record hook seeds the stored device with storedState and a temperature of 25. With
        // the defaults, the stored record says off while the gateway's unit runs (onLook is
        // reached without any tap), so the panel has to take its looks from the answers.
        testing::PanelRigOptions options;
        options.registers = registers;
        options.gatewayUp = gatewayUp;
        options.beforeLaunch = beforeLaunch;
        // Captures storedState by value, so the hook does not depend on the constructor's
        // arguments whenever startApp calls it.
        options.record = [storedState](registry::Device &device) {
            device.setState(storedState);
            device.setTemp(25);
        };
        startApp(options);
    }

    // What the app's history holds for the unit, read as another program would.
    QList<history::Measurement> storedMeasurements() const {
        // A fresh reader on the file beside path() opens it apart from the app's own connection,
        // so only rows that were really written are seen. The one-hour window is ample for a
        // single test.
        history::HistoryStore reader(history::HistoryStore::filePathBeside(path()));
        reader.open();
        return reader.measurements(history::UnitKey::of(EUI, Station),
                                   QDateTime::currentDateTimeUtc().addSecs(-3600));
    }
    // The same independent read, for the state-change rows.
    QList<history::StateChange> storedStates() const {
        history::HistoryStore reader(history::HistoryStore::filePathBeside(path()));
        reader.open();
        return reader.stateChanges(history::UnitKey::of(EUI, Station),
                                   QDateTime::currentDateTimeUtc().addSecs(-3600));
    }
    // The message overlays with this title seen while watching (each one once).
    void watchToasts(const QString &title) {
        // Every 20 ms the timer scans the window's overlays for ones titled `title` and records
        // each new one. The pointer comparison keeps an overlay that is still shown from being
        // counted again on each tick. The scan runs on a timer, so overlays are caught while the
        // test waits on other conditions.
        QObject::connect(&toastWatch_, &QTimer::timeout, &toastWatch_, [this, title] {
            for (auto *hud : window()->findChildren<overlay::LumoProgressHUD *>()) {
                if (hud->label()->text() == title &&
                    std::none_of(toasts_.cbegin(), toasts_.cend(),
                                 [hud](const auto &seen) { return seen == hud; }))
                    toasts_ << hud;
            }
        });
        toastWatch_.start(20);
    }
    // The number of distinct overlays with the watched title recorded so far.
    qsizetype toastsSeen() const { return toasts_.size(); }

private:
    // Owned by the Rig, so the watch stops when the Rig is destroyed at the end of a test.
    QTimer toastWatch_;
    // Guarded pointers: an entry turns null if its overlay is deleted rather than dangling.
    QList<QPointer<overlay::LumoProgressHUD>> toasts_;
};

// A powered-off unit. Its mode 1 later lights hotBtn4, its fan speed 0 shows the automatic text,
// and its set temperature 22 is what the panel shows once the unit is switched on.
UnitRegisters offUnit() {
    UnitRegisters registers;
    registers.power = 0;
    registers.mode = 1;
    registers.fanSpeed = 0;
    registers.setTemperature = 22;
    return registers;
}

// The look of a running unit: every button in buttons() has the active color and is enabled, Btn6
// (the power-on control, as the first test shows) is inactive, and the fan image rotates. Tests
// wait on this after opening a panel because the first state answer only comes after the poll
// interval.
bool onLook(ControlDeviceViewController *panel) {
    for (QPushButton *button : panel->buttons()) {
        if (colorOf(button) != Active || !button->isEnabled())
            return false;
    }
    return colorOf(panel->Btn6()) == Inactive && animation::isRotating(panel->rotateImage());
}

} // namespace

// Each slot builds its own Rig, so the app, gateway and history start fresh for every test. Each
// _data slot feeds the rows that QFETCH reads in the slot of the same name.
class TestControlPanelEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void powerOnFromTheOffLookThenPollsFollowTheUnit() {
        Rig rig(offUnit());
        ControlDeviceViewController *panel = rig.openPanel();
        QVERIFY(panel);
        // Checked before any poll has come back, so the off text here comes from the stored record
        // (storedState 0).
        QCOMPARE(panel->settingTempLabel()->text(), QStringLiteral("待机"));
        // The first poll comes after the poll interval, and the unit's off state shows.
        QTRY_VERIFY(rig.gateway().receivedRequests().contains(QStringLiteral("010300000005")));
        QTRY_COMPARE(panel->settingTempLabel()->text(), QStringLiteral("待机"));
        QVERIFY(!panel->Btn6()->isHidden());
        QCOMPARE(colorOf(panel->Btn6()), Active);
        rig.shot(QStringLiteral("panel-off.png"));

        // The tap writes power 1 to the gateway, and the device record changes to state 1 at once,
        // before the next state answer.
        Rig::tap(panel->Btn6());
        QTRY_VERIFY(onLook(panel));
        QCOMPARE(rig.registers().power, 1);
        QCOMPARE(panel->device()->state(), 1);
        // The next state answer brings the unit's own values.
        QTRY_COMPARE(panel->settingTempLabel()->text(), QStringLiteral("22\u02DAC"));
        // Later state answers of the running unit leave the turning fan as it is.
        auto *rotation = panel->rotateImage()->findChild<animation::ImageRotation *>();
        QVERIFY(rotation);
        // sameRotation turns null if the rotation object is deleted, and the findChild comparison
        // below rules out a replacement at another address.
        QPointer<animation::ImageRotation> sameRotation = rotation;
        const int polls = rig.gateway().statistics().requests;
        QTRY_VERIFY(rig.gateway().statistics().requests >= polls + 2);
        QVERIFY(sameRotation);
        QCOMPARE(panel->rotateImage()->findChild<animation::ImageRotation *>(), rotation);
        // offUnit's mode 1 lights hotBtn4, and its fan speed 0 gives the automatic speed text.
        QTRY_COMPARE(colorOf(panel->hotBtn4()), Active);
        QCOMPARE(panel->speedModelLabel()->text(), QStringLiteral("自动"));
        rig.shot(QStringLiteral("panel-on.png"));

        // Btn2 switches off: the off text returns, register power goes to 0 and the fan stops.
        Rig::tap(panel->Btn2());
        QTRY_COMPARE(panel->settingTempLabel()->text(), QStringLiteral("待机"));
        QCOMPARE(rig.registers().power, 0);
        QVERIFY(!animation::isRotating(panel->rotateImage()));
    }

    // close() through the panel's own type is the widget's: it hides the panel and sends no order;
    // switching off is closeAction(), the off button's.
    void closeOnThePanelClosesAWidgetAndSwitchesNothingOff() {
        Rig rig;
        ControlDeviceViewController *panel = rig.openPanel();
        QTRY_VERIFY(onLook(panel));
        // The count of gateway requests matched by this text, taken as the power orders sent so
        // far. Comparing it after close() proves no order went out.
        const int powerOrders = rig.requestsFor(QStringLiteral("0600000000"));
        // QWidget::close returns true once the widget is closed. The hidden panel keeps polling,
        // as the two further requests below show.
        QVERIFY(panel->close());
        QVERIFY(!panel->isVisible());
        const int polls = rig.gateway().statistics().requests;
        QTRY_VERIFY(rig.gateway().statistics().requests >= polls + 2);
        QCOMPARE(rig.requestsFor(QStringLiteral("0600000000")), powerOrders);
        QCOMPARE(rig.registers().power, 1);
    }

    void theFanTurnsOnScreenAndNothingElseChanges() {
        Rig rig;
        ControlDeviceViewController *panel = rig.openPanel();
        QTRY_VERIFY(onLook(panel));
        // Waiting for the set temperature means the first answer is already drawn, so the later
        // pixel differences come from the fan alone.
        QTRY_COMPARE(panel->settingTempLabel()->text(),
                     QStringLiteral("%1\u02DAC").arg(rig.registers().setTemperature));
        QWidget *window = panel->window();
        const auto *rotation = panel->rotateImage()->findChild<animation::ImageRotation *>();
        QVERIFY(rotation);
        // Two grabs around one advance of the rotation frame. Any pixel that differs between them
        // was repainted in between.
        const QImage before = window->grab().toImage();
        const int frame = rotation->frame();
        QTRY_VERIFY(rotation->frame() != frame);
        const QImage after = window->grab().toImage();
        QCOMPARE(after.size(), before.size());
        // Where the two pictures differ: inside the fan, and somewhere.
        QRect changed;
        // Builds the bounding box of the changed pixels. Uniting with an empty QRect yields the
        // other rect, so the first differing pixel starts the box.
        for (int y = 0; y < before.height(); ++y) {
            for (int x = 0; x < before.width(); ++x) {
                if (before.pixel(x, y) != after.pixel(x, y))
                    changed |= QRect(x, y, 1, 1);
            }
        }
        // The fan label's rectangle in window coordinates, via mapTo from its own origin.
        const QRect fan(panel->rotateImage()->mapTo(window, QPoint(0, 0)),
                        panel->rotateImage()->size());
        QVERIFY(!changed.isEmpty());
        // contains needs the whole changed box inside the fan, so one stray pixel anywhere else
        // fails the test and prints the box.
        QVERIFY2(fan.contains(changed), qPrintable(QStringLiteral("changed %1,%2 %3x%4")
                                                       .arg(changed.x())
                                                       .arg(changed.y())
                                                       .arg(changed.width())
                                                       .arg(changed.height())));
    }

    void stateAnswersThatChangeNothingRepaintNothing() {
        Rig rig;
        ControlDeviceViewController *panel = rig.openPanel();
        QTRY_VERIFY(onLook(panel));
        QTRY_COMPARE(panel->settingTempLabel()->text(),
                     QStringLiteral("%1\u02DAC").arg(rig.registers().setTemperature));
        // One more answer, so the looks of the first ones are drawn.
        QSignalSpy settled(panel->session(), &control::ControlSession::replyDecoded);
        QTRY_VERIFY(!settled.isEmpty());
        // Counts the paints of every widget of the panel but the turning fan.
        struct PaintCounter : QObject {
            QWidget *fan = nullptr;
            QStringList painted;
            int fanFrames = 0;
            // Returns false so every event still reaches its widget. Only paints are counted: the
            // fan's apart, the rest by object name.
            bool eventFilter(QObject *watched, QEvent *event) override {
                if (event->type() == QEvent::Paint) {
                    if (watched == fan)
                        ++fanFrames;
                    else
                        painted << watched->objectName();
                }
                return false;
            }
        } counter;
        counter.fan = panel->rotateImage();
        // Installed on every descendant and on the panel itself, after settling, so any redraw
        // caused by the next answers is caught.
        for (QWidget *widget : panel->findChildren<QWidget *>())
            widget->installEventFilter(&counter);
        panel->installEventFilter(&counter);
        QSignalSpy answers(panel->session(), &control::ControlSession::replyDecoded);
        QTRY_VERIFY(answers.size() >= 2);
        // An empty list means no widget but the fan painted during at least two answers. fanFrames
        // above zero shows the filter did see paints, so the empty list is not from missed events.
        QCOMPARE(counter.painted, QStringList());
        QVERIFY(counter.fanFrames > 0); // the paints were seen: the fan's go on
    }

    void measurementAnswersThatChangeNothingRepaintAndStoreNothing() {
        Rig rig;
        ControlDeviceViewController *panel = rig.openPanel();
        QTRY_VERIFY(onLook(panel));
        // The right bar button opens the information screen, which becomes the navigation's top
        // controller.
        Rig::tap(Rig::barButton(panel->navigationItem()->rightBarButtonItems()));
        auto *info =
            qobject_cast<control::InfoViewController *>(rig.navigation()->topViewController());
        QVERIFY(info);
        // The first answers are stored and shown.
        QTRY_VERIFY(rig.storedMeasurements().size() >= 2);
        // rig.stored() is the app's stored device list. Current 1000 is what the simulated unit
        // answers by default.
        QTRY_COMPARE(rig.stored().first()->current(), 1000);
        // The raw bytes of the stored list file. Equal bytes later mean the list was not
        // rewritten.
        QFile file(rig.path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray storedList = file.readAll();
        file.close();
        // The paints of the screen's rows and everything else on it but the chart, whose time
        // axis moves on with each point.
        struct PaintWatch : QObject {
            QWidget *chart = nullptr;
            QList<QObject *> painted;
            // Skips the chart and all its descendants, since its time axis moves with every point.
            bool eventFilter(QObject *watched, QEvent *event) override {
                auto *widget = qobject_cast<QWidget *>(watched);
                if (event->type() == QEvent::Paint && widget && widget != chart &&
                    !chart->isAncestorOf(widget))
                    painted << watched;
                return false;
            }
        } watch;
        watch.chart = info->historyChart();
        for (QWidget *widget : info->findChildren<QWidget *>())
            widget->installEventFilter(&watch);
        info->installEventFilter(&watch);
        // Two more stored rows stand for two more measurement answers arriving while the screen is
        // watched.
        const qsizetype answers = rig.storedMeasurements().size();
        QTRY_VERIFY(rig.storedMeasurements().size() >= answers + 2);
        QCOMPARE(watch.painted, QList<QObject *>());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), storedList); // not written again
        file.close();

        // A value that changes is shown, and its row's label is drawn again.
        rig.gateway().setRegister(*UnitAddress::fromText(EUI, Station), modbus::reg::Power, 0);
        QLabel *state = info->tableView()->cellAt(6)->detailTextLabel();
        QTRY_COMPARE(state->text(), QStringLiteral("关机状态"));
        QTRY_VERIFY(watch.painted.contains(state));
        QTRY_COMPARE(rig.stored().first()->state(), 0);
    }

    void theFanWaitsWhileUnseenAndGoesOnWhereItWas() {
        Rig rig;
        ControlDeviceViewController *panel = rig.openPanel();
        QTRY_VERIFY(onLook(panel));
        QLabel *fan = panel->rotateImage();
        auto *rotation = fan->findChild<animation::ImageRotation *>();
        QVERIFY(rotation);
        QCOMPARE(animation::rotationState(fan), QAbstractAnimation::Running);
        const int first = rotation->frame();
        QTRY_VERIFY(rotation->frame() != first);
        // State answers go on arriving while the fan is unseen; they leave it waiting.
        const auto twoMorePolls = [&rig] {
            const int polls = rig.gateway().statistics().requests;
            QTRY_VERIFY(rig.gateway().statistics().requests >= polls + 2);
        };

        // The information screen over the panel, then back.
        panel->getMore();
        QVERIFY(panel->navigationController()->topViewController() != panel);
        // Checked without waiting: covering the panel pauses the fan at once.
        QCOMPARE(animation::rotationState(fan), QAbstractAnimation::Paused);
        const int coveredAt = rotation->frame();
        twoMorePolls();
        QCOMPARE(animation::rotationState(fan), QAbstractAnimation::Paused);
        // The frame does not move while paused, and the object is the same, so showing the panel
        // again resumes it rather than starting over.
        QCOMPARE(rotation->frame(), coveredAt);
        QCOMPARE(fan->findChild<animation::ImageRotation *>(), rotation);
        panel->navigationController()->popViewControllerAnimated(true);
        // Running right after the pop call returns, so resuming happens when the pop begins, not
        // when its animation ends.
        QCOMPARE(animation::rotationState(fan), QAbstractAnimation::Running);
        QCOMPARE(rotation->frame(), coveredAt);

        // The window minimised, then restored.
        QWidget *window = panel->window();
        // Minimising takes effect asynchronously, hence the waiting comparison.
        window->showMinimized();
        QTRY_COMPARE(animation::rotationState(fan), QAbstractAnimation::Paused);
        const int minimisedAt = rotation->frame();
        twoMorePolls();
        QCOMPARE(animation::rotationState(fan), QAbstractAnimation::Paused);
        QCOMPARE(rotation->frame(), minimisedAt);
        window->showNormal();
        QTRY_COMPARE(animation::rotationState(fan), QAbstractAnimation::Running);
        // Restoring resumes from the frame where it stopped, then the frame advances again.
        QCOMPARE(rotation->frame(), minimisedAt);
        QTRY_VERIFY(rotation->frame() != minimisedAt);
    }

    void everyModeButtonAndTheModeStep() {
        Rig rig;
        ControlDeviceViewController *panel = rig.openPanel();
        QTRY_VERIFY(onLook(panel));
        // Each mode button and the mode register code it writes. The loop ends on the cooling
        // button with code 4.
        const QList<QPair<QPushButton *, int>> modes = {{panel->autoBtn1(), 0},
                                                        {panel->removeDryBtn3(), 2},
                                                        {panel->hotBtn4(), 1},
                                                        {panel->songfengBtn5(), 6},
                                                        {panel->coldBtn2(), 4}};
        for (const auto &[button, code] : modes) {
            Rig::tap(button);
            QTRY_COMPARE(rig.registers().mode, code);
            QTRY_COMPARE(colorOf(button), Active);
            QCOMPARE(panel->device()->modelIndex(), quint64(code));
            // Every other mode button has a fully transparent background, with alpha 0.
            for (QPushButton *other : panel->modelButtons()) {
                if (other != button)
                    QCOMPARE(colorOf(other).alpha(), 0);
            }
            // Drying has no fan speed to set.
            QCOMPARE(panel->Btn4()->isEnabled(), code != 2);
        }
        // Btn5 steps cooling -> drying -> heating.
        Rig::tap(panel->Btn5());
        // The loop left the mode at 4. The first Btn5 tap gives 2 and the second gives 1.
        QTRY_COMPARE(rig.registers().mode, 2);
        QTRY_COMPARE(panel->device()->modelIndex(), 2u);
        Rig::tap(panel->Btn5());
        QTRY_COMPARE(rig.registers().mode, 1);
    }

    void fanSpeedCycle() {
        UnitRegisters registers;
        // Starting at speed 0 makes the cycle below begin from the automatic setting.
        registers.fanSpeed = 0;
        Rig rig(registers);
        ControlDeviceViewController *panel = rig.openPanel();
        QTRY_VERIFY(onLook(panel));
        QTRY_COMPARE(panel->speedModelLabel()->text(), QStringLiteral("自动"));
        // From speed 0, each Btn4 tap gives 2, 1, 3 and back to 0, with the label text for each.
        // The device record follows the register every step.
        const QList<QPair<int, QString>> steps = {{2, QStringLiteral("低风速")},
                                                  {1, QStringLiteral("中风速")},
                                                  {3, QStringLiteral("高风速")},
                                                  {0, QStringLiteral("自动")}};
        for (const auto &[speed, text] : steps) {
            Rig::tap(panel->Btn4());
            QTRY_COMPARE(rig.registers().fanSpeed, speed);
            QTRY_COMPARE(panel->speedModelLabel()->text(), text);
            QCOMPARE(panel->device()->speed(), speed);
        }
    }

    void temperatureFromThePicker() {
        Rig rig;
        ControlDeviceViewController *panel = rig.openPanel();
        QTRY_VERIFY(onLook(panel));
        // Btn3 opens the picker and disables itself until the picker closes.
        QVERIFY(panel->pickerView()->isHidden());
        Rig::tap(panel->Btn3());
        QVERIFY(panel->pickerView()->isVisible());
        QVERIFY(!panel->Btn3()->isEnabled());
        // Fifteen rows with row 14 titled 30˚C, so row 8 is 24˚C when rows step one degree each.
        QCOMPARE(panel->pickerView()->numberOfRowsInComponent(0), 15);
        QCOMPARE(panel->pickerView()->titleForRow(14, 0), QStringLiteral("30\u02DAC"));
        // Pick 24 degrees (row 8) with the keys, from wherever the picker starts.
        panel->pickerView()->setFocus();
        // Fifteen Up presses reach the first row from any starting row, since there are only
        // fifteen. Eight Down presses then land on row 8.
        for (int i = 0; i < 15; ++i)
            QTest::keyClick(panel->pickerView(), Qt::Key_Up);
        for (int i = 0; i < 8; ++i)
            QTest::keyClick(panel->pickerView(), Qt::Key_Down);
        QCOMPARE(panel->pickerView()->selectedRowInComponent(0), 8);
        rig.shot(QStringLiteral("panel-picker.png"));
        // Confirming sends the set temperature. The picker stays open until the unit's echo comes
        // back, hence the wait.
        Rig::tap(panel->settingTempBtn());
        // The echo closes the picker.
        QTRY_VERIFY(panel->pickerView()->isHidden());
        // Right after the echo, the label shows the picked-temperature text with 24 rather than
        // the usual degree text.
        QCOMPARE(panel->settingTempLabel()->text(), QStringLiteral("设定的温度:24"));
        QCOMPARE(rig.registers().setTemperature, 24);
        QVERIFY(panel->Btn3()->isEnabled());
        QCOMPARE(colorOf(panel->Btn3()), Active);
        QVERIFY(panel->settingTempBtn()->isHidden() && panel->dismissTempBtn()->isHidden());

        // Dismissing sends nothing.
        Rig::tap(panel->Btn3());
        Rig::tap(panel->dismissTempBtn());
        QVERIFY(panel->pickerView()->isHidden());
        QVERIFY(panel->Btn3()->isEnabled());
    }

    void measurementsAreStoredAndShownAndPopStoresTheRecord() {
        Rig rig;
        ControlDeviceViewController *panel = rig.openPanel();
        QTRY_VERIFY(onLook(panel));
        // Set before the information screen opens, so the first measurement answers already carry
        // 253.
        rig.gateway().setRegister(*UnitAddress::fromText(EUI, Station),
                                  modbus::reg::OutletAirTemperature, 253);
        Rig::tap(Rig::barButton(panel->navigationItem()->rightBarButtonItems()));
        auto *info =
            qobject_cast<control::InfoViewController *>(rig.navigation()->topViewController());
        QVERIFY(info);
        // The information screen works on the panel's own device object, not a copy, so the new
        // values reach both.
        QCOMPARE(info->deviceInfo().get(), panel->device().get());
        // value(0) returns null while the list is empty, so the wait does not fail before the
        // first record exists.
        QTRY_COMPARE(rig.stored().value(0) ? rig.stored().value(0)->outTemp() : 0, 253);
        QCOMPARE(rig.stored().first()->current(), 1000);
        // The open information screen shows the new values at once.
        QTRY_VERIFY(info->findChildren<QLabel *>().size() > 0);
        // 253 tenths are shown as 25.3˚C.
        bool shown = false;
        for (QLabel *label : info->findChildren<QLabel *>())
            shown = shown || label->text() == QStringLiteral("25.3\u02DAC");
        QVERIFY(shown);
        rig.shot(QStringLiteral("info-screen-live.png"));

        // The left bar button goes back to the panel.
        QTest::mouseClick(Rig::barButton(info->navigationItem()->leftBarButtonItems()),
                          Qt::LeftButton);
        QTRY_COMPARE(rig.navigation()->topViewController(), panel);
        Rig::tap(panel->hotBtn4());
        QTRY_COMPARE(panel->device()->modelIndex(), 1u);
        // Turns null once the popped panel is deleted. The stored record is checked only after
        // that.
        QPointer<ControlDeviceViewController> alive = panel;
        QTest::mouseClick(Rig::barButton(panel->navigationItem()->leftBarButtonItems()),
                          Qt::LeftButton);
        QTRY_VERIFY(!alive);
        // Leaving the panel stored the record with the mode just chosen (1) and the running state.
        QCOMPARE(rig.stored().first()->modelIndex(), 1u);
        QCOMPARE(rig.stored().first()->state(), 1);
        QTRY_COMPARE(rig.gateway().connectionCount(), 0); // leaving closed the connection
    }

    void anOpenInformationScreenStoresAMeasurementPerPoll() {
        Rig rig;
        ControlDeviceViewController *panel = rig.openPanel();
        QTRY_VERIFY(onLook(panel));
        // The panel alone polls the state only, and stores the unit's state once.
        QTRY_VERIFY(rig.requestsFor(QStringLiteral("0300000005")) >= 3);
        QCOMPARE(rig.requestsFor(QStringLiteral("04000D0003")), 0);
        QVERIFY(rig.storedMeasurements().isEmpty());
        // Three or more polls of an unchanged unit leave a single state row holding the default
        // unit's values: on, mode 4, 26.
        const QList<history::StateChange> states = rig.storedStates();
        QCOMPARE(states.size(), 1);
        QCOMPARE(states.first().power, true);
        QCOMPARE(states.first().mode, 4);
        QCOMPARE(states.first().setTemperature, 26);

        Rig::tap(Rig::barButton(panel->navigationItem()->rightBarButtonItems()));
        auto *info =
            qobject_cast<control::InfoViewController *>(rig.navigation()->topViewController());
        QVERIFY(info);
        control::HistoryChartView *chart = info->historyChart();
        QVERIFY(chart);
        // Every poll now reads the measurements too, and each answer is one stored row.
        QTRY_VERIFY(rig.storedMeasurements().size() >= 5);
        const UnitAddress unit = *UnitAddress::fromText(EUI, Station);
        // New outlet and current values. The last stored row must soon carry 243.
        rig.gateway().setRegister(unit, modbus::reg::OutletAirTemperature, 243);
        rig.gateway().setRegister(unit, modbus::reg::Current, 1500);
        QTRY_VERIFY(!rig.storedMeasurements().isEmpty() &&
                    rig.storedMeasurements().last().outletTenths == 243);
        // The chart holds one point per stored row, so it is drawn from the stored history.
        QTRY_COMPARE(chart->outletSeries()->count(), int(rig.storedMeasurements().size()));
        const QList<history::Measurement> rows = rig.storedMeasurements();
        QCOMPARE(rows.last().currentMilliamps, 1500);
        // 243 tenths are plotted as 24.3. The current is plotted in milliamps as stored.
        QCOMPARE(chart->outletSeries()->points().last().y(), 24.3);
        QCOMPARE(chart->currentSeries()->points().last().y(), 1500.0);
        // The first row still holds 250, the outlet value the unit had before the change.
        QCOMPARE(rows.first().outletTenths, 250);
        QVERIFY(chart->showsChart());
        // One answer per measurement poll the unit received: nothing lost, nothing twice.
        const int polls = rig.requestsFor(QStringLiteral("04000D0003"));
        // A difference of one is allowed for a poll whose answer is still in flight.
        QVERIFY(qAbs(polls - int(rows.size())) <= 1);
        QVERIFY(rows.size() >= 6);

        // Back on the panel the polls read the state only again.
        QTest::mouseClick(Rig::barButton(info->navigationItem()->leftBarButtonItems()),
                          Qt::LeftButton);
        QTRY_COMPARE(rig.navigation()->topViewController(), panel);
        // Back on the panel, measurement polls grow by at most the one already in flight, while
        // state polls go on.
        const int measurementPolls = rig.requestsFor(QStringLiteral("04000D0003"));
        const int statePolls = rig.requestsFor(QStringLiteral("0300000005"));
        QTRY_VERIFY(rig.requestsFor(QStringLiteral("0300000005")) >= statePolls + 3);
        QVERIFY(rig.requestsFor(QStringLiteral("04000D0003")) <= measurementPolls + 1);

        // Switching off is a state change; the polls that follow repeat it and add nothing.
        Rig::tap(panel->Btn2());
        QTRY_COMPARE(panel->settingTempLabel()->text(), QStringLiteral("待机"));
        QTRY_COMPARE(rig.storedStates().size(), 2);
        QCOMPARE(rig.storedStates().last().power, false);
        const int after = rig.requestsFor(QStringLiteral("0300000005"));
        QTRY_VERIFY(rig.requestsFor(QStringLiteral("0300000005")) >= after + 2);
        QCOMPARE(rig.storedStates().size(), 2);
    }

    void aHistoryThatCannotBeKeptIsSaidOnceAndControlGoesOn_data() {
        // damaged false puts a folder where the history file goes; true puts a file that is not a
        // database there. Each row gives the overlay title expected for its case.
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<QString>("title");
        QTest::newRow("a folder in its place") << false << QStringLiteral("历史记录不可用");
        QTest::newRow("a damaged file") << true << QStringLiteral("历史记录已重新开始");
    }
    void aHistoryThatCannotBeKeptIsSaidOnceAndControlGoesOn() {
        QFETCH(bool, damaged);
        QFETCH(QString, title);
        QString folder;
        // Runs before launch with the config folder, which is kept for listing later.
        Rig rig(offUnit(), true, 0, [&folder, damaged](const QString &path) {
            folder = path;
            const QString file = QDir(path).filePath(history::HistoryStore::FileName);
            if (damaged) {
                QFile note(file);
                QVERIFY(note.open(QIODevice::WriteOnly));
                note.write("not a database");
            } else {
                QVERIFY(QDir(path).mkdir(history::HistoryStore::FileName));
            }
        });
        rig.watchToasts(title);
        // Exactly one overlay with the expected title after launch.
        QTRY_COMPARE(rig.toastsSeen(), 1);
        rig.shot(damaged ? QStringLiteral("history-restarted.png")
                         : QStringLiteral("history-unavailable.png"));
        // The unit is controlled as ever, through many polls and an information screen.
        ControlDeviceViewController *panel = rig.openPanel();
        QTRY_COMPARE(panel->settingTempLabel()->text(), QStringLiteral("待机"));
        Rig::tap(panel->Btn6());
        QTRY_VERIFY(onLook(panel));
        Rig::tap(Rig::barButton(panel->navigationItem()->rightBarButtonItems()));
        auto *info =
            qobject_cast<control::InfoViewController *>(rig.navigation()->topViewController());
        QVERIFY(info);
        // Four more measurement polls with the information screen open still leave a single
        // overlay.
        const int polls = rig.requestsFor(QStringLiteral("04000D0003"));
        QTRY_VERIFY(rig.requestsFor(QStringLiteral("04000D0003")) >= polls + 4);
        QCOMPARE(rig.toastsSeen(), 1);
        // A damaged file is moved aside under this pattern. A folder in the file's place is left
        // alone.
        const QStringList aside =
            QDir(folder).entryList({QStringLiteral("history.sqlite.corrupt-*")});
        if (damaged) {
            // Moved aside, and the fresh history fills up and shows.
            QCOMPARE(aside.size(), 1);
            QTRY_VERIFY(info->historyChart()->showsChart());
            QTRY_VERIFY(rig.storedMeasurements().size() >= 4);
        } else {
            QVERIFY(aside.isEmpty());
            // With no usable history the chart is not shown, and its placeholder carries the same
            // text as the overlay.
            QVERIFY(!info->historyChart()->showsChart());
            QCOMPARE(info->historyChart()->placeholder()->text(), QStringLiteral("历史记录不可用"));
        }
    }

    // A panel opened while the gateway cannot be reached keeps looking, quietly, and shows the
    // unit within a poll of its coming up.
    void unreachableGatewayAtOpen() {
        // The gateway is down when the panel opens.
        Rig rig(UnitRegisters{}, false);
        ControlDeviceViewController *panel = rig.openPanel();
        QVERIFY(panel);
        QSignalSpy failed(panel->session(), &control::ControlSession::connectFailed);
        QTRY_COMPARE(panel->settingTempLabel()->text(), QStringLiteral("设备离线"));
        // One connect failure shows the offline label and an overlay message, yet polling goes on.
        QCOMPARE(rig.toastText(), QStringLiteral("连接服务器失败"));
        QVERIFY(panel->session()->isPolling());
        // Each poll tries again, and says nothing more.
        QTRY_VERIFY(failed.size() >= 3);
        // rig.messages() still holds its single entry after three or more failed connects.
        QCOMPARE(rig.messages(), QStringList{QStringLiteral("连接服务器失败/")});
        QCOMPARE(panel->settingTempLabel()->text(), QStringLiteral("设备离线"));
        // Starting the gateway makes the next poll's connect succeed.
        QVERIFY(rig.startGateway());
        QElapsedTimer clock;
        clock.start();
        QTRY_VERIFY(rig.requestsFor(QStringLiteral("0300000005")) >= 1);
        // Within one interval (300 ms here) and the time its connect and checksum take, with room
        // for a loaded machine.
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QTRY_VERIFY(onLook(panel));
        // 26 is the simulated unit's default set temperature.
        QTRY_COMPARE(panel->settingTempLabel()->text(), QStringLiteral("26\u02DAC"));
        QCOMPARE(rig.messages(), QStringList{QStringLiteral("连接服务器失败/")});
    }

    void silentUnitGoesOfflineAndComesBack() {
        Rig rig;
        ControlDeviceViewController *panel = rig.openPanel();
        QTRY_VERIFY(onLook(panel));
        QTRY_COMPARE(panel->settingTempLabel()->text(), QStringLiteral("26\u02DAC"));
        GatewayFaults faults;
        // A silent gateway accepts requests but never replies, so each poll counts a missing reply
        // after the rig's one-second limit.
        faults.silent = true;
        rig.gateway().setFaults(faults);
        // The offline label needs three or more missing replies (countError), hence the long
        // timeout.
        QTRY_COMPARE_WITH_TIMEOUT(panel->settingTempLabel()->text(), QStringLiteral("设备离线"),
                                  15000);
        QVERIFY(panel->session()->countError() >= 3);
        rig.gateway().setFaults({});
        QTRY_COMPARE_WITH_TIMEOUT(panel->settingTempLabel()->text(), QStringLiteral("26\u02DAC"),
                                  15000);
        // A good answer resets the error count to zero.
        QCOMPARE(panel->session()->countError(), 0);
    }

    void exceptionReplyDisconnectsAndTheNextPollReconnects() {
        Rig rig;
        ControlDeviceViewController *panel = rig.openPanel();
        QTRY_VERIFY(panel->session()->isConnected());
        const int accepted = rig.gateway().statistics().connectionsAccepted;
        GatewayFaults faults;
        // Makes the gateway answer with an exception reply. The panel drops the connection, and
        // the next poll opens a new one, seen as a further accepted connection.
        faults.exceptionCode = 0x02;
        rig.gateway().setFaults(faults);
        QTRY_VERIFY(rig.gateway().statistics().connectionsAccepted > accepted);
        rig.gateway().setFaults({});
        const int reconnected = rig.gateway().statistics().connectionsAccepted;
        // Clears the temperature, so reading 26 again proves a fresh state answer arrived after
        // reconnecting.
        panel->device()->setTemp(0);
        QTRY_COMPARE(panel->device()->temp(), 26); // state answers arrive again
        QVERIFY(rig.gateway().statistics().connectionsAccepted >= reconnected);
        QVERIFY(panel->session()->isPolling());
    }

    void gatewayRestartRecoversOnTheNextPoll() {
        Rig rig;
        ControlDeviceViewController *panel = rig.openPanel();
        QTRY_VERIFY(panel->session()->isConnected());
        // Restarts on the same port, so the device's stored address still reaches the gateway.
        const quint16 port = rig.gateway().port();
        rig.gateway().stop();
        QTRY_VERIFY(!panel->session()->isConnected());
        // Changed while stopped, so showing 19 proves an answer from the restarted gateway.
        rig.gateway().setRegister(*UnitAddress::fromText(EUI, Station), modbus::reg::SetTemperature,
                                  19);
        QCOMPARE(rig.gateway().start(QHostAddress(QHostAddress::LocalHost), port), port);
        QTRY_COMPARE(panel->device()->temp(), 19);
        QTRY_COMPARE(panel->settingTempLabel()->text(), QStringLiteral("19\u02DAC"));
    }

    // The list tells "离线" for a unit the panel found offline in this run, until a panel gets a
    // state answer from it; the stored record never says so.
    void theListShowsAUnitOfflineUntilItAnswersAgain() {
        Rig rig;
        // Reads the first list row's state label. It gives an empty string while the row does not
        // exist.
        const auto rowState = [&rig] {
            auto *row =
                static_cast<registry::DeviceTableViewCell *>(rig.list()->tableView()->cellAt(0));
            return row ? row->stateLabel()->text() : QString();
        };
        // Stopped before the panel opens, so the panel only ever sees failed connects.
        const quint16 port = rig.gateway().port();
        rig.gateway().stop();
        ControlDeviceViewController *panel = rig.openPanel();
        QTRY_COMPARE(panel->settingTempLabel()->text(), QStringLiteral("设备离线"));
        QTest::mouseClick(Rig::barButton(panel->navigationItem()->leftBarButtonItems()),
                          Qt::LeftButton);
        QTRY_COMPARE(rig.navigation()->topViewController(), rig.list());
        // The list row shows offline while the stored record keeps state 0.
        QCOMPARE(rowState(), QStringLiteral("离线"));
        QCOMPARE(rig.stored().first()->state(), 0);
        rig.shot(QStringLiteral("list-offline.png"));

        QCOMPARE(rig.gateway().start(QHostAddress(QHostAddress::LocalHost), port), port);
        // A new panel on the restarted gateway gets answers, and the row then shows the state,
        // mode and temperature text built from them.
        panel = rig.openPanel();
        QTRY_VERIFY(onLook(panel));
        QTest::mouseClick(Rig::barButton(panel->navigationItem()->leftBarButtonItems()),
                          Qt::LeftButton);
        QTRY_COMPARE(rig.navigation()->topViewController(), rig.list());
        QTRY_COMPARE(rowState(), QStringLiteral("开机 制冷 26\u02DAC"));
    }

    void splitAndPairedRepliesAreDecodedWhole_data() {
        QTest::addColumn<bool>("split");
        QTest::newRow("split") << true;
        QTest::newRow("paired") << false;
    }
    void splitAndPairedRepliesAreDecodedWhole() {
        QFETCH(bool, split);
        Rig rig;
        ControlDeviceViewController *panel = rig.openPanel();
        QTRY_VERIFY(onLook(panel));
        GatewayFaults faults;
        // splitReply sends each reply in pieces; pairReplies sends two replies together. The
        // session must still decode whole replies.
        faults.splitReply = split;
        faults.pairReplies = !split;
        rig.gateway().setFaults(faults);
        QSignalSpy replies(panel->session(), &control::ControlSession::replyDecoded);
        Rig::tap(panel->hotBtn4());
        Rig::tap(panel->Btn4()); // low -> medium
        QTRY_COMPARE(panel->device()->modelIndex(), 1u);
        QTRY_COMPARE(panel->device()->speed(), 1);
        QTRY_VERIFY(replies.size() >= 3);
        // Every decoded reply must be recognised. A whole state answer is 30 hex characters long,
        // so anything shorter is a fragment.
        for (const QList<QVariant> &reply : replies) {
            const auto effects = reply.first().value<control::ReplyEffects>();
            QVERIFY2(effects.recognised(), qPrintable(effects.text));
            const bool whole = effects.kind != control::ReplyEffects::Kind::StateAnswer ||
                               effects.text.size() == 30;
            QVERIFY2(whole, qPrintable(effects.text));
        }
        QCOMPARE(panel->device()->temp(), 26); // never a field from a fragment
    }

    // Bytes shaped like a reply of the unit but with a wrong checksum (line noise, a garbling
    // gateway) never reach the record or the stored list; the connection starts over and the
    // next poll brings the unit's real values.
    void repliesWithAWrongChecksumChangeNothing_data() {
        // Each row holds hex for bytes shaped like a unit reply whose checksum is wrong.
        QTest::addColumn<QByteArray>("garbage");
        QTest::newRow("measurement answer") << QByteArray("0104067FF07FF17FF20000");
        QTest::newRow("state answer") << QByteArray("01030A000100090007006300000000");
    }
    void repliesWithAWrongChecksumChangeNothing() {
        QFETCH(QByteArray, garbage);
        Rig rig;
        ControlDeviceViewController *panel = rig.openPanel();
        QTRY_VERIFY(onLook(panel));
        QTRY_COMPARE(panel->settingTempLabel()->text(), QStringLiteral("26\u02DAC"));
        GatewayFaults faults;
        faults.garbageReply = true;
        faults.garbageBytes = QByteArray::fromHex(garbage);
        rig.gateway().setFaults(faults);
        QSignalSpy replies(panel->session(), &control::ControlSession::replyDecoded);
        // Decoded reply texts are lowercase hex, so the garbage is lowercased to compare.
        const auto garbageHandled = [&replies, &garbage] {
            for (const QList<QVariant> &reply : replies) {
                if (reply.first().value<control::ReplyEffects>().text.toLatin1() ==
                    garbage.toLower())
                    return true;
            }
            return false;
        };
        // Waits until the garbage itself has reached the decoder, then requires every copy of it
        // to be unrecognised.
        QTRY_VERIFY(garbageHandled());
        for (const QList<QVariant> &reply : replies) {
            const auto effects = reply.first().value<control::ReplyEffects>();
            if (effects.text.toLatin1() == garbage.toLower())
                QVERIFY(!effects.recognised());
        }
        // Record and stored list are unchanged: no outlet value, still 26 and mode 4.
        QCOMPARE(panel->device()->outTemp(), 0);
        QCOMPARE(panel->device()->temp(), 26);
        QVERIFY(panel->device()->modelIndex() == 4u);
        QCOMPARE(rig.stored().first()->outTemp(), 0);

        rig.gateway().setFaults({});
        QTRY_COMPARE(panel->settingTempLabel()->text(), QStringLiteral("26\u02DAC"));
        // After the fault is cleared, answers bring the default speed 2 again.
        QCOMPARE(panel->device()->speed(), 2);
    }

    void lateRepliesAfterLeavingStoreNothing() {
        Rig rig;
        ControlDeviceViewController *panel = rig.openPanel();
        QTRY_VERIFY(panel->session()->isConnected());
        GatewayFaults faults;
        // Delays every reply by 400 ms, so the reply to the request below comes after the panel is
        // gone.
        faults.replyDelayMs = 400;
        rig.gateway().setFaults(faults);
        rig.gateway().clearReceivedRequests();
        // The panel sends a measurement request directly. The gateway logs it with the station
        // prefix.
        panel->orderOperationWithOrderTag(QStringLiteral("04000D0003"));
        QTRY_VERIFY(rig.gateway().receivedRequests().contains(QStringLiteral("0104000D0003")));
        // Changed after the request, so a reply built from the register would carry 4321.
        rig.gateway().setRegister(*UnitAddress::fromText(EUI, Station), modbus::reg::Current, 4321);
        QPointer<ControlDeviceViewController> alive = panel;
        QTest::mouseClick(Rig::barButton(panel->navigationItem()->leftBarButtonItems()),
                          Qt::LeftButton);
        QTRY_VERIFY(!alive);
        QFile file(rig.path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The stored list as it stands after the pop. A late reply that got stored would change
        // it.
        const QByteArray afterPop = file.readAll();
        file.close();

        // A frame of our own, sent after the panel's, is answered after it: once its reply is
        // here, the panel's late reply has had its chance.
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, rig.gateway().port());
        QVERIFY(probe.waitForConnected(5000));
        // A hand-built frame of fixed hex around the EUI. It is sent after the panel's, and the
        // gateway answers in order, so once its reply is here the panel's late reply has already
        // been sent.
        probe.write(QByteArray::fromHex("FD1108" + EUI.toLatin1() + "01030000000585C9"));
        // Retries short reads until bytes arrive, up to ten seconds.
        QTRY_VERIFY_WITH_TIMEOUT(probe.bytesAvailable() > 0 || probe.waitForReadyRead(50), 10000);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), afterPop);
        QVERIFY(rig.stored().first()->current() != 4321);
    }

    void looksOfAStoredUnit_data() {
        QTest::addColumn<qint64>("state");
        QTest::addColumn<quint64>("mode");
        // Each row gives a stored state and mode index. Mode 1 lights hotBtn4 and mode 0 lights
        // autoBtn1.
        QTest::newRow("on, heating") << 1LL << 1ULL;
        QTest::newRow("on, automatic") << 1LL << 0ULL;
        QTest::newRow("off") << 0LL << 4ULL;
    }
    void looksOfAStoredUnit() {
        QFETCH(qint64, state);
        QFETCH(quint64, mode);
        // The gateway does not answer, so the looks are the stored record's alone.
        platform::ui::Window window;
        auto *panel = new ControlDeviceViewController;
        auto device = std::make_shared<registry::Device>();
        // Port 1 on loopback, where nothing is expected to listen.
        device->setIp(QStringLiteral("127.0.0.1"));
        device->setPort(1);
        device->setEUI(EUI);
        device->setStation(Station);
        device->setState(state);
        device->setModelIndex(mode);
        device->setTemp(23);
        panel->setDevice(device);
        window.setRootViewController(new platform::ui::NavigationController(panel));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Off looks: every button inactive, only Btn2 enabled, every mode button disabled, Btn6
        // active and the fan still.
        if (state == 0) {
            for (QPushButton *button : panel->buttons()) {
                QCOMPARE(colorOf(button), Inactive);
                QCOMPARE(button->isEnabled(), button == panel->Btn2());
            }
            for (QPushButton *button : panel->modelButtons())
                QVERIFY(!button->isEnabled());
            QCOMPARE(colorOf(panel->Btn6()), Active);
            QCOMPARE(panel->settingTempLabel()->text(), QStringLiteral("待机"));
            QVERIFY(!animation::isRotating(panel->rotateImage()));
            return;
        }
        // The 23 set just above shows as the degree text, and the fan turns.
        QCOMPARE(panel->settingTempLabel()->text(), QStringLiteral("23\u02DAC"));
        QVERIFY(animation::isRotating(panel->rotateImage()));
        QCOMPARE(colorOf(panel->Btn6()), Inactive);
        QPushButton *modeButton = mode == 1 ? panel->hotBtn4() : panel->autoBtn1();
        QCOMPARE(colorOf(modeButton), Active);
        QVERIFY(panel->Btn4()->isEnabled());
        // Btn3 opens the temperature picker. In automatic mode (0) it is disabled and inactive.
        QCOMPARE(panel->Btn3()->isEnabled(), mode != 0);
        QCOMPARE(colorOf(panel->Btn3()), mode == 0 ? Inactive : Active);
        QCOMPARE(panel->pickerView()->numberOfRowsInComponent(0), 15);
        QVERIFY(panel->pickerView()->isHidden());
    }

    void aUnitWhoseFramesCannotBeBuiltSaysSo() {
        platform::ui::Window window;
        auto *panel = new ControlDeviceViewController;
        auto device = std::make_shared<registry::Device>();
        device->setIp(QStringLiteral("127.0.0.1"));
        device->setPort(1);
        // One digit short of the 16-digit EUI used elsewhere, so the unit's frames cannot be
        // built.
        device->setEUI(QStringLiteral("0006F000A973010")); // 15 digits
        device->setStation(Station);
        panel->setDevice(device);
        window.setRootViewController(new platform::ui::NavigationController(panel));
        window.show();
        // (The connection to the closed port fails too and says so in a message of its own.)
        const auto messages = [&window] {
            QStringList texts;
            for (auto *hud : overlay::LumoProgressHUD::allHUDsForView(&window))
                texts << hud->label()->text();
            return texts;
        };
        // contains rather than equality, since the failed connect adds a message of its own.
        QTRY_VERIFY(messages().contains(QStringLiteral("设备EUI不合法,无法发送指令")));
    }
};

// QTEST_MAIN builds the application and runs every slot in order. The moc include is needed
// because the Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(TestControlPanelEndToEnd)
#include "tst_ControlPanelEndToEnd.moc"
