#include "modbus/HexText.h"

#include <QTest>

#include <cctype>

using namespace splitac::modbus;

Q_DECLARE_METATYPE(std::optional<QByteArray>)

class TestHexText : public QObject {
    Q_OBJECT
private slots:
    void strictAsciiDigitsOnly_data() {
        QTest::addColumn<uint>("codePoint");
        QTest::addColumn<int>("value");
        QTest::newRow("0") << uint('0') << 0;
        QTest::newRow("9") << uint('9') << 9;
        QTest::newRow("A") << uint('A') << 10;
        QTest::newRow("f") << uint('f') << 15;
        QTest::newRow("F") << uint('F') << 15;
        QTest::newRow("before 0") << uint('/') << -1;
        QTest::newRow("after 9") << uint(':') << -1;
        QTest::newRow("before A") << uint('@') << -1;
        QTest::newRow("G") << uint('G') << -1;
        QTest::newRow("before a") << uint('`') << -1;
        QTest::newRow("g") << uint('g') << -1;
        QTest::newRow("space") << uint(' ') << -1;
        QTest::newRow("full-width 0") << 0xFF10u << -1;
        QTest::newRow("full-width A") << 0xFF21u << -1;
        QTest::newRow("Arabic-Indic 1") << 0x0661u << -1;
        QTest::newRow("0 in a high plane") << 0x10030u << -1;
    }
    void strictAsciiDigitsOnly() {
        QFETCH(uint, codePoint);
        QFETCH(int, value);
        QCOMPARE(hexDigitValue(char32_t(codePoint)), value);
    }

    // Narrow text: every byte value, against the digits spelled out.
    void everyByte() {
        const QByteArray digits = "0123456789abcdef";
        for (int b = 0; b < 256; ++b) {
            const int expected = b < 128 ? int(digits.indexOf(char(std::tolower(b)))) : -1;
            QCOMPARE(hexDigitValue(char(b)), expected);
        }
    }

