/*
 * Checks the strings in OrderCatalogue. Each order must be ten upper-case hex digits that read as
 * a Modbus request: a function byte, then a two-byte register and a two-byte count or value. The
 * tests check how picker rows, modes and fan speeds map to write orders, and which values have
 * none. They also check the cycles that the mode and speed steps follow. Finally, each order is
 * framed with Frame and a CRC from crc16, and the CRC must hold up over the bytes actually sent.
 */
#include "control/Frame.h"
#include "control/OrderCatalogue.h"
#include "modbus/Crc16.h"
#include "modbus/Registers.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using splitac::control::Frame;
using splitac::control::OrderCatalogue;
namespace modbus = splitac::modbus;

// Registers the optional types so that data rows can hold "no order" and "no next mode".
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<int>)

class TestOrderCatalogue : public QObject {
    Q_OBJECT
private slots:
    // Each order read as a Modbus request: function code, register, and count (reads) or value
    // (writes), as the gateway's register map defines them.
    void ordersMeanWhatTheySay_data() {
        QTest::addColumn<QString>("order");
        QTest::addColumn<int>("function");
        QTest::addColumn<int>("reg");
        QTest::addColumn<int>("value");
        // Function 0x03 reads holding registers, so the last field is a count of registers, not a
        // value.
        QTest::newRow("state poll: 5 holding registers from 0")
            << OrderCatalogue::StatePoll << 0x03 << 0x0000 << 5;
        // Function 0x04 reads input registers. 0x000D is register 13, and 3 registers are read
        // from there.
        QTest::newRow("measurement poll: 3 input registers from 13")
            << OrderCatalogue::MeasurementPoll << 0x04 << 0x000D << 3;
        // Function 0x06 writes one register, so the last field is the value written.
        QTest::newRow("power off") << OrderCatalogue::PowerOff << 0x06 << 0x0000 << 0;
        QTest::newRow("power on") << OrderCatalogue::PowerOn << 0x06 << 0x0000 << 1;
        // Each modbus::mode constant is both the row's input and the expected register content. So
        // each mode order writes its own number to register 1. value() throws
        // std::bad_optional_access if a listed mode has no order.
        for (const int mode : {modbus::mode::Automatic, modbus::mode::Heating, modbus::mode::Drying,
                               modbus::mode::Cooling, modbus::mode::FanOnly})
            QTest::addRow("mode %d", mode)
                << OrderCatalogue::modeOrder(mode).value() << 0x06 << 0x0001 << mode;
        for (const auto &[order, speed] :
             {std::pair{OrderCatalogue::SpeedAutomaticOrder, modbus::fan::Automatic},
              std::pair{OrderCatalogue::SpeedMediumOrder, modbus::fan::Medium},
              std::pair{OrderCatalogue::SpeedLowOrder, modbus::fan::Low},
              std::pair{OrderCatalogue::SpeedHighOrder, modbus::fan::High}})
            QTest::addRow("speed %d", speed) << order << 0x06 << 0x0002 << speed;
        // Row r writes 16 + r degrees to register 3. For example, row 0 writes 16 (0x10) and row
        // 14 writes 30 (0x1E).
        for (int row = 0; row < OrderCatalogue::TemperatureCount; ++row)
            QTest::addRow("picker row %d", row)
                << OrderCatalogue::temperatureOrder(row).value() << 0x06 << 0x0003 << 16 + row;
    }
    void ordersMeanWhatTheySay() {
        QFETCH(QString, order);
        QFETCH(int, function);
        QFETCH(int, reg);
        QFETCH(int, value);
        // Ten hex digits give five bytes. Any bad digit would shorten the result and fail the size
        // check.
        const QByteArray bytes = QByteArray::fromHex(order.toLatin1());
        QCOMPARE(bytes.size(), 5);
        QCOMPARE(quint8(bytes[0]), quint8(function));
        // Register and value are big-endian: high byte first. For example, "0600030010" gives
        // register 0x0003 and value 0x0010.
        QCOMPARE((quint8(bytes[1]) << 8) | quint8(bytes[2]), reg);
        QCOMPARE((quint8(bytes[3]) << 8) | quint8(bytes[4]), value);
    }

