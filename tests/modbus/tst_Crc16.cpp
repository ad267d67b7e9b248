#include "modbus/Crc16.h"

#include <QTest>

using namespace splitac::modbus;

namespace {

QByteArray hex(const char *digits) {
    return QByteArray::fromHex(digits);
}

} // namespace

class TestCrc16 : public QObject {
    Q_OBJECT
private slots:
    void checkValue() { QCOMPARE(crc16(QByteArrayView("123456789")), quint16(0x4B37)); }

    void frameVectors_data() {
        QTest::addColumn<QByteArray>("hex");
        QTest::addColumn<QString>("frameText");
        QTest::newRow("read 10 registers") << QByteArray("01030000000A") << QStringLiteral("C5CD");
        QTest::newRow("state poll") << QByteArray("010300000005") << QStringLiteral("85C9");
        QTest::newRow("read 2 registers") << QByteArray("010300000002") << QStringLiteral("C40B");
        QTest::newRow("measurement poll") << QByteArray("0104000D0003") << QStringLiteral("21C8");
        QTest::newRow("power off") << QByteArray("010600000000") << QStringLiteral("89CA");
        QTest::newRow("no bytes") << QByteArray("") << QStringLiteral("FFFF");
    }

    void frameVectors() {
        QFETCH(QByteArray, hex);
        QFETCH(QString, frameText);
        const quint16 crc = crc16(QByteArray::fromHex(hex));
        QCOMPARE(crc16FrameText(crc), frameText);
        const auto bytes = crc16FrameBytes(crc);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(bytes.data()), 2),
                 QByteArray::fromHex(frameText.toLatin1()));
    }

    void rawBytesAndByteArrayAgree() {
        const quint8 bytes[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A};
        QCOMPARE(crc16(QByteArrayView(bytes, sizeof bytes)), crc16(hex("01030000000A")));
        QCOMPARE(crc16(QByteArrayView(bytes, sizeof bytes)), quint16(0xCDC5));
    }

    void frameTextIsUpperCaseLowByteFirst() {
        QCOMPARE(crc16FrameText(0xCDC5), QStringLiteral("C5CD"));
        QCOMPARE(crc16FrameText(0x000A), QStringLiteral("0A00"));
        QCOMPARE(crc16FrameText(0xABCD), QStringLiteral("CDAB"));
    }

    void withCrcAppendsLowByteFirst_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("framed");
        QTest::newRow("state poll") << hex("010300000005") << hex("01030000000585C9");
        QTest::newRow("exception") << hex("018302") << hex("018302C0F1");
        QTest::newRow("nothing") << QByteArray() << hex("FFFF");
    }

    void withCrcAppendsLowByteFirst() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, framed);
        QCOMPARE(withCrc(bytes).toHex(), framed.toHex());
    }

    // Whole requests and replies as they come off the line.
    void hasValidCrc_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::newRow("state poll") << hex("01030000000585C9") << true;
        QTest::newRow("echo") << hex("010600010004D9C9") << true;
        QTest::newRow("state answer") << hex("01030A000100040002001A000034E1") << true;
        QTest::newRow("measurement answer") << hex("01040600FA010403E8F804") << true;
        QTest::newRow("exception") << hex("018302C0F1") << true;
        QTest::newRow("last bit off") << hex("01030000000585C8") << false;
        QTest::newRow("bytes swapped") << hex("010300000005C985") << false;
        QTest::newRow("echo bytes swapped") << hex("010600010004C9D9") << false;
        QTest::newRow("one data bit flipped") << hex("010600010005D9C9") << false;
        QTest::newRow("made-up checksum") << hex("01040600FA010403E8AAAA") << false;
        QTest::newRow("two bytes") << hex("FFFF") << false;
        QTest::newRow("nothing") << QByteArray() << false;
    }

    void hasValidCrc() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QCOMPARE(splitac::modbus::hasValidCrc(bytes), valid);
    }
};

QTEST_APPLESS_MAIN(TestCrc16)
#include "tst_Crc16.moc"
