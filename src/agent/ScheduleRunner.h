#pragma once

#include "agent/ScheduledDelivery.h"
#include "platform/FileStamp.h"
#include "schedule/RunLog.h"
#include "schedule/ScheduleClock.h"
#include "schedule/ScheduleStore.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace splitac::agent {

class UnitWatcher;

// Runs the schedule entries of the watched units: at each tick it reads the schedules file
// (again only when it changed), drops the entries of units no longer in the list, asks the clock
// which occurrences are due, records each as started in the run log before anything is sent, and
// delivers its settings through the unit's watcher with a lifetime; the outcome goes into the run
// log. At start, runs found started without an outcome (the agent stopped meanwhile) are resumed
// for what is left of their lifetime, or recorded as unreachable when it is over; occurrences due
// since the last agent's last look are run or recorded as skipped, as the clock says.
class ScheduleRunner final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScheduleRunner)
public:
    static constexpr std::chrono::milliseconds DefaultTickInterval{20'000};
    static constexpr std::chrono::milliseconds DeliveryLifetime{10 * 60 * 1000};
    // How far back a start looks for occurrences missed while no agent ran.
    static constexpr std::chrono::hours MissedLookBack{7 * 24};

    using Now = std::function<QDateTime()>;
    using Watchers = std::function<QList<UnitWatcher *>()>;
    // The units of the device list as stored now; nothing when the list cannot be read.
    using StoredUnits = std::function<std::optional<QList<schedule::UnitKey>>()>;

    // log must be open and outlive the runner; now answers the current time (UTC). Entries are
    // delivered through the watchers; those of units no longer stored are dropped.
    ScheduleRunner(QString schedulesFilePath, schedule::RunLog &log, schedule::ScheduleClock clock,
                   Now now, Watchers watchers, StoredUnits storedUnits, QObject *parent = nullptr);
    ~ScheduleRunner() override;

    void setTickInterval(std::chrono::milliseconds interval) { tickInterval_ = interval; }
    void setLifetime(std::chrono::milliseconds lifetime) { lifetime_ = lifetime; }

    // Resumes unfinished runs, ticks now and then every tick interval.
    void start();
    // Stops ticking; deliveries on their way are given up (logged), their runs stay unfinished.
    void stop();
    void tick();

    qsizetype deliveriesUnderWay() const { return deliveries_.size(); }

signals:
    void runFinished(const QString &entryId, const QString &outcome);

private:
    UnitWatcher *watcherOf(const schedule::UnitKey &unit) const;
    void resumeUnfinished();
    // The schedules file's entries, from the last read while the file is unchanged.
    schedule::ScheduleStore::LoadResult loadSchedules();
    void deliver(const schedule::ScheduleEntry &entry, QDate localDate,
                 std::chrono::milliseconds lifetime);
    // Removes runs older than the history keeps, once a day.
    void pruneRuns(const QDateTime &now);
    void onDeliveryFinished(ScheduledDelivery *delivery, const QString &outcome);

    schedule::ScheduleStore store_;
    std::optional<platform::FileStamp> schedulesStamp_;
    schedule::ScheduleStore::LoadResult schedules_;
    schedule::RunLog &log_;
    schedule::ScheduleClock clock_;
    Now now_;
    Watchers watchers_;
    StoredUnits storedUnits_;
    QTimer tickTimer_;
    std::chrono::milliseconds tickInterval_ = DefaultTickInterval;
    std::chrono::milliseconds lifetime_ = DeliveryLifetime;
    QDateTime lastChecked_;
    QDateTime lastPruned_;
    QString lastStoreProblem_;
    std::vector<std::unique_ptr<ScheduledDelivery>> deliveries_;
};

} // namespace splitac::agent
