/*
 * Holds one unit's schedule entries and last runs as they were last read, and makes every change
 * through the schedules file. reload refills both caches. save, remove and setEnabled write
 * through ScheduleStore::modify and reload on success, so entry and rows read what is stored.
 * changeEntry is the shared path for changing an entry that exists, and it matches both id and
 * unit.
 */
#include "schedule/ui/UnitSchedules.h"

#include "schedule/AgentPresence.h"
#include "schedule/ScheduleClock.h"
#include "schedule/ScheduleStore.h"
#include "schedule/ui/ScheduleWords.h"

#include <QFileInfo>

namespace splitac::schedule::ui {

const QString UnitSchedules::ErrorDomain = QStringLiteral("splitac.schedule.ui");

UnitSchedules::UnitSchedules(ScheduleContext context, UnitKey unit)
    : context_(std::move(context))
    , unit_(std::move(unit)) {}

platform::Error UnitSchedules::reload() {
    // Cleared first, so a read that fails leaves empty caches rather than the previous ones.
    entries_.clear();
    lastRuns_.clear();
    const ScheduleStore::LoadResult loaded = ScheduleStore(context_.schedulesFilePath()).load();
    for (const ScheduleEntry &entry : loaded.entries) {
        if (entry.unit == unit_)
            entries_ << entry;
    }
    // No history yet is no reason to make one: the agent makes it when it first runs.
    if (QFileInfo::exists(context_.runLogFilePath())) {
        RunLog log(context_.runLogFilePath());
        platform::Error error = log.open();
        if (!error)
            lastRuns_ = log.lastRuns(&error);
        // A run log that cannot be read is only logged, not returned to the caller.
        if (error)
            qWarning("schedules: the last runs cannot be read: %s",
                     qPrintable(error.localizedDescription()));
    }
    // Only an unreadable schedules file counts as an error for the caller; any other load outcome
    // returns none.
    return loaded.outcome == ScheduleStore::LoadOutcome::Unreadable ? loaded.error
                                                                    : platform::Error();
}

std::optional<ScheduleEntry> UnitSchedules::entry(const QString &id) const {
    for (const ScheduleEntry &entry : entries_) {
        if (entry.id == id)
            return entry;
    }
    return std::nullopt;
}

QList<ScheduleRows::Row> UnitSchedules::rows() const {
    return ScheduleRows::rowsOf(entries_, unit_, lastRuns_, ScheduleClock(context_.timeZone),
                                context_.currentTime());
}

platform::Error UnitSchedules::save(ScheduleEntry entry, QString *storedId) {
    // The unit is set before the check, so an entry from a form is always stored under this
    // object's unit.
    entry.unit = unit_;
    if (const QString problem = ScheduleWords::problemOf(entry); !problem.isEmpty())
        return platform::Error::make(ErrorDomain, BadEntry, problem);
    platform::Error error;
    // An empty id means a new entry, which gets its id inside modify; because the lambda holds
    // entry by reference, that id is still set when storedId is filled. Otherwise the stored entry
    // with that id and unit is replaced whole.
    if (entry.id.isEmpty()) {
        error = ScheduleStore(context_.schedulesFilePath())
                    .modify([&entry](ScheduleStore::LoadResult &stored) {
                        entry.id = ScheduleStore::newId(stored);
                        stored.entries << entry;
                        return std::optional(stored.entries);
                    });
    } else {
        error = changeEntry(entry.id, [&entry](QList<ScheduleEntry> &entries, qsizetype at) {
            entries[at] = entry;
        });
    }
    if (error)
        return error;
    if (storedId)
        *storedId = entry.id;
    reload();
    return {};
}

platform::Error UnitSchedules::remove(const QString &id) {
    platform::Error error =
        changeEntry(id, [](QList<ScheduleEntry> &entries, qsizetype at) { entries.removeAt(at); });
    if (!error)
        reload();
    return error;
}

platform::Error UnitSchedules::setEnabled(const QString &id, bool enabled) {
    platform::Error error = changeEntry(id, [enabled](QList<ScheduleEntry> &entries, qsizetype at) {
        entries[at].enabled = enabled;
    });
    if (!error)
        reload();
    return error;
}

platform::Error
UnitSchedules::changeEntry(const QString &id,
                           const std::function<void(QList<ScheduleEntry> &, qsizetype)> &change) {
    bool found = false;
    platform::Error error =
        ScheduleStore(context_.schedulesFilePath())
            .modify([&](ScheduleStore::LoadResult &stored) -> std::optional<QList<ScheduleEntry>> {
                for (qsizetype at = 0; at < stored.entries.size(); ++at) {
                    // An entry of another unit that has the same id is not touched.
                    if (stored.entries[at].id != id || stored.entries[at].unit != unit_)
                        continue;
                    found = true;
                    change(stored.entries, at);
                    return stored.entries;
                }
                // When nothing matches, modify gets no list back; found stays false, and the check
                // below turns that into EntryGone.
                return std::nullopt;
            });
    if (!error && !found) {
        // Another program (splitac-ctl) removed it meanwhile.
        error = platform::Error::make(ErrorDomain, EntryGone, tr("该定时已不存在"));
        // Reloaded so that the vanished entry also leaves the cache.
        reload();
    }
    return error;
}

bool UnitSchedules::agentRunning() const {
    // Asked anew on every call; nothing is cached.
    return AgentPresence::runningAgent(context_.configFolder()).has_value();
}

} // namespace splitac::schedule::ui