    // The frame of every order, with the checksum a real Modbus CRC-16 gives: the Modbus part
    // (station, order, CRC low byte first) checks to zero, and the state poll of station 01 is
    // the documented vector 85C9.
    void framesCarryARealCrc() {
        const QString eui = QStringLiteral("0006F000A9730100");
        const QByteArray euiBytes = QByteArray::fromHex(eui.toLatin1());
        for (const QString &order : OrderCatalogue::allOrders()) {
            const QString stationAndOrder = Frame::stationAndOrder(QStringLiteral("01"), order);
            const QByteArray request = QByteArray::fromHex(stationAndOrder.toLatin1());
            // Only the five-byte order with station 01, six bytes in all, goes into the CRC; the
            // EUI and prefix are left out.
            const QString crc = modbus::crc16FrameText(modbus::crc16(request));
            if (order == OrderCatalogue::StatePoll)
                QCOMPARE(crc, QStringLiteral("85C9"));
            const std::optional<QByteArray> frame = Frame::data(eui, stationAndOrder, crc);
            QVERIFY(frame);
            QVERIFY(frame->startsWith(QByteArray(QByteArray::fromHex("FD1108") + euiBytes)));
            // Skipping the 3 prefix bytes and the 8 EUI bytes leaves the station, the 5 order
            // bytes and the 2 CRC bytes.
            const QByteArray modbusPart = frame->mid(3 + euiBytes.size());
            QCOMPARE(modbusPart.size(), 1 + 5 + 2);
            // A Modbus CRC-16 run over a message followed by its own CRC, low byte first, gives
            // zero. This proves the checksum bytes themselves, not just their format.
            QCOMPARE(modbus::crc16(modbusPart), quint16(0));
        }
    }

    void temperatureOrdersRunFromMinimumToMaximumInPickerOrder() {
        // 15 rows cover 16 to 30 degrees inclusive.
        QCOMPARE(OrderCatalogue::TemperatureCount, 15);
        QCOMPARE(OrderCatalogue::temperatureOrders().size(), OrderCatalogue::TemperatureCount);
        for (int row = 0; row < OrderCatalogue::TemperatureCount; ++row)
            QCOMPARE(OrderCatalogue::temperatureOrders().at(row),
                     OrderCatalogue::temperatureOrder(row).value());
    }

