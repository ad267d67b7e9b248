/*
 * Drives the app's widgets with simulated clicks and key presses to check adding a unit through
 * the EUI form and opening a row's control panel. Each test builds an App over a stored list of
 * loopback units and taps the bar's add button or a row. It then checks the navigation stack, the
 * in-memory list and the stored file. For panels it also checks the unit poll lock in the config
 * folder. Some tests save screenshots of the window.
 */
#include "control/UnitPollLock.h"
#include "control/ui/ControlDeviceViewController.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Window.h"
#include "registry/DeviceListModel.h"
#include "registry/DeviceListStorage.h"
#include "registry/ui/AddDeviceByEUIController.h"
#include "registry/ui/DeviceTableViewCell.h"
#include "registry/ui/EquipmentViewController.h"
#include "support/AppUnderTest.h"
#include "ui/overlay/LumoProgressHUD.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace splitac;
using registry::AddDeviceByEUIController;
using registry::Device;
using registry::DeviceList;

namespace {

std::shared_ptr<Device> loopbackUnit(const QString &name, int last) {
    auto device = std::make_shared<Device>();
    device->setDeviceName(name);
    device->setIp(QStringLiteral("127.0.0.%1").arg(last));
    device->setPort(9000 + last);
    device->setStation(QStringLiteral("01"));
    device->setEUI(QStringLiteral("0006F000A9730100"));
    return device;
}

// The app over a config folder holding the given loopback units (so no test here ever opens the
// seed unit).
class App : public testing::AppUnderTest {
public:
    // Starts the app over the given units at once, so every test opens on a list of them.
    explicit App(const DeviceList &stored) { start(stored); }

    // A person's tap on the bar's add button; answers the form it opened.
    AddDeviceByEUIController *openForm() {
        // Returns nullptr when the bar has no add button, and also when, after the click, the top
        // controller is not the add form.
        QAbstractButton *add = barButton(list()->navigationItem()->rightBarButtonItems());
        if (!add)
            return nullptr;
        QTest::mouseClick(add, Qt::LeftButton);
        return qobject_cast<AddDeviceByEUIController *>(navigation()->topViewController());
    }
};

// Types text as key presses; an input method would deliver the Chinese characters the same way.
void typeText(QWidget *widget, const QString &text) {
    // ASCII goes through keyClick with the character; anything else, such as Chinese, is sent as a
    // key event carrying only its text with Qt::Key_unknown.
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Found by object name; nullptr if the form has no such child.
QPushButton *formButton(AddDeviceByEUIController *form, const char *name) {
    return form->findChild<QPushButton *>(QString::fromLatin1(name));
}

// Fields are filled in form order: name, IP, port, station, EUI. texts.value(i) gives an empty
// string past the list's end, so a field is still clicked but gets nothing typed.
void fill(AddDeviceByEUIController *form, const QStringList &texts) {
    const QList<QLineEdit *> fields = {form->deviceName(), form->ipName(), form->portName(),
                                       form->stationName(), form->EUIName()};
    for (int i = 0; i < fields.size(); ++i) {
        QTest::mouseClick(fields[i], Qt::LeftButton);
        typeText(fields[i], texts.value(i));
    }
}

// Row names in order, for comparing the whole list at once.
QStringList names(const DeviceList &devices) {
    QStringList result;
    for (const auto &device : devices)
        result << device->deviceName();
    return result;
}

} // namespace

class TestAddAndOpenUnits : public QObject {
    Q_OBJECT
private slots:
    // Keyboard only: after the name field takes focus, Return walks the fields and the last Return
    // submits. The port 0502 is stored as 502 and the station 0a stays as typed.
    void aUnitTypedFromTheKeyboardAloneIsAddedStoredAndShown() {
        App app({loopbackUnit(QStringLiteral("客厅"), 2)});
        AddDeviceByEUIController *form = app.openForm();
        QVERIFY(form);
        QCOMPARE(form->navigationItem()->title(), QStringLiteral("添加设备"));
        // Focus arrives after the form is shown, so it is awaited on the name field.
        QTRY_COMPARE(QApplication::focusWidget(), form->deviceName());
        QVERIFY(QTest::qWaitForWindowExposed(app.window()));
        QVERIFY(app.shot(QStringLiteral("add-form-empty.png")));

        // Return moves through the fields in order and submits from the EUI field.
        const QList<QLineEdit *> order = {form->deviceName(), form->ipName(), form->portName(),
                                          form->stationName(), form->EUIName()};
        const QStringList texts = {QStringLiteral("卧室"), QStringLiteral("127.0.0.3"),
                                   QStringLiteral("0502"), QStringLiteral("0a"),
                                   QStringLiteral("0006F000A9730101")};
        // The QPointer turns null when the form is deleted, which is how its closing is detected.
        QPointer<AddDeviceByEUIController> alive = form;
        for (int i = 0; i < order.size(); ++i) {
            QCOMPARE(QApplication::focusWidget(), order[i]);
            typeText(QApplication::focusWidget(), texts[i]);
            if (i + 1 < order.size()) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                QCOMPARE(app.list()->Devices().size(), 1); // nothing submitted yet
            }
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

        QTRY_VERIFY(!alive);
        QCOMPARE(app.navigation()->topViewController(), app.list());
        QCOMPARE(names(app.list()->Devices()),
                 (QStringList{QStringLiteral("客厅"), QStringLiteral("卧室")}));
        const Device &added = *app.list()->Devices().last();
        QCOMPARE(added.ip(), QStringLiteral("127.0.0.3"));
        QCOMPARE(added.port(), 502);
        QCOMPARE(added.station(), QStringLiteral("0a"));
        QCOMPARE(added.EUI(), QStringLiteral("0006F000A9730101"));
        QCOMPARE(added.state(), 0);
        // The stored copy equals the shown record, so the addition reached the file.
        QCOMPARE(*app.stored().last(), added);
        // Row 1 is the new unit, after the seed at row 0; the cast takes the table's cells to be
        // DeviceTableViewCell.
        auto *row =
            static_cast<registry::DeviceTableViewCell *>(app.list()->tableView()->cellAt(1));
        QCOMPARE(row->deviceNameLabel()->text(), QStringLiteral("卧室"));
    }

