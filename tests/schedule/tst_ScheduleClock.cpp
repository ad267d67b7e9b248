/*
 * Pins ScheduleClock's calendar rules with fixed instants in two time zones. nextRun gives the
 * first run strictly after a given instant. due lists the occurrences between the last check and
 * now, marks each to run or skip, and leaves out entries already recorded as started on that local
 * date. The tables cover daylight-saving gaps, repeated hours where only the first instance
 * counts, a 15-minute grace for late checks, and leap days. A first test proves the dates used
 * really are the zones' transitions, and a last one walks whole transition days minute by minute.
 */
#include "schedule/ScheduleClock.h"

#include <QTest>

using namespace splitac::schedule;

namespace {

// Returns the parsed instant in UTC; every table row writes its instants with a trailing Z, so
// each reads directly as UTC.
QDateTime utc(const char *text) {
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

// Every entry made here shares one unit and powers it on. days and at must parse, since both
// optionals are dereferenced unchecked. The id defaults to "e1", which due() checks each
// occurrence against.
ScheduleEntry entry(const QString &days, const QString &at,
                    const QString &id = QStringLiteral("e1")) {
    ScheduleEntry e;
    e.id = id;
    e.unit = {QStringLiteral("0006F000A9730100"), QStringLiteral("1")};
    e.days = *ScheduleEntry::parseDays(days, nullptr);
    e.at = *ScheduleEntry::parseTime(at);
    e.settings.power = true;
    return e;
}

// "2026-12-14 run", "2026-12-13 skip" for each occurrence, to compare as a list.
QStringList describe(const QList<ScheduleClock::Occurrence> &occurrences) {
    QStringList lines;
    for (const auto &occurrence : occurrences) {
        lines << occurrence.localDate.toString(Qt::ISODate) + u' ' +
                     occurrence.due.toString(Qt::ISODate) +
                     (occurrence.action == ScheduleClock::Occurrence::Action::Run
                          ? QStringLiteral(" run")
                          : QStringLiteral(" skip"));
    }
    return lines;
}

} // namespace

class TestScheduleClock final : public QObject {
    Q_OBJECT
private slots:
    // The days the tables below rely on are the zones' 2026 transitions.
    void theTestedDaysAreTheZonesTransitions_data() {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<int>("offsetBefore");
        QTest::addColumn<int>("offsetAfter");
        QTest::newRow("Berlin forward") << "Europe/Berlin" << QDate(2026, 3, 29) << 3600 << 7200;
        QTest::newRow("Berlin back") << "Europe/Berlin" << QDate(2026, 10, 25) << 7200 << 3600;
        QTest::newRow("New York forward")
            << "America/New_York" << QDate(2026, 3, 8) << -5 * 3600 << -4 * 3600;
        QTest::newRow("New York back")
            << "America/New_York" << QDate(2026, 11, 1) << -4 * 3600 << -5 * 3600;
    }
    // On each transition day the offset is the old one at local midnight and the new one at noon,
    // and noon of the day before still has the old one. A time-zone database that disagreed fails
    // here rather than further down in the tables.
    void theTestedDaysAreTheZonesTransitions() {
        QFETCH(QString, zone);
        QFETCH(QDate, day);
        QFETCH(int, offsetBefore);
        QFETCH(int, offsetAfter);
        const QTimeZone timeZone(zone.toLatin1());
        QVERIFY(timeZone.isValid());
        QCOMPARE(timeZone.offsetFromUtc(QDateTime(day, QTime(0, 0), timeZone)), offsetBefore);
        QCOMPARE(timeZone.offsetFromUtc(QDateTime(day, QTime(12, 0), timeZone)), offsetAfter);
        QCOMPARE(timeZone.offsetFromUtc(QDateTime(day.addDays(-1), QTime(12, 0), timeZone)),
                 offsetBefore);
    }

