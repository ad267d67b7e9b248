// The app for a person who uses the keyboard or a screen reader: every button has a name on every
// screen, a unit can be opened and driven by keys alone, and Esc goes back from every pushed
// screen. Against the simulated gateway and the checksum service, in-process on loopback.
#include "checksum/ChecksumService.h"
#include "control/ui/ControlDeviceViewController.h"
#include "control/ui/InfoViewController.h"
#include "gateway/SimulatedGateway.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Window.h"
#include "registry/ui/AddDeviceByEUIController.h"
#include "registry/ui/DeviceTableViewCell.h"
#include "registry/ui/EquipmentViewController.h"
#include "schedule/ui/ScheduleFormController.h"
#include "schedule/ui/ScheduleViewController.h"
#include "support/AppUnderTest.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

using namespace splitac;
using namespace std::chrono_literals;
using control::ControlDeviceViewController;
using tools::gateway::UnitAddress;
using tools::gateway::UnitRegisters;

namespace {

// The same EUI and station are given both to the simulated gateway and to the app's device, so the
// app addresses the unit the gateway holds.
const QString EUI = QStringLiteral("0006F000A9730100");
const QString Station = QStringLiteral("01");

// The app with one unit that is off, on an in-process gateway; panels poll every 300 ms.
class Rig : public testing::AppUnderTest {
public:
    // The gateway and the checksum service are started before start() because their ports go into
    // the device and into the checksum endpoint.
    Rig() {
        UnitRegisters registers;
        // Power 0 makes the unit start off, so the keyboard test can watch power go from 0 to 1;
        // mode 1 is also the value hotBtn4 sets back later.
        registers.power = 0;
        registers.mode = 1;
        unit_ = *UnitAddress::fromText(EUI, Station);
        gateway_.addUnit(unit_, registers);
        // A port of 0 is treated here as a failure to listen; the checksum service is started on
        // port 0 so the system picks a free one.
        const quint16 port = gateway_.start();
        QVERIFY(port != 0);
        QVERIFY(checksum_.start(QStringLiteral("127.0.0.1"), 0) != 0);
        auto device = std::make_shared<registry::Device>();
        device->setDeviceName(QStringLiteral("客厅"));
        device->setIp(QStringLiteral("127.0.0.1"));
        device->setPort(port);
        device->setEUI(EUI);
        device->setStation(Station);
        start({device},
              *net::ChecksumEndpoint::fromString(
                  QStringLiteral("http://127.0.0.1:%1").arg(checksum_.port())),
              [](app::AppDelegate &delegate) { delegate.setPanelTimingForTesting(300ms, 1000ms); });
        // Key events go to the focus widget of the active window, so the tests wait for activation
        // before they press any key.
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
    }
    // Reads the registers from the gateway itself, so a test checks what a command changed on the
    // unit and not what the screen shows.
    UnitRegisters registers() const { return *gateway_.registers(unit_); }
    platform::ui::ViewController *top() const { return navigation()->topViewController(); }

private:
    UnitAddress unit_;
    // Members are destroyed before the AppUnderTest base, so the gateway and the checksum service
    // stop while the app still exists.
    tools::gateway::SimulatedGateway gateway_;
    tools::checksum::ChecksumService checksum_;
};

// The buttons a screen reader finds under root without a name (their object names).
QStringList unnamedButtons(QWidget *root) {
    QStringList unnamed;
    // A std::function is used in place of auto so that the lambda can call itself through the
    // captured reference.
    const std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *node) {
        // Returning early on an invisible node also skips all of its children, so buttons inside
        // hidden widgets are never reported.
        if (!node || node->state().invisible)
            return;
        const QAccessible::Role role = node->role();
        // A name made only of spaces counts as missing, because of trimmed().
        if ((role == QAccessible::Button || role == QAccessible::PushButton ||
             role == QAccessible::ButtonMenu) &&
            node->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << (node->object() ? node->object()->objectName() : QStringLiteral("?"));
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(root));
    return unnamed;
}

// How many buttons a screen reader finds under root (so a walk that finds nothing fails).
int namedButtons(QWidget *root) {
    int count = 0;
    const std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *node) {
        if (!node || node->state().invisible)
            return;
        // Names are not read here and ButtonMenu is not counted, so a count above zero together
        // with an empty unnamedButtons list shows that the walk did reach named buttons.
        if (node->role() == QAccessible::Button || node->role() == QAccessible::PushButton)
            ++count;
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(root));
    return count;
}

// The panel's schedule button: the second button on the left of its bar, after back.
QAbstractButton *scheduleButton(platform::ui::ViewController *panel) {
    QList<QAbstractButton *> buttons;
    // Only bar items whose custom view is a button are kept.
    for (auto *item : panel->navigationItem()->leftBarButtonItems()) {
        if (auto *button = qobject_cast<QAbstractButton *>(item->customView()))
            buttons << button;
    }
    // value(1) returns nullptr when fewer than two buttons were found, so a missing schedule
    // button fails the caller's QVERIFY and does not crash.
    return buttons.value(1);
}

