/*
 * Checks the Modbus CRC-16 helpers: crc16 over a pointer and length or over a span, crc16FrameText
 * and crc16FrameBytes, which lay the CRC out low byte first as it goes in a frame, and
 * bytesFromHex, which parses hex text into bytes or returns no value. Known request frames and the
 * standard check string fix the expected CRC values.
 */
#include "modbus/ModbusCrc16.h"

#include <QTest>

#include <string>

using namespace splitac::tools::modbus;

namespace {

// Parses the hex text and runs crc16 over the bytes, so table rows can be written as frame text.
std::uint16_t crcOfHex(const char *hex) {
    const QByteArray bytes = QByteArray::fromHex(hex);
    return crc16(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace

class TestModbusCrc16 : public QObject {
    Q_OBJECT
private slots:
    void checkValue() {
        const std::string text = "123456789";
        // 0x4B37 is the standard CRC-16/MODBUS check value for the nine ASCII digits.
        QCOMPARE(crc16(text.data(), text.size()), std::uint16_t(0x4B37));
    }

    void frameVectors_data() {
        QTest::addColumn<QByteArray>("hex");
        QTest::addColumn<QByteArray>("frameBytes");
        QTest::newRow("read 10 registers") << QByteArray("01030000000A") << QByteArray("C5CD");
        QTest::newRow("state poll") << QByteArray("010300000005") << QByteArray("85C9");
        QTest::newRow("read 2 registers") << QByteArray("010300000002") << QByteArray("C40B");
        QTest::newRow("measurement poll") << QByteArray("0104000D0003") << QByteArray("21C8");
        QTest::newRow("power off") << QByteArray("010600000000") << QByteArray("89CA");
        // With no bytes, the CRC stays at its start value 0xFFFF.
        QTest::newRow("no bytes") << QByteArray("") << QByteArray("FFFF");
    }

    void frameVectors() {
        QFETCH(QByteArray, hex);
        QFETCH(QByteArray, frameBytes);
        const std::uint16_t crc = crcOfHex(hex.constData());
        // The same CRC as text and as two bytes must agree: the text C5CD is the byte C5 followed
        // by CD.
        QCOMPARE(QByteArray::fromStdString(crc16FrameText(crc)), frameBytes);
        const auto bytes = crc16FrameBytes(crc);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(bytes.data()), 2),
                 QByteArray::fromHex(frameBytes));
    }

    void spanAndPointerAgree() {
        const std::uint8_t bytes[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A};
        QCOMPARE(crc16(std::span<const std::uint8_t>(bytes)), crc16(bytes, sizeof bytes));
        // 0xCDC5 is written in frames as C5 CD, matching the first row of frameVectors.
        QCOMPARE(crc16(std::span<const std::uint8_t>(bytes)), std::uint16_t(0xCDC5));
    }

    void frameTextIsUpperCaseLowByteFirst() {
        QCOMPARE(crc16FrameText(0xCDC5), std::string("C5CD"));
        QCOMPARE(crc16FrameText(0x000A), std::string("0A00"));
        QCOMPARE(crc16FrameText(0xABCD), std::string("CDAB"));
    }

    void bytesFromHex_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("upper") << QByteArray("FD1108") << true << QByteArray("\xFD\x11\x08", 3);
        QTest::newRow("lower") << QByteArray("fd1108") << true << QByteArray("\xFD\x11\x08", 3);
        // Empty text is valid and gives no bytes, while odd length, non-hex letters, blanks,
        // non-ASCII bytes and an embedded NUL all give no value.
        QTest::newRow("empty") << QByteArray("") << true << QByteArray();
        QTest::newRow("odd") << QByteArray("ABC") << false << QByteArray();
        QTest::newRow("non-hex") << QByteArray("0G") << false << QByteArray();
        QTest::newRow("blank") << QByteArray("01 3") << false << QByteArray();
        QTest::newRow("utf-8 letter") << QByteArray("\xC3\xA9") << false << QByteArray();
        QTest::newRow("nul") << QByteArray("0\0", 2) << false << QByteArray();
    }

    void bytesFromHex() {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QFETCH(QByteArray, bytes);
        const auto result = splitac::tools::modbus::bytesFromHex(
            std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
        QCOMPARE(result.has_value(), valid);
        // Bytes are compared only when parsing succeeded, since otherwise result holds no value.
        if (valid)
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(result->data()),
                                static_cast<qsizetype>(result->size())),
                     bytes);
    }
};

QTEST_APPLESS_MAIN(TestModbusCrc16)
#include "tst_ModbusCrc16.moc"
