/*
 * Checks dataWithHexString, which turns hex text into bytes wrapped in std::optional. Digits of
 * any case convert. An odd length, or any character outside 0-9, A-F and a-f, gives no value at
 * all rather than a partial result. The data table in converts_data feeds converts, one row per
 * case. Empty text is checked on its own, because it must give empty bytes and not a failure.
 */
#include "control/HexData.h"

#include <QTest>

using splitac::control::change::dataWithHexString;

// Registers std::optional<QByteArray> with Qt's meta-type system so that QTest::addColumn and
// QFETCH can carry it.
Q_DECLARE_METATYPE(std::optional<QByteArray>)

class TestHexData : public QObject {
    Q_OBJECT
private slots:
    void converts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QByteArray>>("expected");
        const auto bytes = [](const char *hex) {
            return std::optional<QByteArray>(QByteArray::fromHex(hex));
        };
        // A disengaged optional means "conversion failed" in the expected column. It is distinct
        // from an engaged but empty QByteArray.
        const std::optional<QByteArray> nothing;

        QTest::newRow("upper case") << QStringLiteral("FD1108") << bytes("fd1108");
        QTest::newRow("lower case") << QStringLiteral("fd1108") << bytes("fd1108");
        QTest::newRow("mixed case") << QStringLiteral("aBcD") << bytes("abcd");
        QTest::newRow("every digit")
            << QStringLiteral("0123456789ABCDEFabcdef") << bytes("0123456789abcdefabcdef");
        QTest::newRow("zero and ff") << QStringLiteral("00ff") << bytes("00ff");
        QTest::newRow("one digit, odd") << QStringLiteral("1") << nothing;
        QTest::newRow("odd") << QStringLiteral("ABC") << nothing;
        QTest::newRow("non-hex letter") << QStringLiteral("0G") << nothing;
        QTest::newRow("bad first pair") << QStringLiteral("GG00") << nothing;
        // The valid leading "0011" is not returned: one bad pair anywhere discards the whole
        // result.
        QTest::newRow("bad last pair drops all") << QStringLiteral("0011GG") << nothing;
        QTest::newRow("blank") << QStringLiteral("85 C9") << nothing;
        QTest::newRow("leading blank") << QStringLiteral(" 1") << nothing;
        QTest::newRow("sign") << QStringLiteral("-1") << nothing;
        QTest::newRow("prefix 0x") << QStringLiteral("0x10") << nothing;
        QTest::newRow("latin letter with accent") << QStringLiteral("0\u00E9") << nothing;
        QTest::newRow("full-width digits") << QStringLiteral("\uFF10\uFF11") << nothing;
        QTest::newRow("arabic-indic digits") << QStringLiteral("\u0660\u0661") << nothing;
        // This one code point takes two UTF-16 units, so the length is even, yet neither unit is a
        // hex digit.
        QTest::newRow("surrogate pair") << QStringLiteral("\U0001F600") << nothing;
        QTest::newRow("chinese") << QStringLiteral("\u8BBE\u5907") << nothing;
        // Two NUL characters give an even length made only of characters that are not hex digits.
        QTest::newRow("nul characters") << QString(2, QChar(u'\0')) << nothing;
        // A 15-digit EUI makes the whole frame 37 digits long, as in the Frame tests, so the
        // conversion fails.
        QTest::newRow("odd EUI of the seed unit in a frame")
            << QStringLiteral("FD1108") + QStringLiteral("0006F000A973010") +
                   QStringLiteral("010300000005") + QStringLiteral("85C9")
            << nothing;
    }

    void converts() {
        QFETCH(QString, text);
        QFETCH(std::optional<QByteArray>, expected);
        QCOMPARE(dataWithHexString(text), expected);
    }

    // An empty or null QString converts to an engaged, empty QByteArray, which a caller can tell
    // apart from a failed conversion.
    void emptyTextGivesEmptyDataNotNothing() {
        const std::optional<QByteArray> empty = dataWithHexString(QString());
        QVERIFY(empty.has_value());
        QVERIFY(empty->isEmpty());
        QVERIFY(dataWithHexString(QStringLiteral("")).has_value());
    }
};

QTEST_APPLESS_MAIN(TestHexData)
#include "tst_HexData.moc"
