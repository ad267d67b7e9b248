#include "modbus/FramePrefix.h"
#include "modbus/Functions.h"
#include "modbus/Registers.h"

#include <QTest>

using namespace splitac::modbus;

class TestVocabulary : public QObject {
    Q_OBJECT
private slots:
    void framePrefix() {
        QCOMPARE(splitac::modbus::framePrefix(), QByteArray("\xFD\x11\x08", 3));
        QCOMPARE(framePrefixText(), QStringLiteral("FD1108"));
    }

    // The blocks the two polls read.
    void pollBlocks() {
        QCOMPARE(reg::StateFirst, quint16(0x0000));
        QCOMPARE(reg::StateCount, quint16(5));
        QCOMPARE(reg::MeasurementFirst, quint16(0x000D));
        QCOMPARE(reg::MeasurementCount, quint16(3));
    }

    void acceptedWrites_data() {
        QTest::addColumn<quint16>("address");
        QTest::addColumn<quint16>("value");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("power off") << reg::Power << quint16(0) << true;
        QTest::newRow("power on") << reg::Power << quint16(1) << true;
        QTest::newRow("power 2") << reg::Power << quint16(2) << false;
        for (const int mode : {0, 1, 2, 4, 6})
            QTest::addRow("mode %d", mode) << reg::Mode << quint16(mode) << true;
        for (const int mode : {3, 5, 7, 0xFFFF})
            QTest::addRow("mode %d", mode) << reg::Mode << quint16(mode) << false;
        for (const int speed : {0, 1, 2, 3})
            QTest::addRow("speed %d", speed) << reg::FanSpeed << quint16(speed) << true;
        QTest::newRow("speed 4") << reg::FanSpeed << quint16(4) << false;
        QTest::newRow("15 degrees") << reg::SetTemperature << quint16(15) << false;
        QTest::newRow("16 degrees") << reg::SetTemperature << quint16(16) << true;
        QTest::newRow("30 degrees") << reg::SetTemperature << quint16(30) << true;
        QTest::newRow("31 degrees") << reg::SetTemperature << quint16(31) << false;
        QTest::newRow("reserved register") << reg::Reserved << quint16(0) << false;
        QTest::newRow("current") << reg::Current << quint16(1000) << false;
        QTest::newRow("no register") << quint16(0x0010) << quint16(0) << false;
    }
    void acceptedWrites() {
        QFETCH(quint16, address);
        QFETCH(quint16, value);
        QFETCH(bool, accepted);
        QCOMPARE(reg::acceptsValue(address, value), accepted);
        if (accepted)
            QVERIFY(reg::isWritable(address));
    }

    void writableRegisters() {
        for (int address = 0; address <= 0x0010; ++address)
            QCOMPARE(reg::isWritable(quint16(address)), address <= 3);
        QVERIFY(!reg::isWritable(0xFFFF));
    }

    void knownCodes() {
        QList<int> modes;
        QList<int> speeds;
        for (int code = -2; code < 10; ++code) {
            if (mode::isKnown(code))
                modes << code;
            if (fan::isKnown(code))
                speeds << code;
        }
        QCOMPARE(modes, (QList<int>{mode::Automatic, mode::Heating, mode::Drying, mode::Cooling,
                                    mode::FanOnly}));
        QCOMPARE(modes, (QList<int>{0, 1, 2, 4, 6}));
        QCOMPARE(speeds, (QList<int>{fan::Automatic, fan::Medium, fan::Low, fan::High}));
        QCOMPARE(speeds, (QList<int>{0, 1, 2, 3}));
    }

    void registerNames_data() {
        QTest::addColumn<quint16>("address");
        QTest::addColumn<QString>("name");
        QTest::newRow("power") << reg::Power << QStringLiteral("power");
        QTest::newRow("mode") << reg::Mode << QStringLiteral("mode");
        QTest::newRow("fan speed") << reg::FanSpeed << QStringLiteral("fanSpeed");
        QTest::newRow("set temperature") << reg::SetTemperature << QStringLiteral("setTemperature");
        QTest::newRow("outlet air")
            << reg::OutletAirTemperature << QStringLiteral("outletAirTemperature");
        QTest::newRow("return air")
            << reg::ReturnAirTemperature << QStringLiteral("returnAirTemperature");
        QTest::newRow("current") << reg::Current << QStringLiteral("current");
        QTest::newRow("reserved") << reg::Reserved << QStringLiteral("register 0004");
        QTest::newRow("unknown") << quint16(0x00AB) << QStringLiteral("register 00AB");
    }
    void registerNames() {
        QFETCH(quint16, address);
        QFETCH(QString, name);
        QCOMPARE(reg::name(address), name);
    }

    void exceptionNames_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("1") << int(exception::IllegalFunction) << QStringLiteral("illegal function");
        QTest::newRow("2") << int(exception::IllegalDataAddress)
                           << QStringLiteral("illegal data address");
        QTest::newRow("3") << int(exception::IllegalDataValue)
                           << QStringLiteral("illegal data value");
        QTest::newRow("4") << int(exception::ServerDeviceFailure)
                           << QStringLiteral("server device failure");
        QTest::newRow("0") << 0 << QStringLiteral("unknown exception");
        QTest::newRow("6") << 6 << QStringLiteral("unknown exception");
    }
    void exceptionNames() {
        QFETCH(int, code);
        QFETCH(QString, name);
        QCOMPARE(exception::name(code), name);
    }

    void requestTexts_data() {
        QTest::addColumn<int>("function");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("operand");
        QTest::addColumn<QString>("text");
        QTest::newRow("state poll") << int(function::ReadHoldingRegisters) << int(reg::StateFirst)
                                    << int(reg::StateCount) << QStringLiteral("0300000005");
        QTest::newRow("measurement poll")
            << int(function::ReadInputRegisters) << int(reg::MeasurementFirst)
            << int(reg::MeasurementCount) << QStringLiteral("04000D0003");
        QTest::newRow("cooling") << int(function::WriteSingleRegister) << int(reg::Mode)
                                 << mode::Cooling << QStringLiteral("0600010004");
        QTest::newRow("26 degrees")
            << int(function::WriteSingleRegister) << int(reg::SetTemperature) << 26
            << QStringLiteral("060003001A");
        QTest::newRow("widest") << 0xFF << 0xFFFF << 0xABCD << QStringLiteral("FFFFFFABCD");
    }
    void requestTexts() {
        QFETCH(int, function);
        QFETCH(int, address);
        QFETCH(int, operand);
        QFETCH(QString, text);
        QCOMPARE(requestText(quint8(function), quint16(address), quint16(operand)), text);
    }
};

QTEST_APPLESS_MAIN(TestVocabulary)
#include "tst_Vocabulary.moc"
