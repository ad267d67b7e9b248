// The schedule screens' model on its own: the words of a row, the unit list's next run and the
// storage of one unit's entries, with a fixed zone and "now" and no window.
#include "schedule/RunLog.h"
#include "schedule/ScheduleStore.h"
#include "schedule/ui/ScheduleWords.h"
#include "schedule/ui/UnitNextRun.h"
#include "schedule/ui/UnitSchedules.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace splitac;
using schedule::Days;
using schedule::RunLog;
using schedule::ScheduleClock;
using schedule::ScheduleEntry;
using schedule::ScheduleStore;
using schedule::UnitKey;
using schedule::ui::ScheduleContext;
using schedule::ui::ScheduleRows;
using schedule::ui::ScheduleWords;
using schedule::ui::UnitNextRun;
using schedule::ui::UnitSchedules;

namespace {

// China keeps no summer time: local times here are plain.
const QTimeZone Zone("Asia/Shanghai");
// Monday 2 March 2026, 06:00 local.
const QDateTime Now(QDate(2026, 3, 2), QTime(6, 0), Zone);
// Two units that differ only in their EUI text and share the station; the tests keep Bedroom's
// entries in the same store as Living's to check that a view of Living leaves them out.
const UnitKey Living{QStringLiteral("0006F000A9730100"), QStringLiteral("01")};
const UnitKey Bedroom{QStringLiteral("0006F000A9730101"), QStringLiteral("01")};

// Builds an entry whose only setting is power. The other settings keep whatever a default
// ScheduleEntry holds, which the problem rows rely on when they clear or add settings.
ScheduleEntry entry(const QString &id, const UnitKey &unit, Days days, QTime at,
                    std::optional<bool> power, bool enabled = true) {
    ScheduleEntry e;
    e.id = id;
    e.unit = unit;
    e.days = std::move(days);
    e.at = at;
    e.settings.power = power;
    e.enabled = enabled;
    return e;
}

// Derives the context from a defaults.json path inside the given temporary folder, so each test
// gets files of its own. Zone and now are pinned so the next-run words don't depend on the
// machine's clock or zone; now hands out the UTC form of the fixed Monday 06:00.
ScheduleContext contextIn(const QTemporaryDir &dir) {
    ScheduleContext context =
        ScheduleContext::beside(dir.filePath(QStringLiteral("defaults.json")));
    context.timeZone = Zone;
    context.now = [] { return Now.toUTC(); };
    return context;
}

} // namespace

class TestUnitSchedules : public QObject {
    Q_OBJECT
private slots:
    // Days are given as Qt::DayOfWeek numbers, Monday 1 through Sunday 7. The fourth row lists
    // Friday, Monday, Wednesday yet expects Monday first, so daysText orders by weekday, not by
    // insertion. The full week, Monday to Friday, and Saturday with Sunday each collapse to one
    // word.
    void daysReadAsAPersonSaysThem_data() {
        QTest::addColumn<QList<int>>("days");
        QTest::addColumn<QString>("text");
        QTest::newRow("every day") << QList<int>{1, 2, 3, 4, 5, 6, 7} << QStringLiteral("每天");
        QTest::newRow("weekdays") << QList<int>{1, 2, 3, 4, 5} << QStringLiteral("工作日");
        QTest::newRow("weekend") << QList<int>{6, 7} << QStringLiteral("周末");
        QTest::newRow("some, in week order")
            << QList<int>{5, 1, 3} << QStringLiteral("周一 周三 周五");
        QTest::newRow("sunday alone") << QList<int>{7} << QStringLiteral("周日");
    }
    // The column is a plain QList<int>; each number is cast back to the weekday enum before it
    // enters the set.
    void daysReadAsAPersonSaysThem() {
        QFETCH(QList<int>, days);
        QFETCH(QString, text);
        Days set;
        for (const int day : days)
            set.insert(Qt::DayOfWeek(day));
        QCOMPARE(ScheduleWords::daysText(set), text);
    }

