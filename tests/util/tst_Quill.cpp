/*
 * Tests the quill string helpers, covering substring bounds, hex-to-int conversion, text
 * predicates, UTF-8 and URL conversion, and pattern checks for email, phone and URL. Several cases
 * tell a null QString apart from an empty one, because the helpers use null to mean "no result".
 */
#include "util/Quill.h"

#include <QTest>

using namespace splitac;

class TestQuill : public QObject {
    Q_OBJECT
private slots:
    // Any out-of-range request yields a null string, while a zero-length slice exactly at the end
    // yields an empty, non-null one.
    void getSubstringIndex_data() {
        QTest::addColumn<qint64>("index");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<QString>("expected"); // null = nothing
        QTest::newRow("inside") << qint64(2) << qint64(2) << QStringLiteral("23");
        QTest::newRow("last two") << qint64(8) << qint64(2) << QStringLiteral("89");
        QTest::newRow("runs past the end") << qint64(8) << qint64(4) << QString();
        QTest::newRow("empty at the end") << qint64(10) << qint64(0) << QStringLiteral("");
        QTest::newRow("start past the end") << qint64(11) << qint64(0) << QString();
        QTest::newRow("negative index") << qint64(-1) << qint64(3) << QString();
        QTest::newRow("negative length") << qint64(3) << qint64(-1) << QString();
        // index + length exceeds qint64 here, so the sum must be rejected rather than allowed to
        // wrap into range.
        QTest::newRow("sum overflows")
            << std::numeric_limits<qint64>::max() << qint64(2) << QString();
    }
    void getSubstringIndex() {
        QFETCH(qint64, index);
        QFETCH(qint64, length);
        QFETCH(QString, expected);
        const QString result =
            quill::getSubstringIndex(QStringLiteral("0123456789"), index, length);
        // QCOMPARE treats null and empty QStrings as equal, so nullness is checked on its own
        // first.
        QCOMPARE(result.isNull(), expected.isNull());
        QCOMPARE(result, expected);
    }

