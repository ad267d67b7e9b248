/*
 * Finds the soonest next run among a unit's entries and writes it as a time, with a weekday when
 * the day is not today, followed by that entry's main setting, for example "周二 07:30 开机". An empty
 * text means that no entry of the unit had a next run.
 */
#include "schedule/ui/UnitNextRun.h"

#include "schedule/ui/ScheduleWords.h"

#include <optional>

namespace splitac::schedule::ui {

QString UnitNextRun::textOf(const QList<ScheduleEntry> &entries, const UnitKey &unit,
                            const ScheduleClock &clock, const QDateTime &now) {
    std::optional<QDateTime> soonest;
    const ScheduleEntry *first = nullptr;
    for (const ScheduleEntry &entry : entries) {
        if (entry.unit != unit)
            continue;
        const std::optional<QDateTime> next = clock.nextRun(entry, now);
        // The earlier entry of the file wins a tie.
        if (next && (!soonest || *next < *soonest)) {
            soonest = next;
            first = &entry;
        }
    }
    if (!first)
        return {};
    // Both instants are moved to the clock's zone so that whenText compares local dates.
    const QString when = ScheduleWords::whenText(soonest->toTimeZone(clock.timeZone()),
                                                 now.toTimeZone(clock.timeZone()));
    return when + u' ' + ScheduleWords::mainSettingText(first->settings);
}

} // namespace splitac::schedule::ui
