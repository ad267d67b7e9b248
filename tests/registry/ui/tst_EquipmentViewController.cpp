/*
 * Drives the device-list screen over a temporary config folder, checking what it shows, what it
 * writes to the stored list and which alerts it presents. Each test builds a Fixture and may store
 * a list through DeviceListStorage first. It then calls run() to open a screen whose model loads
 * that file. Calling run() again drops the window and model and opens a new pair over the same
 * file. stored() and readAll() read the file back apart from the screen, so the checks cover what
 * survives on disk as well as the in-memory list and the table rows.
 */
#include "platform/UserDefaults.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Window.h"
#include "registry/DeviceListModel.h"
#include "registry/DeviceListStorage.h"
#include "registry/ui/DeviceTableViewCell.h"
#include "registry/ui/EquipmentViewController.h"
#include "support/ReadOnlyFolder.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace splitac;
using platform::ui::AlertActionStyle;
using platform::ui::AlertController;
using registry::Device;
using registry::DeviceList;
using registry::EquipmentViewController;

namespace {

std::shared_ptr<Device> unit(const QString &name, int port = 502) {
    auto device = std::make_shared<Device>();
    device->setDeviceName(name);
    device->setIp(QStringLiteral("127.0.0.%1").arg(port % 200 + 1));
    device->setPort(port);
    device->setStation(QStringLiteral("01"));
    device->setEUI(QStringLiteral("00AA"));
    return device;
}

// Returns the file's raw bytes, or an empty array when it cannot be opened, so before/after
// comparisons still work while the file does not exist yet.
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One list screen in a window over a config folder that outlives the screen, so a second screen
// over the same folder is the app's next run.
class Fixture {
public:
    // A failed QVERIFY in a constructor or helper only returns from that function; the test is
    // recorded as failed, but the caller's body carries on.
    Fixture() { QVERIFY(dir_.isValid()); }

    QString path() const { return dir_.filePath(QStringLiteral("defaults.json")); }
    QString folder() const { return dir_.path(); }

    // Writes through a throwaway UserDefaults instance, as a previous run would have, before any
    // screen exists; a truthy result from save fails the test.
    void store(const DeviceList &devices) {
        platform::UserDefaults defaults(path());
        QVERIFY(!registry::DeviceListStorage(defaults).save(devices));
    }

    // Reads through its own UserDefaults over the same file, so it reports what the next run would
    // load rather than the open screen's list; any error in the load result is dropped and only
    // its devices are returned.
    DeviceList stored() const {
        platform::UserDefaults defaults(path());
        auto result = registry::DeviceListStorage(defaults).load();
        return result.devices;
    }

    // Tears the previous screen down before opening the next: the window goes first, then the
    // model. The model was built over *defaults_, so it must be gone before defaults_ is replaced.
    // The new model loads the file when it is made, so each call sees exactly what earlier screens
    // saved.
    EquipmentViewController *run() {
        window_.reset();
        model_.reset();
        defaults_ = std::make_unique<platform::UserDefaults>(path());
        model_ = std::make_unique<registry::DeviceListModel>(*defaults_);
        window_ = std::make_unique<platform::ui::Window>();
        auto *list = new EquipmentViewController(*model_);
        window_->setRootViewController(new platform::ui::NavigationController(list));
        window_->show();
        return list;
    }

private:
    QTemporaryDir dir_;
    std::unique_ptr<platform::UserDefaults> defaults_;
    std::unique_ptr<registry::DeviceListModel> model_;
    std::unique_ptr<platform::ui::Window> window_;
};

QStringList names(const DeviceList &devices) {
    QStringList result;
    for (const auto &device : devices)
        result << device->deviceName();
    return result;
}

// Assumes every cell of this table is a DeviceTableViewCell; the cast is unchecked.
registry::DeviceTableViewCell *row(EquipmentViewController *list, int i) {
    return static_cast<registry::DeviceTableViewCell *>(list->tableView()->cellAt(i));
}

// Null when nothing is presented, or when the presented controller is not an AlertController.
AlertController *presentedAlert(EquipmentViewController *list) {
    return qobject_cast<AlertController *>(list->presentedViewController());
}

// First action with exactly that title, or nullptr when none matches.
platform::ui::AlertAction *actionTitled(AlertController *alert, const QString &title) {
    for (auto *action : alert->actions()) {
        if (action->title() == title)
            return action;
    }
    return nullptr;
}

} // namespace