    void nextRun_data() {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("at");
        QTest::addColumn<QDateTime>("after");
        QTest::addColumn<QDateTime>("expected"); // invalid: no next run

        // Berlin is UTC+1 in December, so 07:30 local is 06:30Z; one minute earlier, the same
        // day's run is next.
        QTest::newRow("later the same day")
            << "Europe/Berlin"
            << "daily"
            << "07:30" << utc("2026-12-14T06:29:00Z") << utc("2026-12-14T06:30:00Z");
        // An instant equal to the run time does not count: nextRun looks strictly after it, so it
        // gives the next day.
        QTest::newRow("at its time: the next day")
            << "Europe/Berlin"
            << "daily"
            << "07:30" << utc("2026-12-14T06:30:00Z") << utc("2026-12-15T06:30:00Z");
        QTest::newRow("Sunday evening to Monday")
            << "Europe/Berlin"
            << "mon"
            << "07:30" << utc("2026-12-13T19:00:00Z") << utc("2026-12-14T06:30:00Z");
        // 2026-12-14 is a Monday; the Sunday 23:00 run comes six days later, at 22:00Z.
        QTest::newRow("Monday to Sunday")
            << "Europe/Berlin"
            << "sun"
            << "23:00" << utc("2026-12-14T06:00:00Z") << utc("2026-12-20T22:00:00Z");
        // New York is UTC−5 in December. Friday 13:00Z is 08:00 local, past 07:30, so the next
        // weekday run is Monday 07:30, which is 12:30Z.
        QTest::newRow("Friday after its time to Monday")
            << "America/New_York"
            << "mon-fri"
            << "07:30" << utc("2026-12-18T13:00:00Z") << utc("2026-12-21T12:30:00Z");
        // On 29 March Berlin clocks jump from 02:00 to 03:00. 02:00 and 02:30 do not exist, so
        // both run at 03:00 CEST (01:00Z), while 01:59 CET (00:59Z) and 03:00 keep their wall
        // times.
        QTest::newRow("Berlin forward: 02:30 runs at 03:00")
            << "Europe/Berlin"
            << "sun"
            << "02:30" << utc("2026-03-28T12:00:00Z") << utc("2026-03-29T01:00:00Z");
        QTest::newRow("Berlin forward: 02:00 runs at 03:00")
            << "Europe/Berlin"
            << "sun"
            << "02:00" << utc("2026-03-28T12:00:00Z") << utc("2026-03-29T01:00:00Z");
        QTest::newRow("Berlin forward: 01:59 stays")
            << "Europe/Berlin"
            << "sun"
            << "01:59" << utc("2026-03-28T12:00:00Z") << utc("2026-03-29T00:59:00Z");
        QTest::newRow("Berlin forward: 03:00 stays")
            << "Europe/Berlin"
            << "sun"
            << "03:00" << utc("2026-03-28T12:00:00Z") << utc("2026-03-29T01:00:00Z");
        // On 25 October Berlin passes through 02:00–03:00 twice; the first 02:30 is CEST, 00:30Z.
        // From exactly that instant the next run is a week later at 02:30 CET, 01:30Z, not the
        // second 02:30 of the same morning.
        QTest::newRow("Berlin back: the first 02:30")
            << "Europe/Berlin"
            << "sun"
            << "02:30" << utc("2026-10-24T12:00:00Z") << utc("2026-10-25T00:30:00Z");
        QTest::newRow("Berlin back: not the second 02:30")
            << "Europe/Berlin"
            << "sun"
            << "02:30" << utc("2026-10-25T00:30:00Z") << utc("2026-11-01T01:30:00Z");
        QTest::newRow("New York forward: 02:30 runs at 03:00")
            << "America/New_York"
            << "sun"
            << "02:30" << utc("2026-03-07T12:00:00Z") << utc("2026-03-08T07:00:00Z");
        // New York repeats 01:00–02:00 on 1 November. The first 01:30, in EDT, is 05:30Z, and from
        // there the next run is on the 8th at 01:30 EST, 06:30Z.
        QTest::newRow("New York back: the first 01:30")
            << "America/New_York"
            << "sun"
            << "01:30" << utc("2026-10-31T12:00:00Z") << utc("2026-11-01T05:30:00Z");
        QTest::newRow("New York back: not the second 01:30")
            << "America/New_York"
            << "sun"
            << "01:30" << utc("2026-11-01T05:30:00Z") << utc("2026-11-08T06:30:00Z");
        // 2028-02-29 is a Tuesday.
        QTest::newRow("Feb 29 of a leap year")
            << "Europe/Berlin"
            << "tue"
            << "08:00" << utc("2028-02-28T12:00:00Z") << utc("2028-02-29T07:00:00Z");
        QTest::newRow("Feb 28 to Mar 1 in a common year")
            << "Europe/Berlin"
            << "daily"
            << "08:00" << utc("2027-02-28T08:00:00Z") << utc("2027-03-01T07:00:00Z");
        // 04:30Z on 1 March 2028 is 23:30 EST on 29 February, exactly the run time, so the next
        // run is 23:30 on 1 March, 04:30Z on the 2nd.
        QTest::newRow("Feb 29 to Mar 1")
            << "America/New_York"
            << "daily"
            << "23:30" << utc("2028-03-01T04:30:00Z") << utc("2028-03-02T04:30:00Z");
    }
    void nextRun() {
        QFETCH(QString, zone);
        QFETCH(QString, days);
        QFETCH(QString, at);
        QFETCH(QDateTime, after);
        QFETCH(QDateTime, expected);
        const ScheduleClock clock{QTimeZone(zone.toLatin1())};
        const auto next = clock.nextRun(entry(days, at), after);
        QVERIFY(next.has_value());
        QCOMPARE(next->toUTC(), expected);
    }

