/*
 * Checks ModbusSlave::answer, which takes a UnitRegisters and one Modbus request with its CRC,
 * returns the reply bytes, and changes the registers when it accepts a write. The table rows pair
 * requests with exact replies, covering reads of holding and input registers, write echoes, and
 * exception replies for bad addresses, counts, values and functions. Further cases check three
 * things: a write changes only the register it names, a refused write changes nothing, and each
 * function gets its own reply length. The last case checks how UnitAddress::fromText parses a
 * hexadecimal EUI and a two-digit station.
 */
#include "gateway/ModbusSlave.h"
#include "modbus/Crc16.h"
#include "modbus/Registers.h"

#include <QTest>

using namespace splitac::tools::gateway;
namespace modbus = splitac::modbus;

namespace {

// Turns hex text into raw bytes, so frames can be written as they appear on the wire.
QByteArray hex(const char *text) {
    return QByteArray::fromHex(text);
}

} // namespace

class TestModbusSlave : public QObject {
    Q_OBJECT
private slots:
    void answers_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("reply");
        // Default registers: on, cooling, low, 26 degrees, 0; 25.0, 26.0 degrees, 1000 mA.
        QTest::newRow("state poll")
            << hex("01030000000585C9") << hex("01030A000100040002001A000034E1");
        // Function 04 reads three input registers from 0x0D, so the reply byte count is 06, two
        // bytes per register.
        QTest::newRow("measurement poll")
            << hex("0104000D000321C8") << hex("01040600FA010403E8F804");
        // An accepted write of 0x18, which is 24 degrees, to register 3 is answered with the
        // request itself, CRC included.
        QTest::newRow("write echo") << hex("01060003001879C0") << hex("01060003001879C0");
        // Six registers from 0 reach past register 4, so the reply is function 0x83 with exception
        // code 02.
        QTest::newRow("read past register 4")
            << modbus::withCrc(hex("010300000006")) << hex("018302C0F1");
        // Counts of 0 and 126 lie outside 1 to 125 and get exception code 03 instead of 02.
        QTest::newRow("read count 0")
            << modbus::withCrc(hex("010300000000")) << modbus::withCrc(hex("018303"));
        QTest::newRow("read count 126")
            << modbus::withCrc(hex("01030000007E")) << modbus::withCrc(hex("018303"));
        // Input registers begin at 0x0D, so a read from 0x0C is refused with code 02.
        QTest::newRow("input register below 0x0D")
            << modbus::withCrc(hex("0104000C0001")) << modbus::withCrc(hex("018402"));
        QTest::newRow("write register 4")
            << modbus::withCrc(hex("010600040001")) << hex("018602C3A1");
        // Mode 3, power 2, speed 4 and the temperatures 15 and 31 are all refused with code 03,
        // while the later write rows show that 16 and 30 are taken.
        QTest::newRow("write mode 3") << modbus::withCrc(hex("010600010003")) << hex("0186030261");
        QTest::newRow("write power 2")
            << modbus::withCrc(hex("010600000002")) << modbus::withCrc(hex("018603"));
        QTest::newRow("write speed 4")
            << modbus::withCrc(hex("010600020004")) << modbus::withCrc(hex("018603"));
        QTest::newRow("write 15 degrees")
            << modbus::withCrc(hex("01060003000F")) << modbus::withCrc(hex("018603"));
        QTest::newRow("write 31 degrees")
            << modbus::withCrc(hex("01060003001F")) << modbus::withCrc(hex("018603"));
        // An unsupported function comes back as 0x90 with code 01.
        QTest::newRow("function 0x10") << modbus::withCrc(hex("011000000001")) << hex("0190018DC0");
        // Station 07 reading register 3 gets 001A, the default 26 degrees, under its own station
        // byte.
        QTest::newRow("station is echoed")
            << modbus::withCrc(hex("070300030001")) << modbus::withCrc(hex("070302001A"));
    }

    // Each row starts from default registers, so no row depends on another; hex strings are
    // compared so a failure prints readable bytes.
    void answers() {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reply);
        UnitRegisters registers;
        QCOMPARE(ModbusSlave::answer(registers, request).toHex(), reply.toHex());
    }

    void writesChangeOnlyWhatTheyAddress_data() {
        QTest::addColumn<quint16>("address");
        QTest::addColumn<quint16>("value");
        QTest::newRow("power off") << modbus::reg::Power << quint16(0);
        QTest::newRow("heating") << modbus::reg::Mode << quint16(1);
        QTest::newRow("fan only") << modbus::reg::Mode << quint16(6);
        QTest::newRow("high speed") << modbus::reg::FanSpeed << quint16(3);
        QTest::newRow("16 degrees") << modbus::reg::SetTemperature << quint16(16);
        QTest::newRow("30 degrees") << modbus::reg::SetTemperature << quint16(30);
    }

    void writesChangeOnlyWhatTheyAddress() {
        QFETCH(quint16, address);
        QFETCH(quint16, value);
        UnitRegisters registers;
        UnitRegisters expected;
        // The expected registers get the same single setValue, so a write that also touched any
        // other register fails the final comparison.
        expected.setValue(address, value);
        QByteArray request;
        // The request is station 01 and function 06, then the address and the value, each high
        // byte first.
        request.append('\x01').append('\x06');
        request.append(char(address >> 8)).append(char(address & 0xFF));
        request.append(char(value >> 8)).append(char(value & 0xFF));
        request = modbus::withCrc(request);
        QCOMPARE(ModbusSlave::answer(registers, request), request);
        QCOMPARE(registers, expected);
    }

    void refusedWriteChangesNothing() {
        UnitRegisters registers;
        // Mode 5 is not an accepted value, so the registers must still equal the defaults
        // afterwards.
        ModbusSlave::answer(registers, modbus::withCrc(hex("010600010005")));
        QCOMPARE(registers, UnitRegisters());
    }

    void replyLengths() {
        UnitRegisters registers;
        // 03/04: 5 + byte count; 06 echo: 8; exception: 5.
        QCOMPARE(ModbusSlave::answer(registers, modbus::withCrc(hex("010300000002"))).size(),
                 5 + 4);
        QCOMPARE(ModbusSlave::answer(registers, modbus::withCrc(hex("0104000E0002"))).size(),
                 5 + 4);
        QCOMPARE(ModbusSlave::answer(registers, modbus::withCrc(hex("010600000001"))).size(), 8);
        // 0x2B is not a supported function, so its reply is a five-byte exception.
        QCOMPARE(ModbusSlave::answer(registers, modbus::withCrc(hex("012B00000001"))).size(), 5);
    }

    void unitAddressFromText() {
        // Lowercase EUI text is accepted, and euiText gives it back in uppercase.
        const auto unit =
            UnitAddress::fromText(QStringLiteral("0006f000a9730100"), QStringLiteral("01"));
        QVERIFY(unit);
        QCOMPARE(unit->eui, hex("0006F000A9730100"));
        QCOMPARE(unit->station, quint8(1));
        QCOMPARE(unit->euiText(), QStringLiteral("0006F000A9730100"));
        // The seed unit's fifteen-digit EUI spells no whole bytes: no frame can carry it.
        QVERIFY(!UnitAddress::fromText(QStringLiteral("0006F000A973010"), QStringLiteral("01")));
        QVERIFY(!UnitAddress::fromText(QStringLiteral("0006F000A97301XX"), QStringLiteral("01")));
        // The station must be exactly two hex digits, so both "0102" and "1" are rejected.
        QVERIFY(!UnitAddress::fromText(QStringLiteral("00"), QStringLiteral("0102")));
        QVERIFY(!UnitAddress::fromText(QStringLiteral("00"), QStringLiteral("1")));
        QVERIFY(!UnitAddress::fromText(QStringLiteral("\u00E9\u00E9"), QStringLiteral("01")));
        // An empty EUI would take every frame for its station, whatever EUI the frame carries.
        QVERIFY(!UnitAddress::fromText(QString(), QStringLiteral("01")));
    }
};

QTEST_APPLESS_MAIN(TestModbusSlave)
#include "tst_ModbusSlave.moc"