    void temperatureOrderOfPickerRow_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<std::optional<QString>>("order");
        // 16 is 0x10, 26 is 0x1A and 30 is 0x1E. Rows -1 and 15 fall outside 0..14 and give no
        // order.
        QTest::newRow("row 0, 16 degrees") << 0 << std::optional(QStringLiteral("0600030010"));
        QTest::newRow("row 10, 26 degrees") << 10 << std::optional(QStringLiteral("060003001A"));
        QTest::newRow("row 14, 30 degrees") << 14 << std::optional(QStringLiteral("060003001E"));
        QTest::newRow("row -1") << -1 << std::optional<QString>();
        QTest::newRow("row 15") << 15 << std::optional<QString>();
    }

    void temperatureOrderOfPickerRow() {
        QFETCH(int, row);
        QFETCH(std::optional<QString>, order);
        QCOMPARE(OrderCatalogue::temperatureOrder(row), order);
    }

    void modeOrder_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<std::optional<QString>>("order");
        QTest::newRow("automatic") << 0 << std::optional(QStringLiteral("0600010000"));
        QTest::newRow("heating") << 1 << std::optional(QStringLiteral("0600010001"));
        QTest::newRow("drying") << 2 << std::optional(QStringLiteral("0600010002"));
        QTest::newRow("cooling") << 4 << std::optional(QStringLiteral("0600010004"));
        QTest::newRow("fan only") << 6 << std::optional(QStringLiteral("0600010006"));
        // Register values 3, 5 and 7 lie between or after the known modes, so they have no order.
        QTest::newRow("3") << 3 << std::optional<QString>();
        QTest::newRow("5") << 5 << std::optional<QString>();
        QTest::newRow("7") << 7 << std::optional<QString>();
        QTest::newRow("-1") << -1 << std::optional<QString>();
    }

    void modeOrder() {
        QFETCH(int, mode);
        QFETCH(std::optional<QString>, order);
        QCOMPARE(OrderCatalogue::modeOrder(mode), order);
    }

    void speedOrder_data() {
        QTest::addColumn<int>("speed");
        QTest::addColumn<std::optional<QString>>("order");
        // Speed numbers are 0 automatic, 1 medium, 2 low and 3 high, which is not in order of
        // strength.
        QTest::newRow("automatic") << 0 << std::optional(QStringLiteral("0600020000"));
        QTest::newRow("medium") << 1 << std::optional(QStringLiteral("0600020001"));
        QTest::newRow("low") << 2 << std::optional(QStringLiteral("0600020002"));
        QTest::newRow("high") << 3 << std::optional(QStringLiteral("0600020003"));
        QTest::newRow("4") << 4 << std::optional<QString>();
        QTest::newRow("-1") << -1 << std::optional<QString>();
    }

    void speedOrder() {
        QFETCH(int, speed);
        QFETCH(std::optional<QString>, order);
        QCOMPARE(OrderCatalogue::speedOrder(speed), order);
    }

    void speedStep_data() {
        QTest::addColumn<int>("speed");
        QTest::addColumn<std::optional<QString>>("order");
        // The step goes automatic, low, medium, high and back to automatic. So from value 0 it
        // writes 2, and from 1 it writes 3.
        QTest::newRow("automatic to low") << 0 << std::optional(QStringLiteral("0600020002"));
        QTest::newRow("medium to high") << 1 << std::optional(QStringLiteral("0600020003"));
        QTest::newRow("low to medium") << 2 << std::optional(QStringLiteral("0600020001"));
        QTest::newRow("high to automatic") << 3 << std::optional(QStringLiteral("0600020000"));
        QTest::newRow("7 sends nothing") << 7 << std::optional<QString>();
        QTest::newRow("-1 sends nothing") << -1 << std::optional<QString>();
    }

    void speedStep() {
        QFETCH(int, speed);
        QFETCH(std::optional<QString>, order);
        QCOMPARE(OrderCatalogue::speedStepOrder(speed), order);
    }

    void modeStep_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<std::optional<int>>("next");
        QTest::addColumn<std::optional<QString>>("order");
        // The mode cycle is 0, 4, 2, 1, 6 and back to 0: automatic, cooling, drying, heating, fan
        // only.
        QTest::newRow("automatic to cooling")
            << 0 << std::optional(4) << std::optional(QStringLiteral("0600010004"));
        QTest::newRow("cooling to drying")
            << 4 << std::optional(2) << std::optional(QStringLiteral("0600010002"));
        QTest::newRow("drying to heating")
            << 2 << std::optional(1) << std::optional(QStringLiteral("0600010001"));
        QTest::newRow("heating to fan only")
            << 1 << std::optional(6) << std::optional(QStringLiteral("0600010006"));
        QTest::newRow("fan only to automatic")
            << 6 << std::optional(0) << std::optional(QStringLiteral("0600010000"));
        QTest::newRow("3 steps nowhere") << 3 << std::optional<int>() << std::optional<QString>();
        QTest::newRow("5 steps nowhere") << 5 << std::optional<int>() << std::optional<QString>();
        QTest::newRow("9 steps nowhere") << 9 << std::optional<int>() << std::optional<QString>();
    }

    // nextMode and modeStepOrder must agree: the step order writes exactly the next mode, and
    // gives nothing where nextMode does.
    void modeStep() {
        QFETCH(int, mode);
        QFETCH(std::optional<int>, next);
        QFETCH(std::optional<QString>, order);
        QCOMPARE(OrderCatalogue::nextMode(mode), next);
        QCOMPARE(OrderCatalogue::modeStepOrder(mode), order);
    }

    // Five steps from automatic visit each of the five modes once and end back at automatic.
    void modeStepVisitsEveryModeOnce() {
        QList<int> visited;
        int mode = modbus::mode::Automatic;
        for (int i = 0; i < 5; ++i) {
            mode = OrderCatalogue::nextMode(mode).value();
            visited << mode;
        }
        QCOMPARE(visited, (QList<int>{4, 2, 1, 6, 0}));
    }

    void everyOrderIsTenUpperCaseHexDigitsOfAKnownFunction() {
        const QStringList all = OrderCatalogue::allOrders();
        // 2 polls, 2 power orders, 5 modes, 4 speeds and 15 temperatures make 28 orders. The set
        // size then shows that no two are equal.
        QCOMPARE(all.size(), 2 + 2 + 5 + 4 + 15);
        QCOMPARE(QSet<QString>(all.cbegin(), all.cend()).size(), all.size());
        // The first digit is 0, then 3, 4 or 6, the three function codes in use, then eight
        // upper-case digits. Lower-case digits fail the match.
        static const QRegularExpression shape(QStringLiteral("^0[346][0-9A-F]{8}$"));
        for (const QString &order : all)
            QVERIFY2(shape.match(order).hasMatch(), qPrintable(order));
    }
};

QTEST_APPLESS_MAIN(TestOrderCatalogue)
#include "tst_OrderCatalogue.moc"
