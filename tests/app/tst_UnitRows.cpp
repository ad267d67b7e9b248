// The list's rows as a person uses them: each unit's last known state at a glance, and editing a
// unit through the row's menu (right click, long press, the Menu key).
#include "platform/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "registry/DeviceListModel.h"
#include "registry/DeviceListStorage.h"
#include "registry/ui/AddDeviceByEUIController.h"
#include "registry/ui/DeviceTableViewCell.h"
#include "registry/ui/EquipmentViewController.h"
#include "support/AppUnderTest.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

using namespace splitac;
using registry::AddDeviceByEUIController;
using registry::Device;
using registry::DeviceList;
using registry::DeviceTableViewCell;

namespace {

std::shared_ptr<Device> unit(const QString &name, int last, qint64 state, quint64 mode, int temp) {
    auto device = std::make_shared<Device>();
    device->setDeviceName(name);
    device->setIp(QStringLiteral("127.0.0.%1").arg(last));
    device->setPort(9000 + last);
    device->setStation(QStringLiteral("01"));
    device->setEUI(QStringLiteral("0006F000A97301%1").arg(last, 2, 10, QLatin1Char('0')));
    device->setState(state);
    device->setModelIndex(mode);
    device->setTemp(temp);
    return device;
}

// Three loopback units: one left on (cooling at 24˚C), one off, one never opened.
DeviceList threeUnits() {
    return {unit(QStringLiteral("客厅"), 2, 1, 4, 24), unit(QStringLiteral("卧室"), 3, 0, 1, 22),
            unit(QStringLiteral("书房"), 4, 0, 0, 0)};
}

class App : public testing::AppUnderTest {
public:
    explicit App(const DeviceList &stored) { start(stored); }

    DeviceTableViewCell *row(int index) const {
        return static_cast<DeviceTableViewCell *>(list()->tableView()->cellAt(index));
    }
    QString stateOf(int index) const {
        DeviceTableViewCell *cell = row(index);
        return cell ? cell->stateLabel()->text() : QStringLiteral("(no row)");
    }
    AddDeviceByEUIController *form() const {
        return qobject_cast<AddDeviceByEUIController *>(navigation()->topViewController());
    }
    // Chooses "编辑" in the open row menu, from the keyboard.
    AddDeviceByEUIController *chooseEdit() {
        QMenu *menu = list()->rowMenu();
        if (!menu || !menu->isVisible())
            return nullptr;
        if (menu->activeAction() != menu->actions().value(0))
            return nullptr;
        QTest::keyClick(menu, Qt::Key_Return);
        return form();
    }
    // Stores a unit's state as another program (splitac-ctl) does: the file, under its lock.
    void storeElsewhere(int index, qint64 state, quint64 mode, int temp) {
        platform::UserDefaults defaults(path());
        const platform::Error error = registry::DeviceListStorage(defaults).modify(
            [&](registry::DeviceListStorage::LoadResult &stored) {
                auto changed = std::make_shared<Device>(*stored.devices.at(index));
                changed->setState(state);
                changed->setModelIndex(mode);
                changed->setTemp(temp);
                stored.devices[index] = changed;
                return std::optional<DeviceList>(stored.devices);
            });
        QVERIFY2(error.isNull(), qPrintable(error.localizedDescription()));
    }
};

void retype(QLineEdit *field, const QString &text) {
    field->setFocus(Qt::TabFocusReason);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

} // namespace

class TestUnitRows : public QObject {
    Q_OBJECT
private slots:
    void rowsTellTheLastKnownStateAndFollowWhatIsStored() {
        App app(threeUnits());
        QCOMPARE(app.stateOf(0), QStringLiteral("开机 制冷 24\u02DAC"));
        QCOMPARE(app.stateOf(1), QStringLiteral("关机"));
        QCOMPARE(app.stateOf(2), QString());
        QVERIFY(QTest::qWaitForWindowExposed(app.window()));
        QVERIFY(app.shot(QStringLiteral("list-states.png")));

        // splitac-ctl switches the study on: its row follows without the list asking any unit.
        app.storeElsewhere(2, 1, 1, 27);
        QTRY_COMPARE(app.stateOf(2), QStringLiteral("开机 制热 27\u02DAC"));
        // The app's own store (a panel leaving) updates the row as well.
        auto record = app.list()->model().devices().at(0);
        record->setState(0);
        QVERIFY(app.list()->model().storeDevice(record).isNull());
        QCOMPARE(app.stateOf(0), QStringLiteral("关机"));
    }

    void editFromTheRightClickMenuReplacesTheUnitInPlace() {
        App app(threeUnits());
        DeviceTableViewCell *row = app.row(1);
        QVERIFY(row);
        // Through the window, as the window system delivers it: a right click there also asks the
        // widget under it for its context menu.
        QWidget *window = app.window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTest::mouseClick(window->windowHandle(), Qt::RightButton, {},
                          row->mapTo(window, QPoint(40, row->height() / 2)));
        // A right click opens the menu, not the panel.
        QTRY_VERIFY(app.list()->rowMenu() && app.list()->rowMenu()->isVisible());
        QCOMPARE(app.navigation()->topViewController(), app.list());
        const QList<QAction *> actions = app.list()->rowMenu()->actions();
        QCOMPARE(actions.size(), 3);
        QCOMPARE(actions[0]->text(), QStringLiteral("编辑"));
        QCOMPARE(actions[1]->text(), QStringLiteral("定时"));
        QCOMPARE(actions[2]->text(), QStringLiteral("删除"));
        // The menu is a window of its own: drawn over the window's picture where it stands.
        QPixmap picture = window->grab();
        {
            QMenu *menu = app.list()->rowMenu();
            QPainter painter(&picture);
            painter.drawPixmap(window->mapFromGlobal(menu->pos()), menu->grab());
        }
        QVERIFY(picture.save(
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("row-menu.png"))));