// Presses Tab until target has the focus; false when a whole round of the focus chain passes.
bool tabTo(QWidget *target) {
    // Gives up after 40 presses; the check after the loop catches focus that lands on the last
    // press.
    for (int presses = 0; presses < 40; ++presses) {
        if (QApplication::focusWidget() == target)
            return true;
        // With no focus widget, the key goes to the active window, which starts the focus chain;
        // with neither, there is nothing to send the key to.
        QWidget *from = QApplication::focusWidget() ? QApplication::focusWidget()
                                                    : QApplication::activeWindow();
        if (!from)
            return false;
        QTest::keyClick(from, Qt::Key_Tab);
    }
    return QApplication::focusWidget() == target;
}

void press(Qt::Key key) {
    // The key goes to whatever has the focus, as a real keyboard press would, so the focus chain
    // and shortcuts are tested too.
    QWidget *focus =
        QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    QVERIFY(focus);
    QTest::keyClick(focus, key);
}

} // namespace

class TestKeyboardAndScreenReader : public QObject {
    Q_OBJECT
private slots:
    // On each screen, checkScreen requires that no visible button lacks a name and that at least
    // one button is found.
    void everyButtonHasANameAndEscGoesBackFromEveryPushedScreen() {
        Rig rig;
        QWidget *window = rig.window();
        // On failure, the message names the screen and the object names of the unnamed buttons.
        const auto checkScreen = [window](const char *screen) {
            const QStringList unnamed = unnamedButtons(window);
            QVERIFY2(unnamed.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(
                                            QLatin1String(screen), unnamed.join(u','))));
            QVERIFY2(namedButtons(window) > 0, screen);
        };
        checkScreen("list");

        // The add form, from the bar's add button.
        QAbstractButton *add = Rig::barButton(rig.list()->navigationItem()->rightBarButtonItems());
        QVERIFY(add);
        QCOMPARE(add->toolTip(), QStringLiteral("添加设备"));
        Rig::tap(add);
        QVERIFY(qobject_cast<registry::AddDeviceByEUIController *>(rig.top()));
        checkScreen("form");
        // Each field is named by its label.
        auto *form = qobject_cast<registry::AddDeviceByEUIController *>(rig.top());
        // A screen reader takes a field's name from the label whose buddy it is, so every field
        // must be some label's buddy.
        for (QLineEdit *field : {form->deviceName(), form->ipName(), form->portName(),
                                 form->stationName(), form->EUIName()}) {
            const auto labels = form->findChildren<QLabel *>();
            QVERIFY(std::any_of(labels.cbegin(), labels.cend(),
                                [field](const QLabel *label) { return label->buddy() == field; }));
        }
        // Esc pops the add form back to the list.
        press(Qt::Key_Escape);
        QTRY_COMPARE(rig.top(), rig.list());

        // The panel and the information screen over it.
        ControlDeviceViewController *panel = rig.openPanel();
        QVERIFY(panel);
        // Waiting until Btn6 is enabled gives the panel time to poll the gateway before its
        // buttons are checked.
        QTRY_VERIFY(panel->Btn6()->isEnabled());
        checkScreen("panel");
        QAbstractButton *info = Rig::barButton(panel->navigationItem()->rightBarButtonItems());
        QCOMPARE(info->toolTip(), QStringLiteral("设备信息"));
        QCOMPARE(Rig::barButton(panel->navigationItem()->leftBarButtonItems())->toolTip(),
                 QStringLiteral("返回"));
        Rig::tap(info);
        QTRY_VERIFY(qobject_cast<control::InfoViewController *>(rig.top()));
        checkScreen("information");
        press(Qt::Key_Escape);
        QTRY_COMPARE(rig.top(), panel);

