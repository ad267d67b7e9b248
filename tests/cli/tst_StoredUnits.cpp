/*
 * Tests that the command-line tool's StoredUnits and the app's DeviceListModel, both opened on one
 * defaults.json in a temporary directory, keep each other's writes to the stored device list. The
 * helpers build a record with fixed address fields, find a record by name, and list names in
 * order. The data-driven test crosses two app writes (adding a unit, storing a panel's edited
 * temperature) with the controller storing the bedroom unit's state before or after them. It then
 * checks both the model's records in memory and the file as a fresh StoredUnits reads it back.
 */
#include "cli/StoredUnits.h"
#include "platform/UserDefaults.h"
#include "registry/DeviceListModel.h"
#include "registry/DeviceListStorage.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace splitac;
using registry::Device;
using registry::DeviceList;

namespace {

// Every unit gets the same address fields, so only the name tells records apart here; named() and
// names() rely on that.
std::shared_ptr<Device> unit(const QString &name) {
    auto device = std::make_shared<Device>();
    device->setDeviceName(name);
    device->setIp(QStringLiteral("127.0.0.1"));
    device->setPort(9094);
    device->setStation(QStringLiteral("01"));
    device->setEUI(QStringLiteral("0006F000A9730100"));
    return device;
}

// Returns the first record with that name, or null when none matches; callers dereference the
// result, so every name they pass must be stored.
std::shared_ptr<Device> named(const DeviceList &devices, const QString &name) {
    for (const auto &device : devices) {
        if (device->deviceName() == name)
            return device;
    }
    return nullptr;
}

QStringList names(const DeviceList &devices) {
    QStringList names;
    for (const auto &device : devices)
        names << device->deviceName();
    return names;
}

} // namespace

// splitac-ctl's writes of the stored list against the app's model working on the same file.
class TestStoredUnits : public QObject {
    Q_OBJECT
private slots:
    void theAppAndTheControllerKeepEachOthersChanges_data() {
        QTest::addColumn<bool>("appAdds");         // else: the app stores a unit's state
        QTest::addColumn<bool>("controllerFirst"); // else: the app writes first
        QTest::newRow("the app adds a unit after the controller stored") << true << true;
        QTest::newRow("the app adds a unit before the controller stores") << true << false;
        QTest::newRow("the panel stores after the controller stored") << false << true;
        QTest::newRow("the panel stores before the controller stores") << false << false;
    }
    void theAppAndTheControllerKeepEachOthersChanges() {
        QFETCH(bool, appAdds);
        QFETCH(bool, controllerFirst);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("defaults.json"));
        {
            platform::UserDefaults seed(path);
            // save reports success with a value that tests false, as the negated check shows; the
            // seed's scope ends before the model opens the same file.
            QVERIFY(!registry::DeviceListStorage(seed).save({unit("客厅"), unit("卧室")}));
        }
        platform::UserDefaults defaults(path);
        registry::DeviceListModel model(defaults);
        // Attached after construction, so the initial load is not counted, only changes that
        // follow it.
        QSignalSpy changed(&model, &registry::DeviceListModel::devicesChanged);
        // An open panel holds the very record of its row; the list screen holds the other.
        const std::shared_ptr<Device> livingRoom = model.devices().at(0);
        const std::shared_ptr<Device> bedroom = model.devices().at(1);

        // splitac-ctl heard the bedroom unit: on, set to 25 degrees.
        const auto controllerStores = [&path] {
            Device heard = *unit("卧室");
            heard.setState(1);
            heard.setTemp(25);
            QVERIFY(!cli::StoredUnits(path).storeState(heard));
        };
        // With appAdds a third unit is appended through the model; otherwise the shared livingRoom
        // record is edited to 19 and stored.
        const auto appWrites = [&] {
            if (appAdds) {
                QVERIFY(model.add(unit("书房")).applied);
            } else {
                livingRoom->setTemp(19);
                QVERIFY(!model.storeDevice(livingRoom));
            }
        };
        if (controllerFirst) {
            // The app writes before it has noticed the controller's write.
            controllerStores();
            appWrites();
        } else {
            appWrites();
            // Counted before the controller's write, so the check below needs a signal caused by
            // noticing that write, not by the app's own.
            const qsizetype signalsSoFar = changed.count();
            controllerStores();
            // Noticed while the app runs, and the list screen told to redraw.
            QTRY_COMPARE(bedroom->temp(), 25);
            QVERIFY(changed.count() > signalsSoFar);
        }

        const QStringList expectedNames =
            appAdds ? QStringList{"客厅", "卧室", "书房"} : QStringList{"客厅", "卧室"};
        QCOMPARE(names(model.devices()), expectedNames);
        QCOMPARE(model.devices().at(1), bedroom);
        QCOMPARE(bedroom->state(), 1);
        QCOMPARE(bedroom->temp(), 25);
        // When the app adds instead, nothing ever sets livingRoom's temperature, so it keeps the 0
        // of a fresh record.
        QCOMPARE(livingRoom->temp(), appAdds ? 0 : 19);
        QVERIFY(changed.count() > 0);

        // A fresh reader checks the file itself: neither writer's change may be lost, and an added
        // unit sits last.
        const DeviceList stored = cli::StoredUnits(path).load().devices;
        QCOMPARE(names(stored), expectedNames);
        QCOMPARE(named(stored, "卧室")->state(), 1);
        QCOMPARE(named(stored, "卧室")->temp(), 25);
        QCOMPARE(named(stored, "客厅")->temp(), appAdds ? 0 : 19);
    }

    void theAppsOwnWriteIsNotTakenForAChange() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        platform::UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
        registry::DeviceListModel model(defaults);
        QVERIFY(model.add(unit("客厅")).applied);
        QSignalSpy changed(&model, &registry::DeviceListModel::devicesChanged);
        // The model's own write from add must not be taken for an outside change, so reloading
        // emits nothing.
        model.reloadStored();
        QCOMPARE(changed.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestStoredUnits)
#include "tst_StoredUnits.moc"
