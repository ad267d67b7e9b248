#include "control/OrderCatalogue.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using splitac::control::OrderCatalogue;

Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<int>)

class TestOrderCatalogue : public QObject {
    Q_OBJECT
private slots:
    void orderTexts_data() {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("expected");
        QTest::newRow("state poll") << OrderCatalogue::StatePoll << QStringLiteral("0300000005");
        QTest::newRow("measurement poll")
            << OrderCatalogue::MeasurementPoll << QStringLiteral("04000D0003");
        QTest::newRow("power off") << OrderCatalogue::PowerOff << QStringLiteral("0600000000");
        QTest::newRow("power on") << OrderCatalogue::PowerOn << QStringLiteral("0600000001");
        QTest::newRow("mode automatic")
            << OrderCatalogue::ModeAutomaticOrder << QStringLiteral("0600010000");
        QTest::newRow("mode heating")
            << OrderCatalogue::ModeHeatingOrder << QStringLiteral("0600010001");
        QTest::newRow("mode drying")
            << OrderCatalogue::ModeDryingOrder << QStringLiteral("0600010002");
        QTest::newRow("mode cooling")
            << OrderCatalogue::ModeCoolingOrder << QStringLiteral("0600010004");
        QTest::newRow("mode fan only")
            << OrderCatalogue::ModeFanOnlyOrder << QStringLiteral("0600010006");
        QTest::newRow("speed automatic")
            << OrderCatalogue::SpeedAutomaticOrder << QStringLiteral("0600020000");
        QTest::newRow("speed medium")
            << OrderCatalogue::SpeedMediumOrder << QStringLiteral("0600020001");
        QTest::newRow("speed low") << OrderCatalogue::SpeedLowOrder << QStringLiteral("0600020002");
        QTest::newRow("speed high")
            << OrderCatalogue::SpeedHighOrder << QStringLiteral("0600020003");
    }

    void orderTexts() {
        QFETCH(QString, order);
        QFETCH(QString, expected);
        QCOMPARE(order, expected);
    }

    void fifteenTemperatureOrders() {
        const QStringList expected{QStringLiteral("0600030010"), QStringLiteral("0600030011"),
                                   QStringLiteral("0600030012"), QStringLiteral("0600030013"),
                                   QStringLiteral("0600030014"), QStringLiteral("0600030015"),
                                   QStringLiteral("0600030016"), QStringLiteral("0600030017"),
                                   QStringLiteral("0600030018"), QStringLiteral("0600030019"),
                                   QStringLiteral("060003001A"), QStringLiteral("060003001B"),
                                   QStringLiteral("060003001C"), QStringLiteral("060003001D"),
                                   QStringLiteral("060003001E")};
        QCOMPARE(OrderCatalogue::temperatureOrders(), expected);
        QCOMPARE(OrderCatalogue::TemperatureCount, 15);
        for (int row = 0; row < OrderCatalogue::TemperatureCount; ++row) {
            // Row r sets 16 + r degrees: value 0x10 + r.
            const int degrees = OrderCatalogue::MinimumTemperature + row;
            QCOMPARE(
                OrderCatalogue::temperatureOrder(row),
                std::optional(
                    QStringLiteral("060003%1").arg(degrees, 4, 16, QLatin1Char('0')).toUpper()));
        }
    }

    void temperatureOrderOfPickerRow_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<std::optional<QString>>("order");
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

    void speedStep_data() {
        QTest::addColumn<int>("speed");
        QTest::addColumn<std::optional<QString>>("order");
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

    void modeStep() {
        QFETCH(int, mode);
        QFETCH(std::optional<int>, next);
        QFETCH(std::optional<QString>, order);
        QCOMPARE(OrderCatalogue::nextMode(mode), next);
        QCOMPARE(OrderCatalogue::modeStepOrder(mode), order);
    }

    void modeStepVisitsEveryModeOnce() {
        QList<int> visited;
        int mode = OrderCatalogue::ModeAutomatic;
        for (int i = 0; i < 5; ++i) {
            mode = OrderCatalogue::nextMode(mode).value();
            visited << mode;
        }
        QCOMPARE(visited, (QList<int>{4, 2, 1, 6, 0}));
    }

    void everyOrderIsTenUpperCaseHexDigitsOfAKnownFunction() {
        const QStringList all = OrderCatalogue::allOrders();
        QCOMPARE(all.size(), 2 + 2 + 5 + 4 + 15);
        QCOMPARE(QSet<QString>(all.cbegin(), all.cend()).size(), all.size());
        static const QRegularExpression shape(QStringLiteral("^0[346][0-9A-F]{8}$"));
        for (const QString &order : all)
            QVERIFY2(shape.match(order).hasMatch(), qPrintable(order));
    }
};

QTEST_APPLESS_MAIN(TestOrderCatalogue)
#include "tst_OrderCatalogue.moc"
