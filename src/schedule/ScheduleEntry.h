#pragma once

#include "schedule/ScheduleSettings.h"

#include <QString>
#include <QTime>

#include <optional>
#include <set>

namespace splitac::schedule {

// Which unit an entry belongs to: its EUI and station, not its name, so a renamed unit keeps its
// entries.
struct UnitKey {
    QString eui;
    QString station;
    bool operator==(const UnitKey &other) const = default;
    auto operator<=>(const UnitKey &other) const = default;
};

using Days = std::set<Qt::DayOfWeek>;

// One weekly schedule entry: on these days of the week, at this local time (whole minutes),
// apply these settings to this unit, while enabled.
struct ScheduleEntry {
    QString id; // stable, unique within one schedules file
    UnitKey unit;
    Days days;
    QTime at; // hours and minutes; seconds are always 0
    ScheduleSettings settings;
    bool enabled = true;

    bool operator==(const ScheduleEntry &other) const = default;

    // Empty when the entry can be stored and run; otherwise why not.
    QString problem() const;

    // "mon".."sun".
    static QString dayName(Qt::DayOfWeek day);
    static std::optional<Qt::DayOfWeek> dayFromName(const QString &name);
    // "mon,tue,wed" in week order (Monday first).
    static QString describeDays(const Days &days);
    // "mon,wed,fri", "mon-fri", "sat-sun", "daily" or a mix ("mon,wed-fri"); nothing (and why
    // in *why) for an unknown day, an empty list or a range that runs backwards.
    static std::optional<Days> parseDays(const QString &text, QString *why);
    // "07:30": two-digit hours 00..23 and minutes 00..59; nothing for anything else.
    static std::optional<QTime> parseTime(const QString &text);
};

} // namespace splitac::schedule
