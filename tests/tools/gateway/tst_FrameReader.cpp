/*
 * Exercises FrameReader::take, which consumes bytes from the front of a buffer and returns one
 * event: a request for a known unit, a frame with a bad CRC, an unknown unit, or dropped noise, or
 * nothing while the bytes could still become a frame. Each frame is built as the shared frame
 * prefix, then a unit's EUI, then a request with its CRC, whose first byte is the station. A
 * request event names its unit by index into the unit list passed in. The tests cover frames
 * arriving byte by byte, finding the next frame after noise or an unknown EUI, units whose EUI and
 * station overlap, and a flood after a prefix.
 */
#include "gateway/FrameReader.h"
#include "modbus/Crc16.h"
#include "modbus/FramePrefix.h"

#include <QTest>

using namespace splitac::tools::gateway;
namespace modbus = splitac::modbus;
using Kind = FrameReader::Event::Kind;

// These declarations let UnitAddress and Kind serve as QTest data columns and QFETCH targets.
Q_DECLARE_METATYPE(splitac::tools::gateway::UnitAddress)
Q_DECLARE_METATYPE(splitac::tools::gateway::FrameReader::Event::Kind)

namespace {

QByteArray hex(const char *text) {
    return QByteArray::fromHex(text);
}

const UnitAddress kUnitA{hex("0006F000A9730100"), 0x01};
const UnitAddress kUnitB{hex("0006F000A9730100"), 0x02}; // same EUI, other station
const UnitAddress kUnitC{hex("AABB"), 0x01};             // a shorter EUI
// The list order fixes the indices the tests expect: kUnitA is 0, kUnitB is 1 and kUnitC is 2.
const QList<UnitAddress> kUnits{kUnitA, kUnitB, kUnitC};

QByteArray frame(const UnitAddress &unit, const QByteArray &request) {
    return modbus::framePrefix() + unit.eui + request;
}

// Its first byte selects station 0x01, so it lands on kUnitA or kUnitC depending on the EUI in
// front of it.
const QByteArray kPoll = hex("01030000000585C9");

} // namespace

class TestFrameReader : public QObject {
    Q_OBJECT
private slots:
    void wholeFrame() {
        QByteArray buffer = frame(kUnitA, kPoll);
        const auto event = FrameReader::take(buffer, kUnits);
        QVERIFY(event);
        QCOMPARE(event->kind, Kind::Request);
        QCOMPARE(event->unit, 0);
        QCOMPARE(event->request, kPoll);
        QVERIFY(buffer.isEmpty());
        QVERIFY(!FrameReader::take(buffer, kUnits));
    }

    void frameArrivingByteByByte() {
        const QByteArray whole = frame(kUnitA, kPoll);
        QByteArray buffer;
        for (qsizetype i = 0; i < whole.size() - 1; ++i) {
            buffer.append(whole.at(i));
            // No proper prefix of a frame may produce any event, not even noise.
            QVERIFY2(!FrameReader::take(buffer, kUnits), qPrintable(QString::number(i)));
        }
        buffer.append(whole.back());
        const auto event = FrameReader::take(buffer, kUnits);
        QVERIFY(event);
        QCOMPARE(event->kind, Kind::Request);
    }

    void stationSelectsTheUnit() {
        // The CRC is appended to a request for station 0x02, so it matches kUnitB under the same
        // EUI.
        const QByteArray request = modbus::withCrc(hex("020300000005"));
        QByteArray buffer = frame(kUnitB, request);
        const auto event = FrameReader::take(buffer, kUnits);
        QVERIFY(event);
        QCOMPARE(event->kind, Kind::Request);
        QCOMPARE(event->unit, 1);
    }

    void shorterEui() {
        QByteArray buffer = frame(kUnitC, kPoll);
        const auto event = FrameReader::take(buffer, kUnits);
        QVERIFY(event);
        QCOMPARE(event->unit, 2);
        QCOMPARE(event->request, kPoll);
    }

    void badCrcIsTakenWhole() {
        // The first frame differs only in its last CRC byte; it is consumed whole, so the good
        // frame after it is read next.
        QByteArray buffer = frame(kUnitA, hex("01030000000585C8")) + frame(kUnitA, kPoll);
        auto event = FrameReader::take(buffer, kUnits);
        QVERIFY(event);
        QCOMPARE(event->kind, Kind::BadCrc);
        event = FrameReader::take(buffer, kUnits);
        QVERIFY(event);
        QCOMPARE(event->kind, Kind::Request);
    }

    void unknownEuiIsDroppedUpToTheNextFrame() {
        // An unknown EUI is dropped only up to the next frame, which is then read normally.
        QByteArray buffer = frame({hex("1122334455667788"), 1}, kPoll) + frame(kUnitA, kPoll);
        auto event = FrameReader::take(buffer, kUnits);
        QVERIFY(event);
        QCOMPARE(event->kind, Kind::UnknownUnit);
        event = FrameReader::take(buffer, kUnits);
        QVERIFY(event);
        QCOMPARE(event->kind, Kind::Request);
        QCOMPARE(event->unit, 0);
    }