    // Only lower-case hex digits count, and every other character is skipped. The last eight
    // digits kept form the 32-bit result.
    void int16WithString_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint32>("expected");
        QTest::newRow("empty") << QStringLiteral("") << 0;
        QTest::newRow("null") << QString() << 0;
        QTest::newRow("1a") << QStringLiteral("1a") << 26;
        QTest::newRow("upper-case letter skipped") << QStringLiteral("1A") << 1;
        QTest::newRow("00ff") << QStringLiteral("00ff") << 255;
        // With the blank skipped, "1234" is read as hex, giving 0x1234 = 4660.
        QTest::newRow("blank inside skipped") << QStringLiteral("12 34") << 4660;
        QTest::newRow("nine digits keep the last eight")
            << QStringLiteral("112345678") << 0x12345678;
        QTest::newRow("eight digits from 8 are negative")
            << QStringLiteral("80000000") << std::numeric_limits<qint32>::min();
        QTest::newRow("ffffffff") << QStringLiteral("ffffffff") << -1;
        // The CJK character is skipped, leaving "1f" = 31.
        QTest::newRow("non-ASCII skipped") << QStringLiteral("1度f") << 31;
    }
    void int16WithString() {
        QFETCH(QString, text);
        QFETCH(qint32, expected);
        QCOMPARE(quill::int16WithString(text), expected);
    }

    // The third argument is an inclusive end index: (1, 3) gives "bcd". An end equal to the start,
    // past the last character, or a negative start all give null.
    void getSubstringFrom() {
        const QString abcd = QStringLiteral("abcd");
        QVERIFY(quill::getSubstringFrom(abcd, 0, 0).isNull());
        QCOMPARE(quill::getSubstringFrom(abcd, 0, 2), QStringLiteral("abc"));
        QCOMPARE(quill::getSubstringFrom(abcd, 1, 3), QStringLiteral("bcd"));
        QVERIFY(quill::getSubstringFrom(abcd, 1, 4).isNull());
        QVERIFY(quill::getSubstringFrom(abcd, -2, 1).isNull());
    }

    void textTests() {
        QVERIFY(quill::isBlank(QStringLiteral(" \t\n ")));
        QVERIFY(!quill::isValid(QString()));
        QVERIFY(!quill::isValid(QStringLiteral("(null)")));
        QVERIFY(quill::isValid(QStringLiteral(" x ")));
        QCOMPARE(quill::removeWhiteSpacesFromString(QStringLiteral(" a b\n")),
                 QStringLiteral("a b"));
        QCOMPARE(quill::countNumberOfWords(QStringLiteral("  one two\n three  ")), 3u);
        QCOMPARE(quill::countNumberOfWords(QStringLiteral("   ")), 0u);
        // An empty needle is never reported as contained or as a prefix, and matching is
        // case-sensitive ("B" is not found in "abc").
        QVERIFY(!quill::containsString(QStringLiteral("abc"), QString()));
        QVERIFY(!quill::containsString(QStringLiteral("abc"), QStringLiteral("B")));
        QVERIFY(!quill::isBeginsWith(QStringLiteral("abc"), QString()));
        QVERIFY(quill::isEndssWith(QStringLiteral("abc"), QStringLiteral("bc")));
        QCOMPARE(quill::replaceCharcter(QStringLiteral("a-b-c"), QStringLiteral("-"),
                                        QStringLiteral("--")),
                 QStringLiteral("a--b--c"));
        // A null pattern leaves the text unchanged instead of inserting the replacement between
        // characters.
        QCOMPARE(quill::replaceCharcter(QStringLiteral("abc"), QString(), QStringLiteral("x")),
                 QStringLiteral("abc"));
        // Removing "ba" from "abab" leaves "a" + "b", so only text outside the match survives.
        QCOMPARE(quill::removeSubString(QStringLiteral("abab"), QStringLiteral("ba")),
                 QStringLiteral("ab"));
        QCOMPARE(quill::addString(QStringLiteral("a"), QString()), QStringLiteral("a"));
        // An empty string passes containsOnlyNumbers, while Arabic-Indic digits fail because only
        // ASCII digits count.
        QVERIFY(quill::containsOnlyNumbers(QString()));
        QVERIFY(!quill::containsOnlyNumbers(QStringLiteral("١٢"))); // only ASCII digits
        QVERIFY(quill::containsOnlyLetters(QStringLiteral("空调abc")));
        QVERIFY(quill::containsOnlyNumbersAndLetters(QStringLiteral("a1空")));
        QVERIFY(!quill::containsOnlyNumbersAndLetters(QStringLiteral("a 1")));
        // The split is on single spaces, so a double space yields an empty element between "a" and
        // "b".
        QCOMPARE(quill::getArray(QStringLiteral("a  b")),
                 (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}));
        QCOMPARE(quill::getStringFromArray({QStringLiteral("a"), QStringLiteral("b")}),
                 QStringLiteral("a b"));
        QVERIFY(!quill::isInThisarray(QStringLiteral("a"), {}));
    }

    void dataAndUrls() {
        // Space, non-ASCII characters and '%' are percent-encoded, while '/', '?', '=' and '&' are
        // kept as they are.
        QCOMPARE(quill::getUTF8String(QStringLiteral("a b/温?x=1&y=%")),
                 QStringLiteral("a%20b/%E6%B8%A9?x=1&y=%25"));
        QCOMPARE(quill::convertToData(QStringLiteral("温")), QByteArray("\xe6\xb8\xa9"));
        // Undecodable UTF-8 gives null, but empty data gives an empty, non-null string.
        QVERIFY(quill::getStringFromData(QByteArray("\xff\xfe", 2)).isNull());
        QCOMPARE(quill::getStringFromData(QByteArray()), QStringLiteral(""));
        QVERIFY(!quill::getStringFromData(QByteArray()).isNull());
    }

    void patterns_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("email");
        QTest::addColumn<bool>("phone");
        QTest::addColumn<bool>("url");
        QTest::newRow("email") << QStringLiteral("a.b@c.org") << true << false << false;
        // The six-letter top-level domain is rejected, so the email pattern caps the domain
        // length.
        QTest::newRow("email with long tld")
            << QStringLiteral("a@b.museum") << false << false << false;
        QTest::newRow("mobile") << QStringLiteral("13812345678") << false << true << false;
        // A leading 0 before the eleven mobile digits is accepted, but the 154 prefix and a
        // twelfth digit are not.
        QTest::newRow("mobile with 0") << QStringLiteral("015912345678") << false << true << false;
        QTest::newRow("unlisted prefix")
            << QStringLiteral("15412345678") << false << false << false;
        QTest::newRow("mobile too long")
            << QStringLiteral("138123456789") << false << false << false;
        QTest::newRow("url") << QStringLiteral("http://x/y?z") << false << false << true;
        QTest::newRow("url with blank") << QStringLiteral("http://x y") << false << false << false;
    }
    void patterns() {
        QFETCH(QString, text);
        QFETCH(bool, email);
        QFETCH(bool, phone);
        QFETCH(bool, url);
        QCOMPARE(quill::isValidEmail(text), email);
        QCOMPARE(quill::isVAlidPhoneNumber(text), phone);
        QCOMPARE(quill::isValidUrl(text), url);
    }
};

QTEST_GUILESS_MAIN(TestQuill)
#include "tst_Quill.moc"