    void converts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QByteArray>>("expected");
        const auto bytes = [](const char *hex) {
            return std::optional<QByteArray>(QByteArray::fromHex(hex));
        };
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
        QTest::newRow("bad last pair drops all") << QStringLiteral("0011GG") << nothing;
        QTest::newRow("blank") << QStringLiteral("85 C9") << nothing;
        QTest::newRow("blank, odd") << QStringLiteral("01 3") << nothing;
        QTest::newRow("leading blank") << QStringLiteral(" 1") << nothing;
        QTest::newRow("sign") << QStringLiteral("-1") << nothing;
        QTest::newRow("prefix 0x") << QStringLiteral("0x10") << nothing;
        QTest::newRow("latin letter with accent") << QStringLiteral("0\u00E9") << nothing;
        QTest::newRow("full-width digits") << QStringLiteral("\uFF10\uFF11") << nothing;
        QTest::newRow("arabic-indic digits") << QStringLiteral("\u0660\u0661") << nothing;
        QTest::newRow("surrogate pair") << QStringLiteral("\U0001F600") << nothing;
        QTest::newRow("chinese") << QStringLiteral("\u8BBE\u5907") << nothing;
        QTest::newRow("nul characters") << QString(2, QChar(u'\0')) << nothing;
        QTest::newRow("odd EUI of the seed unit in a frame")
            << QStringLiteral("FD1108") + QStringLiteral("0006F000A973010") +
                   QStringLiteral("010300000005") + QStringLiteral("85C9")
            << nothing;
    }

    // The text as a string and as its UTF-8 bytes (the checksum service's query value) converts
    // the same way.
    void converts() {
        QFETCH(QString, text);
        QFETCH(std::optional<QByteArray>, expected);
        QCOMPARE(dataWithHexString(text), expected);
        QCOMPARE(dataWithHexString(QByteArrayView(text.toUtf8())), expected);
    }

    void emptyTextGivesEmptyDataNotNothing() {
        const std::optional<QByteArray> empty = dataWithHexString(QString());
        QVERIFY(empty.has_value());
        QVERIFY(empty->isEmpty());
        QVERIFY(dataWithHexString(QStringLiteral("")).has_value());
        QVERIFY(dataWithHexString(QByteArrayView()).has_value());
    }

    void narrowTextWithBytesAboveAscii_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("utf-8 letter") << QByteArray("\xC3\xA9");
        QTest::newRow("latin-1 digit look-alike") << QByteArray("\xB9\xB2");
        QTest::newRow("nul") << QByteArray("0\0", 2);
    }
    void narrowTextWithBytesAboveAscii() {
        QFETCH(QByteArray, text);
        QCOMPARE(dataWithHexString(QByteArrayView(text)), std::optional<QByteArray>());
        QVERIFY(!isHexDigits(QByteArrayView(text)));
    }

    void onlyHexDigits_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hex");
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("one digit") << QStringLiteral("a") << true;
        QTest::newRow("checksum") << QStringLiteral("85C9") << true;
        QTest::newRow("blank inside") << QStringLiteral("85 C9") << false;
        QTest::newRow("full-width") << QStringLiteral("\uFF10") << false;
    }
    void onlyHexDigits() {
        QFETCH(QString, text);
        QFETCH(bool, hex);
        QCOMPARE(isHexDigits(text), hex);
        QCOMPARE(isHexDigits(QByteArrayView(text.toUtf8())), hex);
    }

    void fixedWidthValues_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("byte"); // -1: not a byte
        QTest::addColumn<int>("word"); // -1: not a word
        QTest::newRow("function 03") << QStringLiteral("03") << 0x03 << -1;
        QTest::newRow("exception 83") << QStringLiteral("83") << 0x83 << -1;
        QTest::newRow("lower case ff") << QStringLiteral("ff") << 0xFF << -1;
        QTest::newRow("register 000d") << QStringLiteral("000d") << -1 << 0x000D;
        QTest::newRow("value FFFF") << QStringLiteral("FFFF") << -1 << 0xFFFF;
        QTest::newRow("empty") << QString() << -1 << -1;
        QTest::newRow("one digit") << QStringLiteral("3") << -1 << -1;
        QTest::newRow("three digits") << QStringLiteral("003") << -1 << -1;
        QTest::newRow("five digits") << QStringLiteral("0000D") << -1 << -1;
        QTest::newRow("sign") << QStringLiteral("+3") << -1 << -1;
        QTest::newRow("blank") << QStringLiteral("00 1") << -1 << -1;
        QTest::newRow("not hex") << QStringLiteral("0g") << -1 << -1;
    }
    void fixedWidthValues() {
        QFETCH(QString, text);
        QFETCH(int, byte);
        QFETCH(int, word);
        QCOMPARE(byteFromHex(text),
                 byte < 0 ? std::optional<quint8>() : std::optional<quint8>(quint8(byte)));
        QCOMPARE(wordFromHex(text),
                 word < 0 ? std::optional<quint16>() : std::optional<quint16>(quint16(word)));
    }

    void writesUpperCaseFixedWidth() {
        QCOMPARE(hexText(QByteArray::fromHex("fd1108")), QStringLiteral("FD1108"));
        QCOMPARE(hexText(QByteArray::fromHex("0006f000a9730100")),
                 QStringLiteral("0006F000A9730100"));
        QCOMPARE(hexText(QByteArray()), QString());
        QCOMPARE(byteText(0x06), QStringLiteral("06"));
        QCOMPARE(byteText(0xAB), QStringLiteral("AB"));
        QCOMPARE(wordText(0x000D), QStringLiteral("000D"));
        QCOMPARE(wordText(0x001E), QStringLiteral("001E"));
        QCOMPARE(wordText(0xFFFF), QStringLiteral("FFFF"));
    }

    // What is written reads back, for every byte and every word.
    void roundTrips() {
        for (int b = 0; b < 256; ++b)
            QCOMPARE(byteFromHex(byteText(quint8(b))), std::optional<quint8>(quint8(b)));
        for (int w = 0; w < 0x10000; ++w) {
            if (wordFromHex(wordText(quint16(w))) != std::optional<quint16>(quint16(w)))
                QFAIL(qPrintable(wordText(quint16(w))));
        }
    }
};

QTEST_APPLESS_MAIN(TestHexText)
#include "tst_HexText.moc"
