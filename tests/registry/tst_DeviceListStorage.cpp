/*
 * Tests DeviceListStorage's locked writes to a JSON defaults file. In the first test, two child
 * processes each run many read-modify-write updates at the same time, and no update may be lost. A
 * save that cannot get the FileLock must fail with a nested error and leave the file's bytes
 * alone. Saving a list equal to the stored one must not rewrite the file. This executable also
 * serves as the writer process: main checks for WriterOption and runs raiseTemperature instead of
 * the tests.
 */
#include "platform/FileLock.h"
#include "platform/UserDefaults.h"
#include "registry/DeviceListStorage.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace splitac;
using registry::DeviceList;
using registry::DeviceListStorage;

namespace {

// The first argument main looks for before running as a writer process instead of the test runner.
const QString WriterOption = QStringLiteral("--raise-temperature");

std::shared_ptr<registry::Device> unit(const QString &name) {
    auto device = std::make_shared<registry::Device>();
    device->setDeviceName(name);
    device->setIp(QStringLiteral("127.0.0.1"));
    device->setPort(9094);
    device->setStation(QStringLiteral("01"));
    device->setEUI(QStringLiteral("0006F000A9730100"));
    return device;
}

DeviceList stored(const QString &path) {
    platform::UserDefaults defaults(path);
    return DeviceListStorage(defaults).load().devices;
}

// Returns an empty array when the file cannot be opened, so the byte comparisons still have a
// value to compare.
QByteArray bytesOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The writer process: raises the named unit's set temperature by one, times times, each time as
// a read-modify-write of the file as it is then.
int raiseTemperature(const QString &path, const QString &name, int times) {
    platform::UserDefaults defaults(path);
    DeviceListStorage storage(defaults);
    for (int i = 0; i < times; ++i) {
        // Each pass loads the file inside modify, bumps the named unit's temp through its shared
        // pointer and returns the list to write back. Loading and writing happen in one modify
        // call, not as a separate load then save.
        const platform::Error error = storage.modify([&name](DeviceListStorage::LoadResult &list) {
            for (const auto &device : std::as_const(list.devices)) {
                if (device->deviceName() == name)
                    device->setTemp(device->temp() + 1);
            }
            return std::optional<DeviceList>(list.devices);
        });
        // A nonzero exit code together with the message on stderr lets the parent's QVERIFY2 show
        // why the writer stopped.
        if (error) {
            std::fprintf(stderr, "%s\n", qPrintable(error.localizedDescription()));
            return 1;
        }
    }
    return 0;
}

} // namespace

class TestDeviceListStorage : public QObject {
    Q_OBJECT
private slots:
    // Both units start at temp 0. If one writer ever wrote back a list read before the other's
    // write, that unit would lose an increment and end below 40.
    void twoWritersAtOnceLoseNothing() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("defaults.json"));
        {
            platform::UserDefaults defaults(path);
            QVERIFY(!DeviceListStorage(defaults).save({unit("A"), unit("B")}));
        }
        // Two programs, each changing its own unit many times over.
        const int times = 40;
        QProcess first;
        QProcess second;
        // Both writers are started before either is awaited, so their writes overlap.
        for (auto [writer, name] : {std::pair{&first, "A"}, std::pair{&second, "B"}}) {
            writer->start(QCoreApplication::applicationFilePath(),
                          {WriterOption, path, QString::fromLatin1(name), QString::number(times)});
        }
        for (QProcess *writer : {&first, &second}) {
            QVERIFY(writer->waitForFinished(60000));
            QVERIFY2(writer->exitStatus() == QProcess::NormalExit && writer->exitCode() == 0,
                     writer->readAllStandardError().constData());
        }
        const DeviceList devices = stored(path);
        QCOMPARE(devices.size(), 2);
        QCOMPARE(devices.at(0)->temp(), times);
        QCOMPARE(devices.at(1)->temp(), times);
    }

    void aWriteThatCannotGetTheLockFailsAndChangesNothing() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("defaults.json"));
        platform::UserDefaults defaults(path);
        DeviceListStorage storage(defaults);
        QVERIFY(!storage.save({unit("A")}));
        const QByteArray before = bytesOf(path);

        // Another program is in the middle of its write.
        platform::FileLock other(path);
        // lock(), like save(), returns an Error that is false on success.
        QVERIFY(!other.lock());
        // The shortened timeout makes the blocked save give up after about 200 ms instead of
        // waiting long.
        storage.setLockTimeout(std::chrono::milliseconds(200));
        const platform::Error error = storage.save({unit("A"), unit("B")});
        // The error is a UserDefaults WriteFailed naming the path, and it wraps the FileLock Busy
        // error as its cause.
        QCOMPARE(error.domain(), platform::UserDefaults::ErrorDomain);
        QCOMPARE(error.code(), qint64(platform::UserDefaults::WriteFailed));
        QVERIFY2(error.localizedDescription().contains(path),
                 qPrintable(error.localizedDescription()));
        QCOMPARE(error.underlyingError()->domain(), platform::FileLock::ErrorDomain);
        QCOMPARE(error.underlyingError()->code(), qint64(platform::FileLock::Busy));
        QCOMPARE(bytesOf(path), before);

        // Once it is done, the write goes through.
        other.unlock();
        QVERIFY(!storage.save({unit("A"), unit("B")}));
        QCOMPARE(stored(path).size(), 2);
    }

    // The appended blank lines act as a marker: they change no value, but any rewrite of the file
    // would drop them. Identical bytes therefore prove the save skipped the write.
    void aListTheFileHoldsAlreadyIsNotWrittenAgain() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("defaults.json"));
        platform::UserDefaults defaults(path);
        DeviceListStorage storage(defaults);
        QVERIFY(!storage.save({unit("A")}));
        // A blank line at the end changes no value; a write of the file would drop it.
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::Append));
            file.write("\n\n");
        }
        const QByteArray marked = bytesOf(path);
        QVERIFY(!storage.save({unit("A")}));
        QCOMPARE(bytesOf(path), marked);

        // A changed record is written.
        auto warmer = unit("A");
        warmer->setTemp(27);
        QVERIFY(!storage.save({warmer}));
        QVERIFY(bytesOf(path) != marked);
        QCOMPARE(stored(path).first()->temp(), 27);
    }
};

int main(int argc, char *argv[]) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // Five arguments means program name, option, path, unit name and count, as the parent passes
    // them.
    if (arguments.size() == 5 && arguments.at(1) == WriterOption)
        return raiseTemperature(arguments.at(2), arguments.at(3), arguments.at(4).toInt());
    TestDeviceListStorage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_DeviceListStorage.moc"