    // settingsText lists power on first, then mode, temperature and speed. The degree mark after
    // 24 is U+02DA, not the usual U+00B0, so the expected text must hold that exact code point.
    // mainSettingText gives the power word while power is set.
    void settingsReadInTheOrderTheyAreSent() {
        schedule::ScheduleSettings settings;
        settings.power = true;
        settings.mode = 4;
        settings.temperature = 24;
        settings.speed = 3;
        QCOMPARE(ScheduleWords::settingsText(settings),
                 QStringLiteral("开机 · 制冷 · 24\u02DAC · 高风速"));
        QCOMPARE(ScheduleWords::mainSettingText(settings), QStringLiteral("开机"));
        settings.power = false; // switched off last, after the others took
        QCOMPARE(ScheduleWords::settingsText(settings),
                 QStringLiteral("制冷 · 24\u02DAC · 高风速 · 关机"));
        // With power unset, the main setting falls back to the mode word, which comes ahead of
        // temperature and speed.
        settings.power.reset();
        QCOMPARE(ScheduleWords::mainSettingText(settings), QStringLiteral("制冷"));
    }

    // problemOf yields an empty string for an acceptable entry, here one with an empty id and a
    // single day. Each bad row copies the good entry and breaks one thing. Clearing settings with
    // {} drops power too, leaving no setting at all. 15 and 31 sit one degree outside each end of
    // the allowed span and share one message.
    void theFormsProblemsAreToldInItsWords_data() {
        QTest::addColumn<ScheduleEntry>("entry");
        QTest::addColumn<QString>("problem");
        const ScheduleEntry good =
            entry(QString(), Living, {Qt::Monday}, QTime(7, 30), std::optional(true));
        QTest::newRow("new and whole") << good << QString();
        ScheduleEntry noDay = good;
        noDay.days.clear();
        QTest::newRow("no day") << noDay << QStringLiteral("请至少选择一天");
        ScheduleEntry noSetting = good;
        noSetting.settings = {};
        QTest::newRow("no setting") << noSetting << QStringLiteral("请至少选择一项设置");
        ScheduleEntry tooWarm = good;
        tooWarm.settings.temperature = 31;
        QTest::newRow("31 degrees") << tooWarm << QStringLiteral("设定温度应在16至30度之间");
        ScheduleEntry tooCold = good;
        tooCold.settings.temperature = 15;
        QTest::newRow("15 degrees") << tooCold << QStringLiteral("设定温度应在16至30度之间");
    }
    void theFormsProblemsAreToldInItsWords() {
        QFETCH(ScheduleEntry, entry);
        QFETCH(QString, problem);
        QCOMPARE(ScheduleWords::problemOf(entry), problem);
    }