    void theConfirmButtonAddsWhatWasTypedAndTheListShowsIt() {
        App app({loopbackUnit(QStringLiteral("一"), 2)});
        AddDeviceByEUIController *form = app.openForm();
        QVERIFY(form);
        // An empty port still submits; this first addition is checked in storage and the second
        // one in the table.
        fill(form, {QStringLiteral("二"), QStringLiteral("127.0.0.4"), QString(),
                    QStringLiteral("01"), QStringLiteral("00AA")});
        QCOMPARE(QApplication::focusWidget(), form->EUIName());
        // A click on the form's background ends editing.
        QTest::mouseClick(form, Qt::LeftButton, {}, QPoint(form->width() / 2, form->height() - 10));
        QVERIFY(!qobject_cast<QLineEdit *>(QApplication::focusWidget()));
        QTest::mouseClick(formButton(form, "confirmButton"), Qt::LeftButton);
        QTRY_COMPARE(app.navigation()->topViewController(), app.list());
        QCOMPARE(app.stored().size(), 2);
        QCOMPARE(app.stored().last()->port(), 0); // an empty port is port 0

        form = app.openForm();
        fill(form, {QStringLiteral("三"), QStringLiteral("127.0.0.5"), QStringLiteral("9094"),
                    QStringLiteral("02"), QStringLiteral("00BB")});
        QTest::mouseClick(formButton(form, "confirmButton"), Qt::LeftButton);
        QTRY_COMPARE(app.navigation()->topViewController(), app.list());
        // Three rows: the seed unit and the two added.
        QCOMPARE(app.list()->tableView()->numberOfRows(), 3);
        QVERIFY(app.shot(QStringLiteral("list-three-units.png")));
    }

