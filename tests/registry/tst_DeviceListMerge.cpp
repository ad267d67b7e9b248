/*
 * Tests mergeStoredChanges, which brings into the app's device list the changes found in the file.
 * It works from a snapshot of the file as the app last saw it (base) and the list now stored. The
 * helpers build records from compact text such as "A temp=25" and describe them back in the same
 * form, so each data row reads as lists of strings. Each case checks the returned changed flag and
 * the merged list. It also checks that the app's record objects stay the same objects, so holders
 * of those pointers see the new values.
 */
#include "registry/DeviceListMerge.h"

#include <QTest>

using splitac::registry::Device;
using splitac::registry::DeviceList;
using splitac::registry::DeviceListSnapshot;
using splitac::registry::mergeStoredChanges;
using splitac::registry::snapshotOf;

namespace {

// A record written as its name followed by the state fields that are not zero, in this order:
// "A state=1 mode=4 temp=25 current=900". Every unit sits on the same loopback gateway.
std::shared_ptr<Device> record(const QString &text) {
    // The first space-separated part is the name. The rest are key=value pairs.
    const QStringList parts = text.split(QLatin1Char(' '));
    auto device = std::make_shared<Device>();
    device->setDeviceName(parts.first());
    device->setIp(QStringLiteral("127.0.0.1"));
    device->setPort(9094);
    device->setStation(QStringLiteral("01"));
    device->setEUI(QStringLiteral("0006F000A9730100"));
    for (const QString &field : parts.mid(1)) {
        const QString key = field.section(QLatin1Char('='), 0, 0);
        // Parsing a malformed number gives 0, and unknown keys are skipped, so such parts leave
        // the record at its defaults.
        const int value = field.section(QLatin1Char('='), 1).toInt();
        if (key == QLatin1String("state"))
            device->setState(value);
        else if (key == QLatin1String("mode"))
            device->setModelIndex(quint64(value));
        else if (key == QLatin1String("temp"))
            device->setTemp(value);
        else if (key == QLatin1String("current"))
            device->setCurrent(value);
    }
    return device;
}

// Writes a record in the form record() reads, leaving out zero fields. For example,
// describe(record("A temp=25 current=900")) gives the same text back, and "A temp=0" comes back as
// "A".
QString describe(const Device &device) {
    QString text = device.deviceName();
    const auto add = [&text](const char *key, qint64 value) {
        if (value != 0)
            text += QStringLiteral(" %1=%2").arg(QLatin1String(key)).arg(value);
    };
    add("state", device.state());
    // modelIndex is unsigned and is cast so it fits the lambda's qint64 parameter.
    add("mode", qint64(device.modelIndex()));
    add("temp", device.temp());
    add("current", device.current());
    return text;
}

DeviceList list(const QStringList &records) {
    DeviceList devices;
    for (const QString &text : records)
        devices.append(record(text));
    return devices;
}

QStringList describe(const DeviceList &devices) {
    QStringList texts;
    for (const auto &device : devices)
        texts << describe(*device);
    return texts;
}

} // namespace

class TestDeviceListMerge : public QObject {
    Q_OBJECT
private slots:
    // The rows fix the merge rules. A field changed only in the file is taken, and one changed
    // only by the app stays. When both sides change a field, the file wins. Units added on either
    // side are kept. A unit the app removed stays removed even if the file changed it, and a unit
    // missing from the file stays in the app. The flag is true only when the app's list changed.
    void storedChangesComeInWithoutLosingTheApps_data() {
        QTest::addColumn<QStringList>("base");   // the file when the app last read or wrote it
        QTest::addColumn<QStringList>("ours");   // the app's list now
        QTest::addColumn<QStringList>("stored"); // the file now
        QTest::addColumn<QStringList>("merged"); // the app's list after the merge
        QTest::addColumn<bool>("changed");
        const QStringList a{"A"};
        QTest::newRow("a state stored by another program is taken")
            << a << a << QStringList{"A temp=25"} << QStringList{"A temp=25"} << true;
        QTest::newRow("a state only the app changed stays")
            << a << QStringList{"A temp=20"} << a << QStringList{"A temp=20"} << false;
        QTest::newRow("one field changed on both sides: the stored value")
            << a << QStringList{"A temp=20"} << QStringList{"A temp=25"} << QStringList{"A temp=25"}
            << true;
        QTest::newRow("different fields changed on each side: both kept")
            << a << QStringList{"A state=1"} << QStringList{"A temp=25 current=900"}
            << QStringList{"A state=1 temp=25 current=900"} << true;
        QTest::newRow("a unit another program added is appended")
            << a << a << QStringList{"A", "B mode=4"} << QStringList{"A", "B mode=4"} << true;
        QTest::newRow("a unit the app added stays")
            << a << QStringList{"A", "C"} << QStringList{"A temp=25"}
            << QStringList{"A temp=25", "C"} << true;
        QTest::newRow("a unit the app removed stays removed")
            << QStringList{"A", "B"} << a << QStringList{"A", "B temp=25"} << a << false;
        QTest::newRow("a unit gone from the file stays")
            << QStringList{"A", "B"} << QStringList{"A", "B"} << QStringList{"B"}
            << QStringList{"A", "B"} << false;
        // When base, ours and stored are all equal, nothing changes, even with non-zero fields.
        const QStringList written{"A temp=20", "B state=1"};
        QTest::newRow("the file as the app wrote it changes nothing")
            << written << written << written << written << false;
    }
    void storedChangesComeInWithoutLosingTheApps() {
        QFETCH(QStringList, base);
        QFETCH(QStringList, ours);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, merged);
        QFETCH(bool, changed);
        DeviceList devices = list(ours);
        // Copies the shared pointers only, so the loop below can check that the merge kept the
        // same objects.
        const DeviceList held = devices; // the records an open panel may hold
        QCOMPARE(mergeStoredChanges(devices, snapshotOf(list(base)), list(stored)), changed);
        QCOMPARE(describe(devices), merged);
        // The app's records were changed in place, not replaced.
        for (qsizetype i = 0; i < held.size(); ++i)
            QCOMPARE(devices.at(i).get(), held.at(i).get());
    }

    // Two records with the same name are matched in order of occurrence. Only the second takes the
    // stored temp=25.
    void aUnitListedTwiceKeepsEachOccurrence() {
        DeviceList devices = list({"A", "A"});
        QVERIFY(
            mergeStoredChanges(devices, snapshotOf(list({"A", "A"})), list({"A", "A temp=25"})));
        QCOMPARE(describe(devices), (QStringList{"A", "A temp=25"}));
    }
};

QTEST_APPLESS_MAIN(TestDeviceListMerge)
#include "tst_DeviceListMerge.moc"
