/*
 * Checks that hexDigitValue accepts only the ASCII characters 0-9, A-F and a-f, returning -1 for
 * everything else. One slot checks code points at each range boundary and digits from other
 * scripts. The other slot checks every narrow byte.
 */
#include "util/HexDigit.h"

#include <QTest>

#include <cctype>

using splitac::util::hexDigitValue;

class TestHexDigit : public QObject {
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
        // Each range is probed at its neighbours on both sides, so an off-by-one bound in any
        // comparison shows up here.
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
        // The low 16 bits of 0x10030 equal '0', so a value truncated to 16 bits would wrongly read
        // as 0.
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
            // Bytes 128-255 must give -1 even where char is signed and char(b) is negative. Below
            // 128, the expected value is the position of the lower-cased character in the digit
            // list, or -1 if it is not found.
            const int expected = b < 128 ? int(digits.indexOf(char(std::tolower(b)))) : -1;
            QCOMPARE(hexDigitValue(char(b)), expected);
        }
    }
};

QTEST_APPLESS_MAIN(TestHexDigit)
#include "tst_HexDigit.moc"
