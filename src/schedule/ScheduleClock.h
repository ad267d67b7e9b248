#pragma once

#include "schedule/ScheduleEntry.h"
#include "schedule/StartedRuns.h"

#include <QDateTime>
#include <QList>
#include <QTimeZone>

#include <chrono>
#include <optional>

namespace splitac::schedule {

// Says when weekly entries are due, in one time zone (the system's in production, any in tests).
// Pure: every answer depends on the arguments only, "now" included.
//
// An entry's local time on a date maps to one instant. On the day the clocks go forward a time
// inside the skipped hour is due at the first minute after the gap (02:30 -> 03:00); on the day
// they go back a time inside the repeated hour is due at its first occurrence only.
class ScheduleClock final {
public:
    // An occurrence missed by at most this long is still run; an older one is skipped.
    static constexpr std::chrono::minutes CatchUpWindow{15};

    explicit ScheduleClock(QTimeZone zone);

    const QTimeZone &timeZone() const { return zone_; }

    // The instant (UTC) the entry is due on this local date, or nothing when the date is not one
    // of its days.
    std::optional<QDateTime> dueOn(const ScheduleEntry &entry, QDate localDate) const;

    // The first instant strictly after `after` at which the entry is due; nothing for a disabled
    // entry or one without days.
    std::optional<QDateTime> nextRun(const ScheduleEntry &entry, const QDateTime &after) const;

    // One occurrence found due by due().
    struct Occurrence {
        enum class Action { Run, Skip };
        QString entryId;
        QDate localDate; // the date it was due on, for StartedRuns
        QDateTime due;   // UTC
        Action action = Action::Run;
        QString reason; // for a skipped one: why
        bool operator==(const Occurrence &other) const = default;
    };

    // The occurrences of the enabled entries due after lastChecked and at the latest at now,
    // oldest first, leaving out those already started. Each is to run when now is at most
    // CatchUpWindow past its due time, to be skipped (with the reason) when later.
    QList<Occurrence> due(const QList<ScheduleEntry> &entries, const QDateTime &lastChecked,
                          const QDateTime &now, const StartedRuns &started) const;

private:
    QTimeZone zone_;
};

} // namespace splitac::schedule
