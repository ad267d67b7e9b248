/*
 * Checks how Frame builds a gateway request. stationAndOrder puts a two-digit station in front of
 * a ten-digit catalogue order. text then adds the fixed "FD1108", the EUI and the caller's
 * checksum around that query. data turns the text into bytes, or gives std::nullopt when the text
 * is not even-length hex. The checksum is passed in rather than computed, so these tests fix its
 * value and check only how it is placed.
 */
#include "control/Frame.h"
#include "control/OrderCatalogue.h"

#include <QTest>

using splitac::control::Frame;
using splitac::control::OrderCatalogue;

class TestFrame : public QObject {
    Q_OBJECT
private slots:
    void stationAndOrderIsTheChecksumQuery() {
        const QString query =
            Frame::stationAndOrder(QStringLiteral("01"), OrderCatalogue::StatePoll);
        // The state poll order is "0300000005": function 03, register 0000, count 0005. With
        // station "01" in front, that makes 2 + 10 = 12 digits.
        QCOMPARE(query, QStringLiteral("010300000005"));
        QCOMPARE(query.size(), 12);
    }

    void pollFrameText() {
        const QString eui = QStringLiteral("0006F000A9730100");
        const QString query =
            Frame::stationAndOrder(QStringLiteral("01"), OrderCatalogue::StatePoll);
        // The frame text joins 6 prefix digits, 16 EUI digits, the 12-digit query and 4 checksum
        // digits. That is 34 digits, which data turns into 17 bytes.
        QCOMPARE(Frame::text(eui, query, QStringLiteral("85C9")), QStringLiteral("FD1108"
                                                                                 "0006F000A9730100"
                                                                                 "01"
                                                                                 "0300000005"
                                                                                 "85C9"));
        QCOMPARE(Frame::data(eui, query, QStringLiteral("85C9")),
                 std::optional(QByteArray::fromHex("FD11080006F000A9730100010300000005"
                                                   "85C9")));
    }

    void checksumIsUsedVerbatim() {
        const QString eui = QStringLiteral("0006F000A9730100");
        const QString query = QStringLiteral("010300000005");
        QCOMPARE(Frame::text(eui, query, QStringLiteral("1234")),
                 QStringLiteral("FD11080006F000A9730100010300000005"
                                "1234"));
        // The checksum's case is kept as given: lower-case digits are not raised to upper case.
        QCOMPARE(Frame::text(eui, query, QStringLiteral("85c9")).right(4), QStringLiteral("85c9"));
        // A body with a blank between its digits cannot be converted: nothing is written.
        QCOMPARE(Frame::data(eui, query, QStringLiteral("85 C9")), std::nullopt);
        // The newline makes the text 35 characters long and not hex, so it cannot be converted.
        QCOMPARE(Frame::data(eui, query, QStringLiteral("85C9\n")), std::nullopt);
    }

    void oddEuiOfTheSeedUnitIsKeptAndConvertsToNothing() {
        // Fifteen digits: the text is built as is (no padding) and gives no bytes.
        const QString eui = QStringLiteral("0006F000A973010");
        const QString query = QStringLiteral("010300000005");
        QCOMPARE(Frame::text(eui, query, QStringLiteral("85C9")), QStringLiteral("FD1108"
                                                                                 "0006F000A973010"
                                                                                 "010300000005"
                                                                                 "85C9"));
        // The frame is 6 + 15 + 12 + 4 = 37 digits, an odd count, so no bytes can be made from it.
        QCOMPARE(Frame::data(eui, query, QStringLiteral("85C9")), std::nullopt);
    }

    void absentEuiConvertsToNothingOnlyWhenNotHex() {
        // An empty EUI leaves an even, convertible text; a null one too: the text simply lacks it.
        QCOMPARE(Frame::text(QString(), QStringLiteral("010300000005"), QStringLiteral("85C9")),
                 QStringLiteral("FD1108010300000005"
                                "85C9"));
        // The text "(null)" holds characters that are not hex digits, so the built frame cannot be
        // converted.
        QCOMPARE(Frame::data(QStringLiteral("(null)"), QStringLiteral("010300000005"),
                             QStringLiteral("85C9")),
                 std::nullopt);
    }
};

// QTEST_APPLESS_MAIN runs the slots without creating any application object, since Frame needs no
// event loop.
QTEST_APPLESS_MAIN(TestFrame)
#include "tst_Frame.moc"