    void unknownStationIsAnUnknownUnit() {
        // A known EUI with a station no unit has is still an unknown unit, and the frame is
        // consumed.
        QByteArray buffer = frame(kUnitA, modbus::withCrc(hex("090300000005")));
        const auto event = FrameReader::take(buffer, kUnits);
        QVERIFY(event);
        QCOMPARE(event->kind, Kind::UnknownUnit);
        QVERIFY(buffer.isEmpty());
    }

    void noiseBeforeAFrame() {
        QByteArray buffer = hex("0102FD11") + frame(kUnitA, kPoll);
        auto event = FrameReader::take(buffer, kUnits);
        QVERIFY(event);
        QCOMPARE(event->kind, Kind::Noise);
        // All four bytes go here, since the frame after them begins its own prefix.
        QCOMPARE(event->droppedBytes, 4);
        event = FrameReader::take(buffer, kUnits);
        QVERIFY(event);
        QCOMPARE(event->kind, Kind::Request);
    }

    void partialPrefixAfterNoiseIsKept() {
        QByteArray buffer = hex("0102FD11");
        auto event = FrameReader::take(buffer, kUnits);
        QVERIFY(event);
        QCOMPARE(event->kind, Kind::Noise);
        // Only two bytes go, and the last two are kept because they could still begin a prefix;
        // appending 08, an EUI and a request then completes a frame.
        QCOMPARE(buffer, hex("FD11"));
        QVERIFY(!FrameReader::take(buffer, kUnits));
        buffer += hex("08") + kUnitA.eui + kPoll;
        event = FrameReader::take(buffer, kUnits);
        QVERIFY(event);
        QCOMPARE(event->kind, Kind::Request);
    }

    void noUnitsKnown() {
        QByteArray buffer = frame(kUnitA, kPoll);
        // With no units listed, any frame is an unknown unit and is consumed whole.
        const auto event = FrameReader::take(buffer, {});
        QVERIFY(event);
        QCOMPARE(event->kind, Kind::UnknownUnit);
        QVERIFY(buffer.isEmpty());
    }

    void overlappingUnitsAreToldApartByCrc_data() {
        // The EUI 0006F000A9730100 begins with EUI 00 and station 06.
        const UnitAddress shortUnit{hex("00"), 0x06};
        const QByteArray longFrame = frame(kUnitA, kPoll);
        const QByteArray shortFrame = frame(shortUnit, modbus::withCrc(hex("060300000005")));
        QTest::addColumn<QList<UnitAddress>>("units");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<UnitAddress>("unit");
        // Every case is run with both list orders, so the outcome cannot depend on which unit is
        // tried first.
        for (const bool shortFirst : {true, false}) {
            const QList<UnitAddress> units = shortFirst ? QList<UnitAddress>{shortUnit, kUnitA}
                                                        : QList<UnitAddress>{kUnitA, shortUnit};
            const char *order = shortFirst ? "short unit first" : "long unit first";
            QTest::addRow("frame for the long EUI, %s", order)
                << units << longFrame << Kind::Request << kUnitA;
            QTest::addRow("frame for the short EUI, %s", order)
                << units << shortFrame << Kind::Request << shortUnit;
            QByteArray badLong = longFrame;
            // Flipping the lowest bit of the last CRC byte makes the CRC fail while the EUI and
            // station still match kUnitA.
            badLong.back() = static_cast<char>(badLong.back() ^ 0x01);
            QTest::addRow("long frame with a bad CRC, %s", order)
                << units << badLong << Kind::BadCrc << kUnitA;
        }
    }

    void overlappingUnitsAreToldApartByCrc() {
        QFETCH(QList<UnitAddress>, units);
        QFETCH(QByteArray, bytes);
        QFETCH(Kind, kind);
        QFETCH(UnitAddress, unit);
        // Byte by byte: no shorter candidate decides while the longer one still lacks bytes.
        QByteArray buffer;
        std::optional<FrameReader::Event> event;
        for (qsizetype i = 0; i < bytes.size() && !event; ++i) {
            buffer.append(bytes.at(i));
            event = FrameReader::take(buffer, units);
            // Any event must come only at the last byte.
            if (event)
                QCOMPARE(i, bytes.size() - 1);
        }
        QVERIFY(event);
        QCOMPARE(event->kind, kind);
        if (kind == Kind::Request || kind == Kind::BadCrc)
            QCOMPARE(units.value(event->unit), unit);
        QVERIFY(buffer.isEmpty());
    }

    void floodAfterAPrefixIsDroppedAtOnce() {
        QByteArray buffer = modbus::framePrefix() + kUnitA.eui.left(3);
        QVERIFY(!FrameReader::take(buffer, kUnits)); // could still become a frame
        // A prefix followed by bytes that match no EUI goes in a single call, and the whole buffer
        // is emptied at once.
        buffer = modbus::framePrefix() + QByteArray(100000, '\0');
        const auto event = FrameReader::take(buffer, kUnits);
        QVERIFY(event);
        QCOMPARE(event->kind, Kind::UnknownUnit);
        QVERIFY(buffer.isEmpty());
    }
};

QTEST_APPLESS_MAIN(TestFrameReader)
#include "tst_FrameReader.moc"