class TestEquipmentViewController : public QObject {
    Q_OBJECT
private slots:
    // No file exists yet, so the first run seeds a single device and writes it. After one more
    // unit is added, a second run must load both from the file instead of seeding again, and must
    // present no alert.
    void firstRunSeedsOnceAndSecondRunLoadsTheStoredList() {
        Fixture fixture;
        auto *list = fixture.run();
        QCOMPARE(list->navigationItem()->title(), QStringLiteral("分体空调控制"));
        QCOMPARE(list->Devices().size(), 1);
        const Device &seed = *list->Devices().first();
        QCOMPARE(seed.deviceName(), QStringLiteral("测试test"));
        QCOMPARE(seed.port(), 9094);
        QCOMPARE(seed.EUI(), QStringLiteral("0006F000A973010"));
        QCOMPARE(seed.station(), QStringLiteral("01"));
        QCOMPARE(seed.state(), 0);
        QCOMPARE(names(fixture.stored()), QStringList{QStringLiteral("测试test")});
        QCOMPARE(list->tableView()->numberOfRows(), 1);
        QCOMPARE(row(list, 0)->deviceNameLabel()->text(), QStringLiteral("测试test"));
        QCOMPARE(row(list, 0)->ipLabel()->text(), seed.ip());

        list->addDeviceWithUserObj(unit(QStringLiteral("卧室")));
        auto *next = fixture.run();
        QCOMPARE(names(next->Devices()),
                 (QStringList{QStringLiteral("测试test"), QStringLiteral("卧室")}));
        QVERIFY(!presentedAlert(next));
    }

    // Four stored units plus one added reach the cap of five. The sixth add must change neither
    // the list nor a single byte of the file, and must present one alert with a single
    // Default-style action.
    void addAcceptsTheFifthUnitAndRefusesTheSixth() {
        Fixture fixture;
        fixture.store({unit(QStringLiteral("a")), unit(QStringLiteral("b")),
                       unit(QStringLiteral("c")), unit(QStringLiteral("d"))});
        auto *list = fixture.run();
        list->addDeviceWithUserObj(unit(QStringLiteral("e")));
        QCOMPARE(list->Devices().size(), 5);
        QCOMPARE(fixture.stored().size(), 5);
        QCOMPARE(list->tableView()->numberOfRows(), 5);
        QVERIFY(!presentedAlert(list));

        const QByteArray before = readAll(fixture.path());
        list->addDeviceWithUserObj(unit(QStringLiteral("f")));
        QCOMPARE(names(list->Devices()).join(QString()), QStringLiteral("abcde"));
        QCOMPARE(readAll(fixture.path()), before);
        AlertController *alert = presentedAlert(list);
        QVERIFY(alert);
        QCOMPARE(alert->title(), QStringLiteral("提示"));
        QCOMPARE(alert->message(), QStringLiteral("设备太多,删除多余设备"));
        QCOMPARE(alert->actions().size(), 1);
        QCOMPARE(alert->actions().first()->title(), QStringLiteral("好的,我知道了"));
        QCOMPARE(alert->actions().first()->style(), AlertActionStyle::Default);
        QVERIFY(alert->isVisible());

        // QPointer turns null once the alert object is destroyed; QTRY_VERIFY spins the event loop
        // until then, because dismissal need not finish inside click().
        QPointer<AlertController> gone = alert;
        alert->buttonForAction(alert->actions().first())->click();
        QTRY_VERIFY(!gone);
        QCOMPARE(list->Devices().size(), 5);
    }

    void aUnitAddedBeforeTheScreenIsShownJoinsTheStoredList() {
        Fixture fixture;
        fixture.store({unit(QStringLiteral("a")), unit(QStringLiteral("b"))});
        // As the demo does right after launch: the list is the model's, loaded when it is made.
        platform::UserDefaults defaults(fixture.path());
        registry::DeviceListModel model(defaults);
        EquipmentViewController list(model);
        // The view was never loaded, so the add must reach both the model's list and the file
        // without any table existing.
        QVERIFY(!list.isViewLoaded());
        list.addDeviceWithUserObj(unit(QStringLiteral("c")));
        QCOMPARE(names(fixture.stored()).join(QString()), QStringLiteral("abc"));
        QCOMPARE(names(list.Devices()).join(QString()), QStringLiteral("abc"));
    }

