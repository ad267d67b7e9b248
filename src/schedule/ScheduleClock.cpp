#include "schedule/ScheduleClock.h"

#include <algorithm>

namespace splitac::schedule {

namespace {

constexpr qint64 SecondsPerDay = 24 * 3600;

} // namespace

ScheduleClock::ScheduleClock(QTimeZone zone)
    : zone_(std::move(zone)) {}

std::optional<QDateTime> ScheduleClock::dueOn(const ScheduleEntry &entry, QDate localDate) const {
    if (!localDate.isValid() || !entry.at.isValid() ||
        !entry.days.contains(Qt::DayOfWeek(localDate.dayOfWeek())))
        return std::nullopt;
    // The wall-clock reading as if it were UTC; an instant shows it when the zone's offset at
    // that instant is exactly the one subtracted. A day holds at most one transition, so the
    // offsets a day before and a day after are the only ones to try.
    const QDateTime wall(localDate, entry.at, Qt::UTC);
    const int offsetBefore = zone_.offsetFromUtc(wall.addSecs(-SecondsPerDay));
    const int offsetAfter = zone_.offsetFromUtc(wall.addSecs(SecondsPerDay));
    std::optional<QDateTime> earliest;
    for (const int offset : {offsetBefore, offsetAfter}) {
        const QDateTime candidate = wall.addSecs(-offset);
        if (zone_.offsetFromUtc(candidate) == offset && (!earliest || candidate < *earliest))
            earliest = candidate; // in a repeated hour both match: the first one counts
    }
    if (earliest)
        return earliest;

    // The wall time falls in a gap (clocks went forward): due at the transition, the first
    // minute that exists after it. Between the two readings the offset changes once; find the
    // first minute with the new offset.
    qint64 low = wall.addSecs(-offsetAfter).toSecsSinceEpoch() / 60;   // still the old offset
    qint64 high = wall.addSecs(-offsetBefore).toSecsSinceEpoch() / 60; // already the new offset
    const auto hasNewOffset = [this, offsetAfter](qint64 minute) {
        return zone_.offsetFromUtc(QDateTime::fromSecsSinceEpoch(minute * 60, Qt::UTC)) ==
               offsetAfter;
    };
    while (high - low > 1) {
        const qint64 middle = low + (high - low) / 2;
        if (hasNewOffset(middle))
            high = middle;
        else
            low = middle;
    }
    return QDateTime::fromSecsSinceEpoch(high * 60, Qt::UTC);
}

std::optional<QDateTime> ScheduleClock::nextRun(const ScheduleEntry &entry,
                                                const QDateTime &after) const {
    if (!entry.enabled || entry.days.empty() || !after.isValid())
        return std::nullopt;
    // A day early too: a due time moved forward by a gap can still lie after `after`.
    const QDate today = after.toTimeZone(zone_).date();
    for (QDate date = today.addDays(-1); date <= today.addDays(8); date = date.addDays(1)) {
        const auto due = dueOn(entry, date);
        if (due && *due > after)
            return due;
    }
    return std::nullopt;
}

QList<ScheduleClock::Occurrence> ScheduleClock::due(const QList<ScheduleEntry> &entries,
                                                    const QDateTime &lastChecked,
                                                    const QDateTime &now,
                                                    const StartedRuns &started) const {
    QList<Occurrence> found;
    if (!lastChecked.isValid() || !now.isValid() || now <= lastChecked)
        return found;
    const QDate first = lastChecked.toTimeZone(zone_).date().addDays(-1);
    const QDate last = now.toTimeZone(zone_).date();
    for (const ScheduleEntry &entry : entries) {
        if (!entry.enabled)
            continue;
        for (QDate date = first; date <= last; date = date.addDays(1)) {
            const auto due = dueOn(entry, date);
            if (!due || *due <= lastChecked || *due > now || started.contains(entry.id, date))
                continue;
            Occurrence occurrence{entry.id, date, due->toUTC(), Occurrence::Action::Run, {}};
            const qint64 lateSeconds = due->secsTo(now);
            if (lateSeconds > std::chrono::seconds(CatchUpWindow).count()) {
                occurrence.action = Occurrence::Action::Skip;
                occurrence.reason =
                    QStringLiteral("missed by %1 min, more than the %2 min an entry may be late")
                        .arg(lateSeconds / 60)
                        .arg(CatchUpWindow.count());
            }
            found << occurrence;
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Occurrence &a, const Occurrence &b) { return a.due < b.due; });
    return found;
}

} // namespace splitac::schedule
