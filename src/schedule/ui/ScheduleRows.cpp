/*
 * Builds the display texts of a unit's schedule list from its entries, their last recorded runs
 * and a clock. rowsOf walks the entries once in their given order, skips entries of other units,
 * and fills each Row's time, day, setting, next-run and last-run texts. spoken joins those five
 * texts for a screen reader. All dates are written in the clock's zone.
 */
#include "schedule/ui/ScheduleRows.h"

#include "schedule/ui/ScheduleWords.h"

#include <QStringList>

namespace splitac::schedule::ui {

// The five texts are joined as they are, so an empty next-run text still leaves its separator.
QString ScheduleRows::Row::spoken() const {
    return QStringList{time, days, settings, nextRun, lastRun}.join(QStringLiteral(", "));
}

QList<ScheduleRows::Row> ScheduleRows::rowsOf(const QList<ScheduleEntry> &entries,
                                              const UnitKey &unit,
                                              const QHash<QString, RunLog::Run> &lastRuns,
                                              const ScheduleClock &clock, const QDateTime &now) {
    // whenText compares calendar dates, so both instants must be in the clock's zone; nextRun
    // itself gets the instant as passed.
    const QDateTime localNow = now.toTimeZone(clock.timeZone());
    QList<Row> rows;
    for (const ScheduleEntry &entry : entries) {
        if (entry.unit != unit)
            continue;
        Row row;
        row.id = entry.id;
        row.time = entry.at.toString(QStringLiteral("HH:mm"));
        row.days = ScheduleWords::daysText(entry.days);
        row.settings = ScheduleWords::settingsText(entry.settings);
        row.enabled = entry.enabled;
        // A disabled entry never asks the clock, and an enabled one with no next run keeps an
        // empty text. Example: an enabled workday entry at 07:30, with now Monday 08:00 local,
        // runs next on Tuesday at 07:30, a different date, so the text is "下次 周二 07:30".
        if (!entry.enabled) {
            row.nextRun = tr("已停用");
        } else if (const auto next = clock.nextRun(entry, now)) {
            row.nextRun = tr("下次 %1").arg(
                ScheduleWords::whenText(next->toTimeZone(clock.timeZone()), localNow));
        }
        if (const auto run = lastRuns.constFind(entry.id); run != lastRuns.cend()) {
            // When it was due, so an outcome of days ago does not read as today's.
            row.lastRun = tr("上次 %1 %2")
                              .arg(ScheduleWords::outcomeText(run->outcome),
                                   run->due.toTimeZone(clock.timeZone())
                                       .toString(QStringLiteral("MM-dd HH:mm")));
        } else {
            row.lastRun = tr("尚未执行");
        }
        rows << row;
    }
    return rows;
}

} // namespace splitac::schedule::ui
