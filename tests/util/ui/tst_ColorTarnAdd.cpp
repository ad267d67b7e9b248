/*
 * Tests colour parsing from hex text and from numeric RGB values. Parsed components are compared
 * on a 0-255 scale with a tolerance of one 16-bit step, because QColor stores 16 bits per channel.
 */
#include "util/ui/ColorTarnAdd.h"

#include <QTest>

using namespace splitac::tarnadd;

namespace {
// Components as the 0-255 multiples that the parser produces (QColor keeps 16 bits each).
bool sameColor(const QColor &actual, double r, double g, double b, double a) {
    // One 16-bit step of QColor's storage, plus slack for floating-point rounding.
    const double eps = 1.0 / 65535.0 + 1e-6;
    return qAbs(actual.redF() - r / 255.0) <= eps && qAbs(actual.greenF() - g / 255.0) <= eps &&
           qAbs(actual.blueF() - b / 255.0) <= eps && qAbs(actual.alphaF() - a / 255.0) <= eps;
}
} // namespace

class TestColorTarnAdd : public QObject {
    Q_OBJECT
private slots:
    void parsesColourTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QList<double>>("rgba"); // 0-255 scale
        const auto orange = QList<double>{255, 128, 0, 255};
        QTest::newRow("#RRGGBB") << QStringLiteral("#FF8000") << true << orange;
        QTest::newRow("0x lower case") << QStringLiteral("0xff8000") << true << orange;
        QTest::newRow("bare, white space") << QStringLiteral(" ff8000 \n") << true << orange;
        QTest::newRow("RRGGBBAA") << QStringLiteral("FF800080") << true
                                  << QList<double>{255, 128, 0, 128};
        // Short forms read each digit as its own 0-15 value, so "F80" gives 15, 8, 0 rather than
        // the expanded FF, 88, 00.
        QTest::newRow("RGB digits not doubled")
            << QStringLiteral("F80") << true << QList<double>{15, 8, 0, 255};
        QTest::newRow("#FFF is dark grey")
            << QStringLiteral("#FFF") << true << QList<double>{15, 15, 15, 255};
        QTest::newRow("RGBA") << QStringLiteral("#1234") << true << QList<double>{1, 2, 3, 4};
        // Each two-digit group is read up to its first non-hex character: "GG" reads 0 and "8G"
        // reads 8.
        QTest::newRow("non-digit group reads 0")
            << QStringLiteral("#GG8000") << true << QList<double>{0, 128, 0, 255};
        QTest::newRow("digits up to a non-digit")
            << QStringLiteral("#8G0000") << true << QList<double>{8, 0, 0, 255};
        // Only 3, 4, 6 or 8 digits are accepted; five and nine digits fail, as does "#" combined
        // with "0x".
        QTest::newRow("five digits") << QStringLiteral("#12345") << false << QList<double>{};
        QTest::newRow("empty") << QString() << false << QList<double>{};
        QTest::newRow("hash alone") << QStringLiteral("#") << false << QList<double>{};
        QTest::newRow("nine digits") << QStringLiteral("123456789") << false << QList<double>{};
        QTest::newRow("hash then 0x") << QStringLiteral("#0xFFF") << false << QList<double>{};
    }
    void parsesColourTexts() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QList<double>, rgba);
        const std::optional<QColor> color = colorWithRGBString(text);
        QCOMPARE(color.has_value(), valid);
        if (valid)
            QVERIFY2(sameColor(*color, rgba[0], rgba[1], rgba[2], rgba[3]),
                     qPrintable(color->name(QColor::HexArgb)));
    }

    void colourFromNumbers() {
        QVERIFY(sameColor(colorForRGB(69, 211, 251), 69, 211, 251, 255));
        QVERIFY(sameColor(colorWithRGB(0x45D3FB), 69, 211, 251, 255));
        // Bits above bit 23 are ignored.
        QCOMPARE(colorWithRGB(0xAB45D3FB), colorWithRGB(0x45D3FB));
    }
};

QTEST_MAIN(TestColorTarnAdd)
#include "tst_ColorTarnAdd.moc"