    // Now is Monday 06:00. An every-day 07:30 entry is still ahead today, so only the time is
    // shown; 05:00 has passed, so the next run is Tuesday and the weekday is added. In the third
    // row Wednesday 22:00 is 2 days 16 h away and Friday 08:00 is 4 days 2 h away, so the
    // later-listed Wednesday wins: list order doesn't matter.
    void theListRowShowsTheUnitsNextRun_data() {
        QTest::addColumn<QList<ScheduleEntry>>("entries");
        QTest::addColumn<QString>("text");
        const Days everyDay{Qt::Monday, Qt::Tuesday,  Qt::Wednesday, Qt::Thursday,
                            Qt::Friday, Qt::Saturday, Qt::Sunday};
        QTest::newRow("later today")
            << QList{entry(QStringLiteral("a"), Living, everyDay, QTime(7, 30), true)}
            << QStringLiteral("07:30 开机");
        QTest::newRow("passed today: tomorrow, with its weekday")
            << QList{entry(QStringLiteral("a"), Living, everyDay, QTime(5, 0), false)}
            << QStringLiteral("周二 05:00 关机");
        QTest::newRow("the sooner of two")
            << QList{entry(QStringLiteral("a"), Living, {Qt::Friday}, QTime(8, 0), true),
                     entry(QStringLiteral("b"), Living, {Qt::Wednesday}, QTime(22, 0), false)}
            << QStringLiteral("周三 22:00 关机");
        QTest::newRow("another unit's entries are not this one's")
            << QList{entry(QStringLiteral("a"), Bedroom, everyDay, QTime(7, 30), true)}
            << QString();
        QTest::newRow("only a disabled entry")
            << QList{entry(QStringLiteral("a"), Living, everyDay, QTime(7, 30), true, false)}
            << QString();
        QTest::newRow("none") << QList<ScheduleEntry>{} << QString();
    }
    void theListRowShowsTheUnitsNextRun() {
        QFETCH(QList<ScheduleEntry>, entries);
        QFETCH(QString, text);
        // textOf gets every entry and the unit and filters them itself. The clock carries the
        // zone, while now is passed in UTC.
        QCOMPARE(UnitNextRun::textOf(entries, Living, ScheduleClock(Zone), Now.toUTC()), text);
    }

    // The outcomes are RunLog's own constants. An empty string means no outcome is recorded after
    // the start, which the row reads as still running.
    void rowsTellEachEntrysLastOutcome_data() {
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("text");
        QTest::newRow("done") << RunLog::Done << QStringLiteral("上次 已执行 03-01 07:30");
        QTest::newRow("kept other")
            << RunLog::KeptOther << QStringLiteral("上次 设备保持其他值 03-01 07:30");
        QTest::newRow("unreachable")
            << RunLog::Unreachable << QStringLiteral("上次 无法连接 03-01 07:30");
        QTest::newRow("refused") << RunLog::Refused << QStringLiteral("上次 被拒绝 03-01 07:30");
        QTest::newRow("skipped") << RunLog::Skipped << QStringLiteral("上次 已跳过 03-01 07:30");
        QTest::newRow("started, no outcome yet")
            << QString() << QStringLiteral("上次 执行中 03-01 07:30");
    }
    // The first entry started at 07:30 on the Sunday before Now, and its outcome came 20 s later.
    // The row still shows 07:30, so the shown time is the start or due time (one instant here),
    // not the outcome's.
    void rowsTellEachEntrysLastOutcome() {
        QFETCH(QString, outcome);
        QFETCH(QString, text);
        QTemporaryDir dir;
        const ScheduleContext context = contextIn(dir);
        const Days weekend{Qt::Saturday, Qt::Sunday};
        const QList<ScheduleEntry> stored{
            entry(QStringLiteral("ran"), Living, {Qt::Sunday, Qt::Tuesday}, QTime(7, 30), true),
            entry(QStringLiteral("new"), Living, weekend, QTime(9, 0), false, false),
            entry(QStringLiteral("theirs"), Bedroom, weekend, QTime(9, 0), true)};
        // The callback ignores what is stored and returns the whole list to write.
        QVERIFY(!ScheduleStore(context.schedulesFilePath()).modify([&](auto &) {
            return std::optional(stored);
        }));
        {
            // The block ends the log's life before UnitSchedules reads the same file.
            RunLog log(context.runLogFilePath());
            QVERIFY(!log.open());
            const QDate sunday(2026, 3, 1);
            const QDateTime due = QDateTime(sunday, QTime(7, 30), Zone).toUTC();
            QVERIFY(!log.recordStarted(QStringLiteral("ran"), sunday, due, due));
            if (!outcome.isEmpty())
                QVERIFY(
                    !log.recordOutcome(QStringLiteral("ran"), sunday, due.addSecs(20), outcome));
        }

        // Only Living's two entries become rows, with the one that ran first. Its days, Sunday and
        // Tuesday, read Tuesday first in Monday-first order. From Monday 06:00 Sunday has passed,
        // so its next run is Tuesday 07:30.
        UnitSchedules schedules(context, Living);
        QVERIFY(!schedules.reload());
        const QList<ScheduleRows::Row> rows = schedules.rows();
        QCOMPARE(rows.size(), 2); // the bedroom's entry is not the living room's
        QCOMPARE(rows[0].time, QStringLiteral("07:30"));
        QCOMPARE(rows[0].days, QStringLiteral("周二 周日"));
        QCOMPARE(rows[0].settings, QStringLiteral("开机"));
        QCOMPARE(rows[0].nextRun, QStringLiteral("下次 周二 07:30"));
        QCOMPARE(rows[0].lastRun, text);
        QVERIFY(rows[0].enabled);
        // A disabled entry shows the stopped word instead of a next run. Since the log has nothing
        // for it, it also shows the not-yet-run word.
        QCOMPARE(rows[1].nextRun, QStringLiteral("已停用"));
        QCOMPARE(rows[1].lastRun, QStringLiteral("尚未执行"));
        QVERIFY(!rows[1].enabled);
        // The spoken text carries the last-run words as well.
        QVERIFY(rows[0].spoken().contains(text));
    }

