#pragma once

#include "schedule/ScheduleClock.h"
#include "schedule/ScheduleEntry.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace splitac::schedule::ui {

// What the unit list shows of a unit's schedules: its next run as "07:30 开机" (the time and the
// entry's main setting), with the weekday for a day other than today ("周二 07:30 开机").
class UnitNextRun final {
public:
    UnitNextRun() = delete;

    // Empty when the unit has no enabled entry.
    static QString textOf(const QList<ScheduleEntry> &entries, const UnitKey &unit,
                          const ScheduleClock &clock, const QDateTime &now);
};

} // namespace splitac::schedule::ui
