#include "platform/FileLock.h"
#include "platform/UserDefaults.h"
#include "registry/DeviceListModel.h"
#include "registry/DeviceListStorage.h"

#include <QTemporaryDir>
#include <QTest>

using namespace splitac;
using registry::Device;
using registry::DeviceListModel;
using registry::DeviceListStorage;

namespace {

std::shared_ptr<Device> unit(const QString &name) {
    auto device = std::make_shared<Device>();
    device->setDeviceName(name);
    device->setIp(QStringLiteral("127.0.0.1"));
    device->setPort(9094);
    device->setStation(QStringLiteral("01"));
    device->setEUI(QStringLiteral("0006F000A9730100"));
    return device;
}

registry::DeviceList stored(const QString &path) {
    platform::UserDefaults defaults(path);
    return DeviceListStorage(defaults).load().devices;
}

} // namespace

class TestDeviceListModel : public QObject {
    Q_OBJECT
private slots:
    void aUnitWhoseStateDidNotChangeIsNotStoredAgain() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("defaults.json"));
        {
            platform::UserDefaults seed(path);
            QVERIFY(!DeviceListStorage(seed).save({unit(QStringLiteral("客厅"))}));
        }
        platform::UserDefaults defaults(path);
        DeviceListModel model(defaults);
        // The panel's record of the unit, after a measurement answer.
        const std::shared_ptr<Device> record = model.devices().at(0);
        record->setCurrent(1000);
        QVERIFY(!model.storeDevice(record));
        QCOMPARE(stored(path).first()->current(), 1000);

        // The same answer again is not stored: the file is not even opened, so another program
        // in the middle of its write does not hold it up.
        platform::FileLock other(path);
        QVERIFY(!other.lock());
        QVERIFY(!model.storeDevice(record));
        other.unlock();

        // A new value is stored.
        record->setCurrent(1200);
        QVERIFY(!model.storeDevice(record));
        QCOMPARE(stored(path).first()->current(), 1200);
    }
};

QTEST_GUILESS_MAIN(TestDeviceListModel)
#include "tst_DeviceListModel.moc"
