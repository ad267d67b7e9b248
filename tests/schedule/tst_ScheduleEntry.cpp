/*
 * Table-driven checks of ScheduleEntry's two text parsers: parseDays turns comma lists, forward
 * ranges and the word daily into a set of days, and parseTime takes strict HH:MM text. Each data
 * function pairs an input with the expected result, where an empty string or an invalid QTime
 * marks input that must be refused. The paired test checks that the optional the parser returns
 * matches that expectation.
 */
#include "schedule/ScheduleEntry.h"

#include <QTest>

using namespace splitac::schedule;

class TestScheduleEntry final : public QObject {
    Q_OBJECT
private slots:
    void parseDays_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // empty: refused
        QTest::newRow("list") << "mon,wed,fri"
                              << "mon,wed,fri";
        // Order and repeats in the text don't count: the expected text lists each day once, Monday
        // first, so fri,mon,fri comes back as mon,fri.
        QTest::newRow("out of order, repeated") << "fri,mon,fri"
                                                << "mon,fri";
        QTest::newRow("range") << "mon-fri"
                               << "mon,tue,wed,thu,fri";
        QTest::newRow("range and day") << "mon,wed-fri"
                                       << "mon,wed,thu,fri";
        QTest::newRow("weekend") << "sat-sun"
                                 << "sat,sun";
        QTest::newRow("daily") << "daily"
                               << "mon,tue,wed,thu,fri,sat,sun";
        QTest::newRow("misspelt") << "mon,fryday"
                                  << "";
        // A range must run forward inside the week; fri-mon is refused rather than wrapped over
        // the weekend.
        QTest::newRow("backwards range") << "fri-mon"
                                         << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("empty item") << "mon,,tue"
                                    << "";
        // A range has exactly two ends, so a second dash makes the whole text invalid.
        QTest::newRow("three ends") << "mon-wed-fri"
                                    << "";
    }
    void parseDays() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QString why;
        const auto days = ScheduleEntry::parseDays(text, &why);
        // Success must match whether a result was expected. A success is checked by turning the
        // days back into text with describeDays, and a refusal must fill why with a reason.
        QCOMPARE(days.has_value(), !expected.isEmpty());
        if (days)
            QCOMPARE(ScheduleEntry::describeDays(*days), expected);
        else
            QVERIFY(!why.isEmpty());
    }

    void parseTime_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QTime>("expected"); // invalid: refused
        QTest::newRow("morning") << "07:30" << QTime(7, 30);
        QTest::newRow("midnight") << "00:00" << QTime(0, 0);
        QTest::newRow("last minute") << "23:59" << QTime(23, 59);
        QTest::newRow("hour 25") << "25:00" << QTime();
        // Hours stop at 23, so 24:00 is refused. The rows below show the text must be exactly two
        // digits, a colon and two digits.
        QTest::newRow("hour 24") << "24:00" << QTime();
        QTest::newRow("minute 60") << "12:60" << QTime();
        QTest::newRow("one digit") << "7:30" << QTime();
        QTest::newRow("seconds") << "07:30:00" << QTime();
        QTest::newRow("words") << "noon" << QTime();
    }
    void parseTime() {
        QFETCH(QString, text);
        QFETCH(QTime, expected);
        const auto time = ScheduleEntry::parseTime(text);
        QCOMPARE(time.has_value(), expected.isValid());
        if (time)
            QCOMPARE(*time, expected);
    }
};

QTEST_GUILESS_MAIN(TestScheduleEntry)
#include "tst_ScheduleEntry.moc"
