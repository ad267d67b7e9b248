/*
 * Tests the hashing, number-parsing and calendar-day helpers against fixed inputs, each slot
 * checking one group of free functions. The number test is data-driven: each row pairs a text with
 * the exact QVariant it must produce, including its type. The date checks pass an explicit
 * reference time as the second argument, so results do not depend on the clock.
 */
#include "util/DateExtension.h"
#include "util/Hash.h"
#include "util/NumberTarnAdd.h"

#include <QTest>

using namespace splitac;

class TestHashNumberDate : public QObject {
    Q_OBJECT
private slots:
    void md5() {
        QCOMPARE(hash::md5String(QStringLiteral("abc")),
                 QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
        // The expected reorder is the plain digest with its first two hex characters moved to the
        // end: "90" leaves the front and is appended.
        QCOMPARE(hash::MD5Reorder(QStringLiteral("abc")),
                 QStringLiteral("0150983cd24fb0d6963f7d28e17f7290"));
        // Hashing stops at the first zero character.
        QCOMPARE(hash::md5String(QStringLiteral("abc") + QChar(0) + QStringLiteral("def")),
                 hash::md5String(QStringLiteral("abc")));
        // doubleMD5 is checked as the MD5 of the first digest's lower-case hex text, not of its
        // raw bytes.
        QCOMPARE(hash::doubleMD5(QStringLiteral("abc")),
                 hash::md5String(QStringLiteral("900150983cd24fb0d6963f7d28e17f72")));
        // Only the length and the difference from MD5 are pinned here, not the exact digest.
        QCOMPARE(hash::shayanString(QStringLiteral("abc")).size(), 32);
        QVERIFY(hash::shayanString(QStringLiteral("abc")) !=
                hash::md5String(QStringLiteral("abc")));
    }

    // The second argument is a byte count: each of the first n bytes becomes two lower-case hex
    // digits, and zero or negative counts give an empty string.
    void stringFromBytes() {
        const QByteArray bytes("\x00\x0a\xff", 3);
        QCOMPARE(hash::stringFromBytes(bytes, 0), QStringLiteral(""));
        QCOMPARE(hash::stringFromBytes(bytes, -4), QStringLiteral(""));
        QCOMPARE(hash::stringFromBytes(bytes, 2), QStringLiteral("000a"));
        QCOMPARE(hash::stringFromBytes(bytes, 10), QStringLiteral("000aff")); // never past the end
    }

    void numberWithString_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("TRUE with blanks") << QStringLiteral("  TRUE ") << QVariant(true);
        QTest::newRow("no") << QStringLiteral("No") << QVariant(false);
        QTest::newRow("null") << QStringLiteral("null") << QVariant();
        QTest::newRow("<null>") << QStringLiteral("<NULL>") << QVariant();
        QTest::newRow("empty") << QStringLiteral("") << QVariant();
        QTest::newRow("blanks") << QStringLiteral("   ") << QVariant();
        // "0" must come back as a plain int, while "42" below must be a qlonglong, so the type
        // check in the test distinguishes them.
        QTest::newRow("zero") << QStringLiteral("0") << QVariant(0);
        QTest::newRow("hex") << QStringLiteral("0x1F") << QVariant(qint64(31));
        QTest::newRow("hex upper") << QStringLiteral("0X1f") << QVariant(qint64(31));
        QTest::newRow("negative hex") << QStringLiteral("-0x10") << QVariant(qint64(-16));
        QTest::newRow("hex without digits") << QStringLiteral("0xg") << QVariant();
        // Hex wider than 32 bits clamps to 0xFFFFFFFF instead of keeping the full 64-bit value
        // 0x123456789.
        QTest::newRow("hex saturates")
            << QStringLiteral("0x123456789") << QVariant(qint64(0xFFFFFFFF));
        QTest::newRow("decimal") << QStringLiteral("42") << QVariant(qlonglong(42));
        QTest::newRow("fraction") << QStringLiteral("2.5") << QVariant(2.5);
        QTest::newRow("not a number") << QStringLiteral("12abc") << QVariant();
    }
    void numberWithString() {
        QFETCH(QString, text);
        QFETCH(QVariant, expected);
        const QVariant result = tarnadd::numberWithString(text);
        // Validity is compared first because an invalid result has no type to compare. The typeId
        // check then catches an int returned where a qlonglong was expected, which QVariant
        // equality alone might accept.
        QCOMPARE(result.isValid(), expected.isValid());
        if (expected.isValid()) {
            QCOMPARE(result.typeId(), expected.typeId());
            QCOMPARE(result, expected);
        }
    }

    void calendarDays() {
        const QDateTime noon(QDate(2026, 3, 1), QTime(12, 0));
        const QDateTime justAfterMidnight(QDate(2026, 3, 1), QTime(0, 0, 30));
        const QDateTime lateYesterday(QDate(2026, 2, 28), QTime(23, 59));
        QVERIFY(extension::isToday(justAfterMidnight, noon));
        QVERIFY(!extension::isYesterday(justAfterMidnight, noon));
        // 23:59 on 28 February counts as yesterday relative to noon on 1 March, across the month
        // boundary.
        QVERIFY(extension::isYesterday(lateYesterday, noon)); // across a month end
        QVERIFY(!extension::isToday(lateYesterday, noon));
        // Two calendar days back is neither today nor yesterday, even though it is under 48 hours
        // earlier.
        QVERIFY(!extension::isYesterday(QDateTime(QDate(2026, 2, 27), QTime(23, 59)), noon));
        const QDateTime newYear(QDate(2027, 1, 1), QTime(0, 1));
        QVERIFY(extension::isYesterday(QDateTime(QDate(2026, 12, 31), QTime(8, 0)), newYear));
        QVERIFY(!extension::isThisYear(QDateTime(QDate(2026, 12, 31), QTime(8, 0)), newYear));
        // isThisYear compares calendar years only, so 1 March and 28 February of 2026 match.
        QVERIFY(extension::isThisYear(noon, lateYesterday));
    }
};

QTEST_GUILESS_MAIN(TestHashNumberDate)
#include "tst_HashNumberDate.moc"