    // The cap of five applies only to adding: a stored list of six loads complete.
    void loadTakesAStoredListWholeEvenAboveTheCap() {
        Fixture fixture;
        DeviceList six;
        for (int i = 0; i < 6; ++i)
            six << unit(QString::number(i));
        fixture.store(six);
        QCOMPARE(fixture.run()->Devices().size(), 6);
    }

    void updateReplacesOneElementAndRewritesTheStore() {
        Fixture fixture;
        fixture.store(
            {unit(QStringLiteral("a")), unit(QStringLiteral("b")), unit(QStringLiteral("c"))});
        auto *list = fixture.run();

        // As the control panel does: change the shared record, then hand the same object back.
        std::shared_ptr<Device> record = list->Devices().at(1);
        record->setState(1);
        record->setTemp(24);
        list->updateDevices(record, 1);
        // Passing back the very object already at index 1 still rewrites the file, so the changed
        // temperature and state are read back from disk.
        QCOMPARE(names(list->Devices()).join(QString()), QStringLiteral("abc"));
        QCOMPARE(fixture.stored().at(1)->temp(), 24);
        QCOMPARE(fixture.stored().at(1)->state(), 1);

        // A new object at index 2 replaces the old element, and the table's row 2 is refreshed to
        // show it.
        list->updateDevices(unit(QStringLiteral("x")), 2);
        QCOMPARE(names(fixture.stored()).join(QString()), QStringLiteral("abx"));
        QCOMPARE(row(list, 2)->deviceNameLabel()->text(), QStringLiteral("x"));

        list->updateDevices(unit(QStringLiteral("y")), 3); // past the end: nothing happens
        QCOMPARE(names(fixture.stored()).join(QString()), QStringLiteral("abx"));
    }

    void deleteThroughTheSheetMovesLaterRowsUp() {
        Fixture fixture;
        fixture.store(
            {unit(QStringLiteral("a")), unit(QStringLiteral("b")), unit(QStringLiteral("c"))});
        auto *list = fixture.run();

        // Clicking a row's delete button presents an action sheet instead of deleting at once.
        row(list, 0)->delectBtn()->click();
        AlertController *sheet = presentedAlert(list);
        QVERIFY(sheet);
        QCOMPARE(sheet->title(), QStringLiteral("删除设备"));
        QCOMPARE(sheet->message(), QString());
        QCOMPARE(sheet->preferredStyle(), platform::ui::AlertControllerStyle::ActionSheet);
        QCOMPARE(actionTitled(sheet, QStringLiteral("删除"))->style(),
                 AlertActionStyle::Destructive);
        QCOMPARE(actionTitled(sheet, QStringLiteral("取消"))->style(), AlertActionStyle::Cancel);

        // ignoreMessage silences the info message the delete action logs, and it also makes the
        // test fail if that message is never logged.
        QTest::ignoreMessage(QtInfoMsg, "点击了删除按钮");
        sheet->buttonForAction(actionTitled(sheet, QStringLiteral("删除")))->click();
        QCOMPARE(names(list->Devices()).join(QString()), QStringLiteral("bc"));
        QCOMPARE(names(fixture.stored()).join(QString()), QStringLiteral("bc"));
        QCOMPARE(list->tableView()->numberOfRows(), 2);
        // Each row's delete button carries its row index in a "tag" property. After row 0 is
        // deleted the remaining rows are renumbered from 0, so the tag on the row showing "c"
        // drops from 2 to 1.
        QCOMPARE(row(list, 0)->delectBtn()->property("tag").toInt(), 0);
        QCOMPARE(row(list, 1)->delectBtn()->property("tag").toInt(), 1);
        QCOMPARE(row(list, 1)->deviceNameLabel()->text(), QStringLiteral("c"));
    }

    void cancellingTheSheetChangesNothing() {
        Fixture fixture;
        fixture.store({unit(QStringLiteral("a")), unit(QStringLiteral("b"))});
        auto *list = fixture.run();
        const QByteArray before = readAll(fixture.path());
        row(list, 1)->delectBtn()->click();
        AlertController *sheet = presentedAlert(list);
        QVERIFY(sheet);
        sheet->buttonForAction(actionTitled(sheet, QStringLiteral("取消")))->click();
        // The sheet goes away asynchronously, so the check polls until nothing is presented; the
        // list and the file's bytes must then be as they were.
        QTRY_VERIFY(!presentedAlert(list));
        QCOMPARE(names(list->Devices()).join(QString()), QStringLiteral("ab"));
        QCOMPARE(readAll(fixture.path()), before);
    }

