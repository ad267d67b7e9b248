/*
 * Tests that Device records survive archiving by KeyedArchiver and unarchiving by KeyedUnarchiver.
 * The roundTrip helper sends each list through dumped JSON text and back, so every check covers
 * the same path a stored file takes. The tests cover a default record, all twelve fields at
 * extreme values, how modelIndex reads back, an archive holding only the addressing keys, and
 * malformed archives. For a malformed archive, the unarchiver must return nothing and set an error
 * that has a description.
 */
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "registry/DeviceList.h"

#include <QTest>

#include <limits>

using splitac::platform::Error;
using splitac::platform::KeyedArchiver;
using splitac::platform::KeyedUnarchiver;
using splitac::registry::Device;
using splitac::registry::DeviceList;

namespace {

// Returns an empty optional when unarchiving fails, filling error if the caller passes one. Most
// callers pass none and check only the optional.
std::optional<DeviceList> roundTrip(const DeviceList &list, Error *error = nullptr) {
    // Through text, as the list goes through the stored file.
    const std::string text = KeyedArchiver::archivedDataWithRootObject(list).dump();
    return KeyedUnarchiver::unarchiveObjectWithData<Device>(nlohmann::json::parse(text), error);
}

} // namespace

class TestDevice : public QObject {
    Q_OBJECT
private slots:
    void freshRecordIsEmpty() {
        const Device device;
        QVERIFY(device.deviceName().isNull());
        QVERIFY(device.EUI().isNull());
        QCOMPARE(device.port(), 0);
        QCOMPARE(device.modelIndex(), 0u);
    }

    // The qint32 column feeds four fields through xor, complement and halving, so each gets a
    // distinct value. For 26 that gives temp 26, current 27, outTemp -27 and inTemp 13. For qint32
    // min, outTemp becomes qint32 max.
    void allTwelveFieldsRoundTrip_data() {
        QTest::addColumn<qint64>("port");
        QTest::addColumn<qint64>("state");
        QTest::addColumn<quint64>("modelIndex");
        QTest::addColumn<qint32>("small");
        QTest::newRow("typical") << qint64(9094) << qint64(1) << quint64(4) << qint32(26);
        // 70000 does not fit in 16 bits, so this row shows the archive keeps port at full width
        // rather than as a network port number.
        QTest::newRow("port beyond 16 bits")
            << qint64(70000) << qint64(0) << quint64(0) << qint32(0);
        QTest::newRow("64-bit max")
            << std::numeric_limits<qint64>::max() << std::numeric_limits<qint64>::max()
            << quint64(1) << std::numeric_limits<qint32>::max();
        QTest::newRow("64-bit min")
            << std::numeric_limits<qint64>::min() << std::numeric_limits<qint64>::min()
            << quint64(2) << std::numeric_limits<qint32>::min();
        QTest::newRow("mode 6, 16-bit reading")
            << qint64(-1) << qint64(1) << quint64(6) << qint32(65535);
    }
    // The twelve fields are name, ip, port, station, EUI, state, modelIndex, temp, speed, current,
    // outTemp and inTemp, and Device's operator== compares all of them at the end.
    void allTwelveFieldsRoundTrip() {
        QFETCH(qint64, port);
        QFETCH(qint64, state);
        QFETCH(quint64, modelIndex);
        QFETCH(qint32, small);
        auto device = std::make_shared<Device>();
        // A name with Chinese characters checks that non-ASCII text survives the dump and parse.
        device->setDeviceName(QStringLiteral("客厅 ac"));
        device->setIp(QStringLiteral("127.0.0.1"));
        device->setPort(port);
        device->setStation(QStringLiteral("01"));
        // This 15-character EUI is one that isLegalEUI refuses, yet it still round-trips:
        // archiving does not check legality.
        device->setEUI(QStringLiteral("0006F000A973010"));
        device->setState(state);
        device->setModelIndex(modelIndex);
        device->setTemp(small);
        device->setSpeed(3);
        device->setCurrent(small ^ 1);
        device->setOutTemp(~small);
        device->setInTemp(small / 2);
        const auto decoded = roundTrip({device});
        QVERIFY(decoded);
        QCOMPARE(decoded->size(), 1);
        // The decoded list holds new objects, so the test compares the records themselves rather
        // than the pointers.
        QVERIFY(*decoded->first() == *device);
    }