    void changesAreStoredBesideTheDeviceListAndKeepOtherUnitsEntries() {
        QTemporaryDir dir;
        const ScheduleContext context = contextIn(dir);
        const ScheduleStore store(context.schedulesFilePath());
        const ScheduleEntry theirs =
            entry(QStringLiteral("theirs"), Bedroom, {Qt::Monday}, QTime(9, 0), true);
        // The store starts with Bedroom's entry only, so Living's view begins empty and every
        // write must keep that entry.
        QVERIFY(!store.modify([&](auto &) { return std::optional(QList{theirs}); }));

        UnitSchedules schedules(context, Living);
        QVERIFY(!schedules.reload());
        QVERIFY(schedules.entries().isEmpty());
        // A new entry gets a fresh id and this unit, whatever the form held.
        ScheduleEntry added = entry(QString(), Bedroom, {Qt::Friday}, QTime(7, 30), true);
        QString id;
        // save hands the new id back through the pointer. The new entry is appended after
        // Bedroom's, which is why the later checks read index 1.
        QVERIFY(!schedules.save(added, &id));
        QVERIFY(!id.isEmpty());
        QCOMPARE(schedules.entries().size(), 1);
        QCOMPARE(schedules.entries()[0].unit, Living);
        QCOMPARE(store.load().entries.size(), 2);

        // Saving an edited copy with the same id changes that entry in place rather than adding
        // one.
        ScheduleEntry edited = *schedules.entry(id);
        edited.at = QTime(8, 15);
        QVERIFY(!schedules.save(edited));
        QCOMPARE(store.load().entries[1].at, QTime(8, 15));
        QVERIFY(!schedules.setEnabled(id, false));
        QVERIFY(!store.load().entries[1].enabled);

        // A problem is told before anything is written.
        edited.days.clear();
        const platform::Error bad = schedules.save(edited);
        // The failing save reports BadEntry with problemOf's words as its description.
        QCOMPARE(bad.code(), qint64(UnitSchedules::BadEntry));
        QCOMPARE(bad.localizedDescription(), QStringLiteral("请至少选择一天"));
        QCOMPARE(store.load().entries[1].at, QTime(8, 15));

        QVERIFY(!schedules.remove(id));
        // After removal only Bedroom's entry is left, compared whole.
        QCOMPARE(store.load().entries, QList{theirs});
        // Gone meanwhile (another program removed it): said, and nothing written.
        const platform::Error gone = schedules.setEnabled(id, true);
        QCOMPARE(gone.code(), qint64(UnitSchedules::EntryGone));
        QCOMPARE(store.load().entries, QList{theirs});
    }
};

QTEST_GUILESS_MAIN(TestUnitSchedules)
#include "tst_UnitSchedules.moc"