    // Each row pairs bad form texts with the one toast message expected. The first row has both IP
    // and port wrong yet expects only the port message, so a single message shows per submit.
    void wrongInputKeepsTheFormOpenWithOneMessage_data() {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("message");
        const QString name = QStringLiteral("坏");
        QTest::newRow("port and IP wrong: only the port")
            << QStringList{name, QStringLiteral("300.1.1.1"), QStringLiteral("65536"),
                           QStringLiteral("01"), QStringLiteral("00AA")}
            << QStringLiteral("输入的端口号不合法");
        QTest::newRow("port with a letter")
            << QStringList{name, QStringLiteral("127.0.0.1"), QStringLiteral("80a"),
                           QStringLiteral("01"), QStringLiteral("00AA")}
            << QStringLiteral("输入的端口号不合法");
        QTest::newRow("three components")
            << QStringList{name, QStringLiteral("1.2.3"), QStringLiteral("80"),
                           QStringLiteral("01"), QStringLiteral("00AA")}
            << QStringLiteral("输入的ip地址不合法");
        QTest::newRow("station of one digit")
            << QStringList{name, QStringLiteral("127.0.0.1"), QStringLiteral("80"),
                           QStringLiteral("1"), QStringLiteral("00AA")}
            << QStringLiteral("输入的站号不合法");
        // One hex digit short of sixteen.
        QTest::newRow("odd EUI") << QStringList{name, QStringLiteral("127.0.0.1"),
                                                QStringLiteral("80"), QStringLiteral("01"),
                                                QStringLiteral("0006F000A973010")}
                                 << QStringLiteral("输入的EUI不合法");
        QTest::newRow("empty EUI")
            << QStringList{name, QStringLiteral("127.0.0.1"), QStringLiteral("80"),
                           QStringLiteral("01"), QString()}
            << QStringLiteral("输入的EUI不合法");
    }
    void wrongInputKeepsTheFormOpenWithOneMessage() {
        QFETCH(QStringList, texts);
        QFETCH(QString, message);
        App app({loopbackUnit(QStringLiteral("一"), 2)});
        // Bytes of the stored list before the attempt, or empty if it cannot be read, compared at
        // the end to show nothing was written.
        const QByteArray before = [&] {
            QFile file(app.path());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        AddDeviceByEUIController *form = app.openForm();
        QVERIFY(form);
        fill(form, texts);
        QTest::mouseClick(formButton(form, "confirmButton"), Qt::LeftButton);
        QTRY_COMPARE(app.toastText(), message);
        QCOMPARE(app.navigation()->topViewController(), form);
        QCOMPARE(form->portName()->text(), texts[2]); // the fields stay as typed
        QCOMPARE(form->EUIName()->text(), texts[4]);
        QCOMPARE(app.list()->Devices().size(), 1);
        QFile file(app.path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        // Only the first data row takes the screenshot of the message.
        if (QByteArray(QTest::currentDataTag()).startsWith("port and IP")) {
            auto *hud = overlay::LumoProgressHUD::HUDForView(app.window());
            hud->hideAnimated(false, 60); // keep it up while the picture is taken
            // The shot waits for the HUD's bezel to be fully opaque.
            QTRY_COMPARE_WITH_TIMEOUT(hud->bezelAlpha(), 1.0, 3000);
            QVERIFY(app.shot(QStringLiteral("add-form-message.png")));
        }
    }

    // Five stored units are the cap: a sixth submit still closes the form, but the list then
    // presents an alert and neither the list nor the file grows.
    void submitAtFiveUnitsClosesTheFormAndTheListShowsItsCap() {
        DeviceList five;
        for (int i = 0; i < 5; ++i)
            five << loopbackUnit(QString::number(i), 2 + i);
        App app(five);
        AddDeviceByEUIController *form = app.openForm();
        QVERIFY(form);
        QPointer<AddDeviceByEUIController> alive = form;
        fill(form, {QStringLiteral("六"), QStringLiteral("127.0.0.9"), QStringLiteral("80"),
                    QStringLiteral("01"), QStringLiteral("00AA")});
        // Return in the EUI field submits, as in the keyboard test.
        QTest::keyClick(form->EUIName(), Qt::Key_Return);
        QTRY_VERIFY(!alive);
        QCOMPARE(app.navigation()->topViewController(), app.list());
        auto *alert =
            qobject_cast<platform::ui::AlertController *>(app.list()->presentedViewController());
        QVERIFY(alert);
        QCOMPARE(alert->message(), QStringLiteral("设备太多,删除多余设备"));
        QVERIFY(alert->isVisible());
        QCOMPARE(app.list()->Devices().size(), 5);
        QCOMPARE(app.stored().size(), 5);
    }

    void cancelAndBackAddNothing() {
        App app({loopbackUnit(QStringLiteral("一"), 2)});
        // First the form's cancel button, then the bar's back button; each must pop the form and
        // leave one unit.
        for (const bool useBack : {false, true}) {
            AddDeviceByEUIController *form = app.openForm();
            QVERIFY(form);
            QPointer<AddDeviceByEUIController> alive = form;
            fill(form, {QStringLiteral("不要"), QStringLiteral("127.0.0.8"), QStringLiteral("80"),
                        QStringLiteral("01"), QStringLiteral("00AA")});
            QAbstractButton *button =
                useBack ? App::barButton(form->navigationItem()->leftBarButtonItems())
                        : formButton(form, "cancelButton");
            QVERIFY(button);
            QTest::mouseClick(button, Qt::LeftButton);
            QTRY_VERIFY(!alive);
            QCOMPARE(app.navigation()->topViewController(), app.list());
            QCOMPARE(app.list()->Devices().size(), 1);
            QCOMPARE(app.stored().size(), 1);
        }
    }

    // For each of three rows the panel gets that row's index, the very same record object, a
    // separate list of equal records, and the list as delegate. It holds the poll lock while open
    // and frees it when popped.
    void openingARowHandsThePanelThatRowsRecord() {
        App app({loopbackUnit(QStringLiteral("a"), 2), loopbackUnit(QStringLiteral("b"), 3),
                 loopbackUnit(QStringLiteral("c"), 4)});
        for (int k = 0; k < 3; ++k) {
            app.tapRow(k);
            auto *panel = qobject_cast<control::ControlDeviceViewController *>(
                app.navigation()->topViewController());
            QVERIFY(panel);
            QCOMPARE(panel->navigationItem()->title(), QStringLiteral("设备控制"));
            QCOMPARE(panel->index(), k);
            QCOMPARE(panel->device().get(), app.list()->Devices().at(k).get()); // the same object
            // Different addresses: the panel holds its own list, even though the records in it are
            // the list's.
            QVERIFY(&panel->devices() != &app.list()->Devices());
            QCOMPARE(panel->devices(), app.list()->Devices()); // the same records, in order
            QCOMPARE(panel->delegate(),
                     static_cast<registry::ControlDeviceViewDelegate *>(app.list()));

            // The open panel holds the unit's poll lock (an agent leaves the unit to it) and lets
            // it go when popped.
            const QString folder = QFileInfo(app.path()).absolutePath();
            // Asked afresh on each call, looking the lock up by folder, EUI and station.
            const auto held = [&] {
                return control::UnitPollLock::isHeldElsewhere(folder, panel->device()->EUI(),
                                                              panel->device()->station());
            };
            QVERIFY(held());

            // What the panel writes into its record is what the list holds.
            panel->device()->setTemp(20 + k);
            // Because the record is shared, a temperature set through the panel shows at once in
            // the list's row k.
            QCOMPARE(app.list()->Devices().at(k)->temp(), 20 + k);

            QPointer<control::ControlDeviceViewController> alive = panel;
            // The back button pops the panel, which the QPointer check below shows is then
            // deleted.
            QTest::mouseClick(App::barButton(panel->navigationItem()->leftBarButtonItems()),
                              Qt::LeftButton);
            QTRY_VERIFY(!alive);
            QCOMPARE(app.navigation()->topViewController(), app.list());
            QVERIFY(
                !control::UnitPollLock::isHeldElsewhere(folder, app.list()->Devices().at(k)->EUI(),
                                                        app.list()->Devices().at(k)->station()));
        }
    }
};

// A full QApplication, since these tests create widgets.
QTEST_MAIN(TestAddAndOpenUnits)
#include "tst_AddAndOpenUnits.moc"