    // Only the low 32 bits survive, read as signed and widened. For quint64 max the low bits
    // 0xFFFFFFFF read as -1, which widens back to quint64 max. For 2^32+4 only 4 remains.
    void modelIndexReadsBackAsThirtyTwoBitsWidenedWithSign() {
        auto device = std::make_shared<Device>();
        device->setModelIndex(std::numeric_limits<quint64>::max());
        QCOMPARE(roundTrip({device})->first()->modelIndex(), std::numeric_limits<quint64>::max());
        device->setModelIndex((quint64(1) << 32) + 4);
        QCOMPARE(roundTrip({device})->first()->modelIndex(), quint64(4));
    }

    // Builds an archive by hand in the stored layout: $archiver, $version, and a root NSArray
    // whose objects each carry a $class and a map of fields typed as {type, value}. Only the five
    // addressing fields are present.
    void archiveWithOnlyAddressingKeys() {
        const auto text = [](const char *v) {
            return nlohmann::json{{"type", "text"}, {"value", v}};
        };
        const nlohmann::json archive = {{"$archiver", KeyedArchiver::ArchiverName},
                                        {"$version", 1},
                                        {"root",
                                         {{"$class", "NSArray"},
                                          {"objects",
                                           {{{"$class", "Device"},
                                             {"fields",
                                              {{"deviceName", text("老空调")},
                                               {"ip", text("127.0.0.1")},
                                               {"port", {{"type", "int64"}, {"value", 502}}},
                                               {"station", text("02")},
                                               {"EUI", text("ABCDEF")}}}}}}}}};
        Error error;
        const auto list = KeyedUnarchiver::unarchiveObjectWithData<Device>(archive, &error);
        QVERIFY2(list, qPrintable(error.localizedDescription()));
        const Device &device = *list->first();
        QCOMPARE(device.deviceName(), QStringLiteral("老空调"));
        QCOMPARE(device.port(), 502);
        QCOMPARE(device.station(), QStringLiteral("02"));
        QCOMPARE(device.EUI(), QStringLiteral("ABCDEF"));
        // Copying the decoded addressing fields onto a fresh Device makes the comparison below
        // check that every absent field came back at its default.
        Device expectedState;
        expectedState.setDeviceName(device.deviceName());
        expectedState.setIp(device.ip());
        expectedState.setPort(device.port());
        expectedState.setStation(device.station());
        expectedState.setEUI(device.EUI());
        QVERIFY(device == expectedState); // every state field 0
    }

    // Each row breaks the format at a different level. The levels are a non-object document, a
    // missing root, an unknown object class, a field whose type tag contradicts the field in
    // either direction, and a $class that is not a string.
    void foreignDataIsRefused_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("not an object") << QByteArray("[1,2]");
        QTest::newRow("no root") << QByteArray(R"({"$archiver":"splitac.KeyedArchiver"})");
        QTest::newRow("wrong class") << QByteArray(
            R"({"$archiver":"splitac.KeyedArchiver","root":{"$class":"NSArray","objects":[{"$class":"Car","fields":{}}]}})");
        QTest::newRow("number where text belongs") << QByteArray(
            R"({"$archiver":"splitac.KeyedArchiver","root":{"$class":"NSArray","objects":[{"$class":"Device","fields":{"ip":{"type":"int64","value":1}}}]}})");
        QTest::newRow("text where number belongs") << QByteArray(
            R"({"$archiver":"splitac.KeyedArchiver","root":{"$class":"NSArray","objects":[{"$class":"Device","fields":{"port":{"type":"text","value":"1"}}}]}})");
        QTest::newRow("$class of the wrong kind") << QByteArray(
            R"({"$archiver":"splitac.KeyedArchiver","root":{"$class":7,"objects":[]}})");
    }
    void foreignDataIsRefused() {
        QFETCH(QByteArray, json);
        Error error;
        const auto list = KeyedUnarchiver::unarchiveObjectWithData<Device>(
            nlohmann::json::parse(json.toStdString()), &error);
        QVERIFY(!list);
        QVERIFY(error);
        QVERIFY(!error.localizedDescription().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDevice)
#include "tst_Device.moc"