        // The unit's schedules, from the panel's bar, and their form.
        QAbstractButton *schedules = scheduleButton(panel);
        QVERIFY(schedules);
        QCOMPARE(schedules->toolTip(), QStringLiteral("定时"));
        Rig::tap(schedules);
        auto *screen = qobject_cast<schedule::ui::ScheduleViewController *>(rig.top());
        QVERIFY(screen);
        QCOMPARE(screen->unitLabel()->text(), QStringLiteral("客厅"));
        checkScreen("schedules");
        Rig::tap(screen->addButton());
        auto *entryForm = qobject_cast<schedule::ui::ScheduleFormController *>(rig.top());
        QVERIFY(entryForm);
        checkScreen("schedule form");
        // The QList<QWidget *> type is written out because the fields have different types, a
        // QTimeEdit and QComboBoxes, from which a braced list alone can't deduce one element type.
        for (QWidget *field :
             QList<QWidget *>{entryForm->timeEdit(), entryForm->powerBox(), entryForm->modeBox(),
                              entryForm->temperatureBox(), entryForm->speedBox()}) {
            const auto labels = entryForm->findChildren<QLabel *>();
            QVERIFY(std::any_of(labels.cbegin(), labels.cend(),
                                [field](const QLabel *label) { return label->buddy() == field; }));
        }
        // Each Esc pops one level: schedule form, then schedules, then panel, then the list.
        press(Qt::Key_Escape);
        QTRY_COMPARE(rig.top(), screen);
        press(Qt::Key_Escape);
        QTRY_COMPARE(rig.top(), panel);
        press(Qt::Key_Escape);
        QTRY_COMPARE(rig.top(), rig.list());
        // On the root screen Esc does nothing.
        press(Qt::Key_Escape);
        // QCOMPARE is used without QTRY because nothing is expected to change.
        QCOMPARE(rig.top(), rig.list());
    }

    // Uses keys only: Tab to the row and Return opens the panel, Space on Btn6 takes power from 0
    // to 1, Space on coldBtn2 sets mode 4, and Return on hotBtn4 sets mode back to 1.
    void aUnitOpenedAndDrivenByKeysAlone() {
        Rig rig;
        auto *row =
            static_cast<registry::DeviceTableViewCell *>(rig.list()->tableView()->cellAt(0));
        QVERIFY(row);
        QVERIFY(tabTo(row));
        // The row's accessible name starts with the unit's name and IP, so a screen reader can
        // tell which unit it is.
        QVERIFY(row->accessibleName().startsWith(QStringLiteral("客厅, 127.0.0.1")));
        press(Qt::Key_Return);
        auto *panel = qobject_cast<ControlDeviceViewController *>(rig.top());
        QVERIFY(panel);
        // With power 0 in the rig, the panel's label must reach this text before any key is
        // pressed.
        QTRY_COMPARE(panel->settingTempLabel()->text(), QStringLiteral("待机"));

        QVERIFY(tabTo(panel->Btn6())); // 开机
        press(Qt::Key_Space);
        QTRY_COMPARE(rig.registers().power, quint16(1));
        // Disabled widgets can't take the focus, so the wait lets the power change reach the panel
        // before tabTo aims at coldBtn2.
        QTRY_VERIFY(panel->coldBtn2()->isEnabled());
        QVERIFY(tabTo(panel->coldBtn2())); // 制冷
        press(Qt::Key_Space);
        // The mode is read from the gateway's registers, so the check proves that the key press
        // reached the unit.
        QTRY_COMPARE(rig.registers().mode, quint16(4));
        // Return presses the focused button too.
        QVERIFY(tabTo(panel->hotBtn4())); // 制热
        press(Qt::Key_Return);
        QTRY_COMPARE(rig.registers().mode, quint16(1));
        QVERIFY(rig.shot(QStringLiteral("panel-keyboard.png")));
        press(Qt::Key_Escape);
        QTRY_COMPARE(rig.top(), rig.list());
    }

    void tabFollowsThePanelsReadingOrder() {
        Rig rig;
        ControlDeviceViewController *panel = rig.openPanel();
        QVERIFY(panel);
        // The unit is powered on first so that the mode and grid buttons are enabled and are
        // therefore part of the Tab chain.
        QVERIFY(tabTo(panel->Btn6()));
        press(Qt::Key_Space);
        QTRY_VERIFY(panel->coldBtn2()->isEnabled() && panel->Btn2()->isEnabled());
        QAbstractButton *back = Rig::barButton(panel->navigationItem()->leftBarButtonItems());
        QAbstractButton *schedules = scheduleButton(panel);
        QAbstractButton *info = Rig::barButton(panel->navigationItem()->rightBarButtonItems());
        // Top to bottom, left to right: the bar, the mode row, then the grid of buttons.
        const QList<QWidget *> reading = {back,
                                          schedules,
                                          info,
                                          panel->autoBtn1(),
                                          panel->coldBtn2(),
                                          panel->removeDryBtn3(),
                                          panel->hotBtn4(),
                                          panel->songfengBtn5(),
                                          panel->Btn1(),
                                          panel->Btn2(),
                                          panel->Btn3(),
                                          panel->Btn4(),
                                          panel->Btn5(),
                                          panel->Btn6()};
        // Starting from back, each Tab must land on the next widget in reading; the last Tab,
        // after Btn6, is not checked.
        QVERIFY(tabTo(back));
        QStringList seen;
        for (qsizetype i = 0; i < reading.size(); ++i) {
            seen << QApplication::focusWidget()->objectName();
            QCOMPARE(QApplication::focusWidget(), reading[i]);
            press(Qt::Key_Tab);
        }
        // A label never takes the focus.
        QCOMPARE(panel->settingTempLabel()->focusPolicy(), Qt::NoFocus);
    }
};

QTEST_MAIN(TestKeyboardAndScreenReader)
#include "tst_KeyboardAndScreenReader.moc"