        AddDeviceByEUIController *form = app.chooseEdit();
        QVERIFY(form);
        QCOMPARE(form->navigationItem()->title(), QStringLiteral("编辑设备"));
        QCOMPARE(form->deviceName()->text(), QStringLiteral("卧室"));
        QCOMPARE(form->ipName()->text(), QStringLiteral("127.0.0.3"));
        QCOMPARE(form->portName()->text(), QStringLiteral("9003"));
        QCOMPARE(form->stationName()->text(), QStringLiteral("01"));
        QCOMPARE(form->EUIName()->text(), QStringLiteral("0006F000A9730103"));
        QCOMPARE(form->findChild<QPushButton *>(QStringLiteral("confirmButton"))->text(),
                 QStringLiteral("保存"));
        QVERIFY(app.shot(QStringLiteral("edit-form.png")));

        // A mistyped address fixed: the same unit on its bus, so its state stays.
        retype(form->ipName(), QStringLiteral("127.0.0.9"));
        QPointer<AddDeviceByEUIController> alive = form;
        QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("confirmButton")),
                          Qt::LeftButton);
        QTRY_VERIFY(!alive);
        const DeviceList stored = app.stored();
        QCOMPARE(stored.size(), 3);
        QCOMPARE(stored[1]->deviceName(), QStringLiteral("卧室"));
        QCOMPARE(stored[1]->ip(), QStringLiteral("127.0.0.9"));
        QCOMPARE(stored[1]->temp(), 22);
        QCOMPARE(stored[1]->modelIndex(), 1u);
        QCOMPARE(stored[0]->deviceName(), QStringLiteral("客厅"));
        QCOMPARE(stored[2]->deviceName(), QStringLiteral("书房"));
        QCOMPARE(app.row(1)->ipLabel()->text(), QStringLiteral("127.0.0.9"));
        QCOMPARE(app.stateOf(1), QStringLiteral("关机"));
    }

    void editFromTheKeyboardChecksLikeTheAddForm() {
        App app(threeUnits());
        QVERIFY(QTest::qWaitForWindowExposed(app.window()));
        // Tab to the first row's delete button, then the Menu key.
        QPushButton *target = app.row(0)->delectBtn();
        for (int presses = 0; presses < 12 && QApplication::focusWidget() != target; ++presses)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                        : static_cast<QWidget *>(app.window()),
                            Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), target);
        QTest::keyClick(target, Qt::Key_Menu);
        QTRY_VERIFY(app.list()->rowMenu() && app.list()->rowMenu()->isVisible());
        AddDeviceByEUIController *form = app.chooseEdit();
        QVERIFY(form);
        QCOMPARE(form->deviceName()->text(), QStringLiteral("客厅"));

        // A port out of range is refused with the form's message; the form stays.
        retype(form->portName(), QStringLiteral("70000"));
        form->EUIName()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(form->EUIName(), Qt::Key_Return);
        QTRY_COMPARE(app.toastText(), QStringLiteral("输入的端口号不合法"));
        QCOMPARE(app.form(), form);
        QCOMPARE(app.stored()[0]->port(), 9002);

        // A new EUI is another unit: nothing of the old one's state is kept.
        retype(form->portName(), QStringLiteral("9012"));
        retype(form->EUIName(), QStringLiteral("0006F000A97301FF"));
        QPointer<AddDeviceByEUIController> alive = form;
        QTest::keyClick(form->EUIName(), Qt::Key_Return);
        QTRY_VERIFY(!alive);
        const DeviceList stored = app.stored();
        QCOMPARE(stored.size(), 3);
        QCOMPARE(stored[0]->port(), 9012);
        QCOMPARE(stored[0]->EUI(), QStringLiteral("0006F000A97301FF"));
        QCOMPARE(stored[0]->state(), 0);
        QCOMPARE(stored[0]->temp(), 0);
        QCOMPARE(app.stateOf(0), QString());
    }

    void cancellingTheEditChangesNothing() {
        App app(threeUnits());
        const DeviceList before = app.stored();
        DeviceTableViewCell *row = app.row(2);
        // A long press (held without moving) opens the menu too, and is no tap on the row.
        QTest::mousePress(row, Qt::LeftButton, {}, QPoint(40, row->height() / 2));
        QTRY_VERIFY(app.list()->rowMenu() && app.list()->rowMenu()->isVisible());
        QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(40, row->height() / 2));
        QCOMPARE(app.navigation()->topViewController(), app.list());
        AddDeviceByEUIController *form = app.chooseEdit();
        QVERIFY(form);
        retype(form->deviceName(), QStringLiteral("renamed"));
        QPointer<AddDeviceByEUIController> alive = form;
        QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("cancelButton")),
                          Qt::LeftButton);
        QTRY_VERIFY(!alive);
        const DeviceList after = app.stored();
        QCOMPARE(after.size(), before.size());
        for (qsizetype i = 0; i < after.size(); ++i)
            QCOMPARE(*after[i], *before[i]);
        QCOMPARE(app.row(2)->deviceNameLabel()->text(), QStringLiteral("书房"));
    }
};

QTEST_MAIN(TestUnitRows)
#include "tst_UnitRows.moc"