    void aDisabledEntryHasNoNextRun() {
        const ScheduleClock clock{QTimeZone("Europe/Berlin")};
        ScheduleEntry disabled = entry(QStringLiteral("daily"), QStringLiteral("07:30"));
        disabled.enabled = false;
        QVERIFY(!clock.nextRun(disabled, utc("2026-12-14T06:00:00Z")).has_value());
    }

    void due_data() {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("at");
        QTest::addColumn<QDateTime>("lastChecked");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDate>("startedOn"); // invalid: nothing started yet
        QTest::addColumn<QStringList>("expected");

        const QDate none;
        QTest::newRow("on time") << "Europe/Berlin"
                                 << "daily"
                                 << "07:30" << utc("2026-12-14T06:29:00Z")
                                 << utc("2026-12-14T06:30:00Z") << none
                                 << QStringList{"2026-12-14 2026-12-14T06:30:00Z run"};
        QTest::newRow("not yet") << "Europe/Berlin"
                                 << "daily"
                                 << "07:30" << utc("2026-12-14T06:28:00Z")
                                 << utc("2026-12-14T06:29:59Z") << none << QStringList{};
        // The run is due at 06:30Z. Found 15 minutes late it still runs, and found 16 minutes late
        // it is reported as a skip, which fixes the grace at 15 minutes.
        QTest::newRow("missed by 15 min: runs")
            << "Europe/Berlin"
            << "daily"
            << "07:30" << utc("2026-12-14T06:00:00Z") << utc("2026-12-14T06:45:00Z") << none
            << QStringList{"2026-12-14 2026-12-14T06:30:00Z run"};
        QTest::newRow("missed by 16 min: skipped")
            << "Europe/Berlin"
            << "daily"
            << "07:30" << utc("2026-12-14T06:00:00Z") << utc("2026-12-14T06:46:00Z") << none
            << QStringList{"2026-12-14 2026-12-14T06:30:00Z skip"};
        // A window that spans a day yields one occurrence per day: yesterday's, a day late, is
        // skipped, and today's, ten minutes late, runs.
        QTest::newRow("stopped overnight: yesterday skipped, today runs")
            << "Europe/Berlin"
            << "daily"
            << "07:30" << utc("2026-12-13T05:00:00Z") << utc("2026-12-14T06:40:00Z") << none
            << QStringList{"2026-12-13 2026-12-13T06:30:00Z skip",
                           "2026-12-14 2026-12-14T06:30:00Z run"};
        // An entry already in StartedRuns for that local date yields nothing, not even a skip; a
        // start date of the day before does not block today's run.
        QTest::newRow("restart between due and done: not again")
            << "Europe/Berlin"
            << "daily"
            << "07:30" << utc("2026-12-14T06:29:00Z") << utc("2026-12-14T06:35:00Z")
            << QDate(2026, 12, 14) << QStringList{};
        QTest::newRow("started yesterday: today runs")
            << "Europe/Berlin"
            << "daily"
            << "07:30" << utc("2026-12-14T06:29:00Z") << utc("2026-12-14T06:35:00Z")
            << QDate(2026, 12, 13) << QStringList{"2026-12-14 2026-12-14T06:30:00Z run"};
        // 04:50Z is still Sunday 23:50 in New York; the Monday 00:05 run, 05:05Z, falls in the
        // window.
        QTest::newRow("Sunday night to Monday")
            << "America/New_York"
            << "mon"
            << "00:05" << utc("2026-12-14T04:50:00Z") << utc("2026-12-14T05:05:00Z") << none
            << QStringList{"2026-12-14 2026-12-14T05:05:00Z run"};
        QTest::newRow("Berlin forward: 02:30 due at 03:00")
            << "Europe/Berlin"
            << "sun"
            << "02:30" << utc("2026-03-29T00:50:00Z") << utc("2026-03-29T01:00:00Z") << none
            << QStringList{"2026-03-29 2026-03-29T01:00:00Z run"};
        // The window runs from 02:35 CEST to 02:35 CET and contains the second 02:30 (01:30Z),
        // which must not be due again.
        QTest::newRow("Berlin back: the repeated 02:30 is not due again")
            << "Europe/Berlin"
            << "sun"
            << "02:30" << utc("2026-10-25T00:35:00Z") << utc("2026-10-25T01:35:00Z") << none
            << QStringList{};
        // New York's gap runs from 02:00 to 03:00, so 02:15 is due at 03:00 EDT (07:00Z), and a
        // check one minute later still runs it.
        QTest::newRow("New York forward: 02:15 due at 03:00")
            << "America/New_York"
            << "sun"
            << "02:15" << utc("2026-03-08T06:55:00Z") << utc("2026-03-08T07:01:00Z") << none
            << QStringList{"2026-03-08 2026-03-08T07:00:00Z run"};
        // The window from 01:00 EDT to 01:40 EST holds both 01:30s. Only the first, 05:30Z, is
        // listed, and at 70 minutes late it is a skip.
        QTest::newRow("New York back: once, at the first 01:30")
            << "America/New_York"
            << "sun"
            << "01:30" << utc("2026-11-01T05:00:00Z") << utc("2026-11-01T06:40:00Z") << none
            << QStringList{"2026-11-01 2026-11-01T05:30:00Z skip"};
        QTest::newRow("Feb 29") << "Europe/Berlin"
                                << "tue"
                                << "08:00" << utc("2028-02-29T06:59:00Z")
                                << utc("2028-02-29T07:10:00Z") << none
                                << QStringList{"2028-02-29 2028-02-29T07:00:00Z run"};
    }
    void due() {
        QFETCH(QString, zone);
        QFETCH(QString, days);
        QFETCH(QString, at);
        QFETCH(QDateTime, lastChecked);
        QFETCH(QDateTime, now);
        QFETCH(QDate, startedOn);
        QFETCH(QStringList, expected);
        const ScheduleClock clock{QTimeZone(zone.toLatin1())};
        StartedRuns started;
        if (startedOn.isValid())
            started.insert(QStringLiteral("e1"), startedOn);
        const auto occurrences = clock.due({entry(days, at)}, lastChecked, now, started);
        QCOMPARE(describe(occurrences), expected);
        // Every occurrence here belongs to e1, and a reason is given exactly when the action is a
        // skip.
        for (const auto &occurrence : occurrences) {
            QCOMPARE(occurrence.entryId, QStringLiteral("e1"));
            QCOMPARE(occurrence.reason.isEmpty(),
                     occurrence.action == ScheduleClock::Occurrence::Action::Run);
        }
    }