    // The first run seeds one device, which is then deleted. The next run must load the stored
    // empty list, so seeding happens only when no list is stored at all.
    void aListEmptiedByTheUserStaysEmpty() {
        Fixture fixture;
        auto *list = fixture.run();
        list->deleteDeviceAtIndex(0);
        QCOMPARE(list->tableView()->numberOfRows(), 0);
        auto *next = fixture.run();
        QVERIFY(next->Devices().isEmpty());
        QCOMPARE(next->tableView()->numberOfRows(), 0);
    }

    void rowsShowNameAndIpOnlyAt68Points() {
        Fixture fixture;
        DeviceList five;
        for (int i = 0; i < 5; ++i)
            five << unit(QStringLiteral("机%1").arg(i), 4000 + i);
        fixture.store(five);
        auto *list = fixture.run();
        QCOMPARE(list->tableView()->numberOfRows(), 5);
        for (int i = 0; i < 5; ++i) {
            // Row height is checked both as the table reports it, a double, and as the cell
            // widget's integer height.
            QCOMPARE(list->tableView()->rowHeightAt(i), 68.0);
            QCOMPARE(row(list, i)->height(), 68);
            QCOMPARE(row(list, i)->deviceNameLabel()->text(), five[i]->deviceName());
            QCOMPARE(row(list, i)->ipLabel()->text(), five[i]->ip());
            for (QLabel *label : row(list, i)->findChildren<QLabel *>())
                QVERIFY(!label->text().contains(QString::number(4000 + i)));
        }
    }

    void undecodableStoredListIsKeptAsideAndTheUserIsTold() {
        Fixture fixture;
        {
            QFile file(fixture.path());
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Valid JSON whose devices entry is not in a form the storage can decode.
            file.write(R"({"devices": {"$archiver": "something else"}})");
        }
        auto *list = fixture.run();
        QVERIFY(list->Devices().isEmpty());
        // Polled because the alert may be presented after run() returns.
        QTRY_VERIFY(presentedAlert(list));
        QVERIFY(presentedAlert(list)->message().contains(QStringLiteral("无法读取")));
        // The unreadable file must be moved aside exactly once, under a name starting
        // "defaults.json.corrupt-", with its original content.
        const QStringList aside =
            QDir(fixture.folder())
                .entryList({QStringLiteral("defaults.json.corrupt-*")}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QVERIFY(readAll(QDir(fixture.folder()).filePath(aside.first())).contains("something else"));
        QVERIFY(
            fixture.stored().isEmpty()); // the next run starts from the empty list, not the seed
    }

    void failedWriteKeepsTheChangeInMemoryAndTellsTheUser() {
        Fixture fixture;
        auto *list = fixture.run();
        const QByteArray before = readAll(fixture.path());
        // Tries to make the config folder unwritable; isReadOnly reports whether that worked, and
        // the test is skipped otherwise.
        splitac::testing::ReadOnlyFolder readOnly(fixture.folder());
        if (!readOnly.isReadOnly())
            QSKIP("cannot make a folder read-only here (no chattr and running as root)");
        list->addDeviceWithUserObj(unit(QStringLiteral("新")));
        // Two devices, the seeded one and the new one, kept in memory and in the table although
        // the file could not be written.
        QCOMPARE(list->Devices().size(), 2);
        QCOMPARE(list->tableView()->numberOfRows(), 2);
        QTRY_VERIFY(presentedAlert(list));
        QCOMPARE(presentedAlert(list)->title(), QStringLiteral("保存失败"));
        QCOMPARE(readAll(fixture.path()), before);
    }

    void twoStateButtonTogglesItsColour() {
        Fixture fixture;
        auto *list = fixture.run();
        QPushButton button;
        // closeAndOpenAction works on whatever button it is given. Each call flips the button's
        // checked state and swaps the colour in its style sheet, and it leaves the device list
        // (the single seeded unit) alone.
        list->closeAndOpenAction(&button);
        QVERIFY(button.isChecked());
        QVERIFY(button.styleSheet().contains(QStringLiteral("rgb(69, 211, 251)")));
        list->closeAndOpenAction(&button);
        QVERIFY(!button.isChecked());
        QVERIFY(button.styleSheet().contains(QStringLiteral("rgb(152, 152, 152)")));
        QCOMPARE(list->Devices().size(), 1);
    }
};

// With the widgets module linked, QTEST_MAIN makes a QApplication, which the windows and buttons
// here need.
QTEST_MAIN(TestEquipmentViewController)
#include "tst_EquipmentViewController.moc"
