#pragma once

#include "platform/Error.h"
#include "schedule/RunLog.h"
#include "schedule/ScheduleEntry.h"
#include "schedule/ui/ScheduleContext.h"
#include "schedule/ui/ScheduleRows.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>

#include <functional>
#include <optional>

namespace splitac::schedule::ui {

// The schedule entries of one unit as the schedule screen shows and edits them: read from the
// schedules file with each entry's last run from the agent's history, and every change written
// through ScheduleStore::modify, so what other programs stored meanwhile is kept.
class UnitSchedules final {
    Q_DECLARE_TR_FUNCTIONS(UnitSchedules)
public:
    UnitSchedules(ScheduleContext context, UnitKey unit);

    const ScheduleContext &context() const { return context_; }
    const UnitKey &unit() const { return unit_; }

    // Reads the file and the last runs again. The error says why the file could not be read (it
    // was moved aside, or stays as it is); the entries are then none. Last runs that cannot be
    // read leave the rows without an outcome: the history is the agent's, not ours to fix.
    platform::Error reload();

    // This unit's entries as last read, in the file's order.
    const QList<ScheduleEntry> &entries() const { return entries_; }
    std::optional<ScheduleEntry> entry(const QString &id) const;
    QList<ScheduleRows::Row> rows() const;

    // Stores a new entry (empty id: it gets a fresh one) or puts an edited one in the place of
    // the stored entry with its id, then reads the file again; *storedId gets the entry's id.
    // Fails, storing nothing, when the entry has a problem, when the edited entry is no longer
    // stored or when the write fails.
    platform::Error save(ScheduleEntry entry, QString *storedId = nullptr);
    platform::Error remove(const QString &id);
    platform::Error setEnabled(const QString &id, bool enabled);

    // Whether a splitac-agent runs for this configuration folder, to run the entries.
    bool agentRunning() const;

    static const QString ErrorDomain;
    enum ErrorCode { EntryGone = 1, BadEntry = 2 };

private:
    // Applies change to the stored entry with this id; EntryGone when there is none.
    platform::Error
    changeEntry(const QString &id,
                const std::function<void(QList<ScheduleEntry> &, qsizetype)> &change);

    ScheduleContext context_;
    UnitKey unit_;
    QList<ScheduleEntry> entries_;
    QHash<QString, RunLog::Run> lastRuns_;
};

} // namespace splitac::schedule::ui