    // A caller that checks every minute across a transition day, records each run as started
    // and is restarted (forgetting its last check) twice, starts every entry exactly once, at
    // its due time.
    void aWholeTransitionDayStartsEachEntryOnce_data() {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QDate>("day");
        QTest::newRow("Berlin forward") << "Europe/Berlin" << QDate(2026, 3, 29);
        QTest::newRow("Berlin back") << "Europe/Berlin" << QDate(2026, 10, 25);
        QTest::newRow("New York forward") << "America/New_York" << QDate(2026, 3, 8);
        QTest::newRow("New York back") << "America/New_York" << QDate(2026, 11, 1);
    }
    void aWholeTransitionDayStartsEachEntryOnce() {
        QFETCH(QString, zone);
        QFETCH(QDate, day);
        const QTimeZone timeZone(zone.toLatin1());
        const ScheduleClock clock(timeZone);
        QList<ScheduleEntry> entries;
        // 144 entries, one every ten minutes from 00:00 to 23:50, each with its minute count as
        // id.
        for (int minutes = 0; minutes < 24 * 60; minutes += 10)
            entries << entry(QStringLiteral("daily"),
                             QTime(0, 0).addSecs(minutes * 60).toString(QStringLiteral("HH:mm")),
                             QString::number(minutes));
        StartedRuns started;
        QHash<QString, QDateTime> startedAt;
        // Checks start one minute before local midnight, so the first window ends at midnight and
        // contains the 00:00 entry. They stop at the next local midnight, 23 hours later on a
        // forward day and 25 on a back day.
        const QDateTime start = QDateTime(day, QTime(0, 0), timeZone).toUTC().addSecs(-60);
        const QDateTime end = QDateTime(day.addDays(1), QTime(0, 0), timeZone).toUTC();
        QDateTime lastChecked = start;
        for (QDateTime now = start.addSecs(60); now < end; now = now.addSecs(60)) {
            for (const auto &occurrence : clock.due(entries, lastChecked, now, started)) {
                QCOMPARE(occurrence.action, ScheduleClock::Occurrence::Action::Run);
                QVERIFY2(!startedAt.contains(occurrence.entryId), qPrintable(occurrence.entryId));
                // Recording each run here is what stops the rewound windows from starting an entry
                // again. Whenever a check falls on minute 17, the next window reaches back ten
                // minutes over entries already started.
                started.insert(occurrence.entryId, occurrence.localDate);
                startedAt.insert(occurrence.entryId, now);
                // Each run must be reported at the check that first reaches its time. On a forward
                // day the entries from 02:00 to 02:50 therefore all arrive together at 03:00.
                QCOMPARE(occurrence.due, now);
            }
            // Restarts that forget the last check but read the started runs back.
            lastChecked = now.time().minute() == 17 ? now.addSecs(-10 * 60) : now;
        }
        // All 144 entries must have started.
        QCOMPARE(startedAt.size(), entries.size());
        // A wall time that exists once is started at that wall time; one in the gap at its end.
        for (const ScheduleEntry &e : std::as_const(entries)) {
            // On back days the repeated hour's entries must still show their own wall time, since
            // they start at its first instance.
            const QTime local = startedAt.value(e.id).toTimeZone(timeZone).time();
            QVERIFY2(local == e.at || (local == QTime(3, 0) && e.at.hour() == 2),
                     qPrintable(e.id + u' ' + local.toString()));
        }
    }
};

// No widgets are used, so QTEST_GUILESS_MAIN runs the tests under a QCoreApplication.
QTEST_GUILESS_MAIN(TestScheduleClock)
#include "tst_ScheduleClock.moc"
