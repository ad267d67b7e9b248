/*
 * Table-driven tests of the registry::legal checks for a port, a dotted IPv4 address, a station
 * and an EUI of hex digits, and a digits-only string. The rows pin down edge cases: empty input,
 * leading zeros, saturation on overflow, whitespace and digits outside ASCII.
 */
#include "registry/Legal.h"

#include <QTest>

using namespace splitac::registry;

class TestLegal : public QObject {
    Q_OBJECT
private slots:
    // A value of -1 means the row skips the saturatedIntValue check. Otherwise it is the expected
    // parsed number, even for an illegal port such as 65536.
    void ports_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("legal");
        QTest::addColumn<int>("value");
        QTest::newRow("0") << "0" << true << 0;
        QTest::newRow("80") << "80" << true << 80;
        QTest::newRow("0080 gives 80") << "0080" << true << 80;
        QTest::newRow("65535") << "65535" << true << 65535;
        QTest::newRow("empty is port 0") << "" << true << 0;
        QTest::newRow("65536") << "65536" << false << 65536;
        // The number overflows int, so the value saturates at 2147483647 rather than wrapping.
        QTest::newRow("saturates") << "99999999999" << false << 2147483647;
        QTest::newRow("80a") << "80a" << false << -1;
        QTest::newRow("-1") << "-1" << false << -1;
        QTest::newRow("space") << "80 " << false << -1;
        // Only ASCII digits count: full-width and Arabic-Indic digits are refused.
        QTest::newRow("full-width digits") << QStringLiteral("８０") << false << -1;
        QTest::newRow("arabic-indic digits") << QStringLiteral("٨٠") << false << -1;
    }
    void ports() {
        QFETCH(QString, text);
        QFETCH(bool, legal);
        QFETCH(int, value);
        QCOMPARE(legal::isLegalPort(text), legal);
        if (value >= 0)
            QCOMPARE(legal::saturatedIntValue(text), value);
    }

    // An address needs exactly four dot-separated components, each from 0 to 255, and an empty
    // component counts as 0. So "..." passes while "" and "1.2.3" do not.
    void addresses_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("legal");
        QTest::newRow("100.64.0.1") << "100.64.0.1" << true;
        QTest::newRow("255.255.255.255") << "255.255.255.255" << true;
        QTest::newRow("127.0.0.1") << "127.0.0.1" << true;
        QTest::newRow("leading zeros") << "010.000.0.001" << true;
        QTest::newRow("empty components count as 0") << "1..2.3" << true;
        QTest::newRow("three dots alone") << "..." << true;
        QTest::newRow("300") << "300.1.1.1" << false;
        QTest::newRow("256 in the last part") << "127.0.0.256" << false;
        QTest::newRow("256 in the first part") << "256.0.0.1" << false;
        QTest::newRow("three components") << "1.2.3" << false;
        QTest::newRow("five components") << "1.2.3.4.5" << false;
        QTest::newRow("trailing space") << "1.2.3.4 " << false;
        QTest::newRow("letters") << "a.b.c.d" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("huge component") << "99999999999.1.1.1" << false;
        QTest::newRow("negative") << "-1.1.1.1" << false;
    }
    void addresses() {
        QFETCH(QString, text);
        QFETCH(bool, legal);
        QCOMPARE(legal::isLegalIP(text), legal);
    }

    // A station must be exactly two hex digits, in either case. An EUI is accepted at both lengths
    // shown, 2 and 16, but not at the odd lengths 1, 3 or 15.
    void stationsAndEUIs_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("station");
        QTest::addColumn<bool>("eui");
        QTest::newRow("01") << "01" << true << true;
        QTest::newRow("fF") << "fF" << true << true;
        QTest::newRow("empty") << "" << false << false;
        QTest::newRow("one digit") << "1" << false << false;
        QTest::newRow("three digits") << "001" << false << false;
        QTest::newRow("0G") << "0G" << false << false;
        QTest::newRow("16 digits") << "0006F000A9730100" << false << true;
        QTest::newRow("odd EUI") << "0006F000A973010" << false << false;
        QTest::newRow("blank inside") << "00 6" << false << false;
        QTest::newRow("query characters") << "01&x=" << false << false;
    }
    void stationsAndEUIs() {
        QFETCH(QString, text);
        QFETCH(bool, station);
        QFETCH(bool, eui);
        QCOMPARE(legal::isLegalStation(text), station);
        QCOMPARE(legal::isLegalEUI(text), eui);
    }

    // The empty string counts as pure digits. A space or a sign does not.
    void pureDigits() {
        QVERIFY(legal::isPureNumandCharacters(QString()));
        QVERIFY(legal::isPureNumandCharacters(QStringLiteral("0123456789")));
        QVERIFY(!legal::isPureNumandCharacters(QStringLiteral("12 3")));
        QVERIFY(!legal::isPureNumandCharacters(QStringLiteral("+1")));
    }
};

QTEST_APPLESS_MAIN(TestLegal)
#include "tst_Legal.moc"
