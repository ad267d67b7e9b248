/*
 * Runs schedule entries at their due times. A timer calls tick, which reads the schedules file
 * (only when it has changed), drops entries whose unit has left the stored list, and asks the
 * clock which occurrences fell between the last look and now. Each such occurrence is recorded as
 * started in the run log, then delivered or skipped. Each delivery stays owned in deliveries_
 * until it emits finished; its outcome is then written to the log and runFinished is emitted.
 * start must come first: it sets the last look from the log and resumes runs left without an
 * outcome.
 */
#include "agent/ScheduleRunner.h"

#include "agent/UnitWatcher.h"
#include "registry/Device.h"

#include <algorithm>

namespace splitac::agent {

namespace {

QString runText(const QString &entryId, QDate localDate) {
    return QStringLiteral("entry %1 of %2").arg(entryId, localDate.toString(Qt::ISODate));
}

} // namespace

ScheduleRunner::ScheduleRunner(QString schedulesFilePath, schedule::RunLog &log,
                               schedule::ScheduleClock clock, Now now, Watchers watchers,
                               StoredUnits storedUnits, QObject *parent)
    : QObject(parent)
    , store_(std::move(schedulesFilePath))
    , log_(log)
    , clock_(std::move(clock))
    , now_(std::move(now))
    , watchers_(std::move(watchers))
    , storedUnits_(std::move(storedUnits)) {
    connect(&tickTimer_, &QTimer::timeout, this, &ScheduleRunner::tick);
}

ScheduleRunner::~ScheduleRunner() {
    stop();
}

void ScheduleRunner::start() {
    const QDateTime now = now_();
    // The agent's last look at the schedules, kept in the run log, tells what was missed while
    // no agent ran: those occurrences are run when still within the catch-up window, else
    // recorded as skipped, as far back as MissedLookBack. Without a last look (a first start) or
    // with one after now (the clock was set back), the look starts just before the window.
    platform::Error error;
    const QDateTime stored = log_.lastChecked(&error);
    if (error)
        qInfo().noquote() << QStringLiteral("schedule runs: %1").arg(error.localizedDescription());
    // Example: with a catch-up window of ten minutes, windowStart is eleven minutes before now;
    // the extra 60 s make the look reach a little before the window itself.
    const QDateTime windowStart =
        now.addSecs(-std::chrono::seconds(schedule::ScheduleClock::CatchUpWindow).count() - 60);
    // A stored look is clamped by MissedLookBack, so after a long pause the look begins
    // MissedLookBack before now rather than at the stored time.
    if (stored.isValid() && stored <= now)
        lastChecked_ = std::max(stored, now.addSecs(-std::chrono::seconds(MissedLookBack).count()));
    else
        lastChecked_ = windowStart;
    // Unfinished runs are resumed before the first tick, because the tick never starts an
    // occurrence the log already holds.
    resumeUnfinished();
    tick();
    tickTimer_.start(tickInterval_);
}

void ScheduleRunner::stop() {
    tickTimer_.stop();
    // Nothing is written to the log here, so these runs stay without an outcome and
    // resumeUnfinished picks them up at the next start.
    for (const auto &delivery : deliveries_) {
        qInfo().noquote() << QStringLiteral("%1: delivery given up on stopping, resumed at the "
                                            "next start while its lifetime lasts")
                                 .arg(runText(delivery->entryId(), delivery->localDate()));
    }
    deliveries_.clear();
}

// Matches on both EUI and station; returns null when no watcher has that unit.
UnitWatcher *ScheduleRunner::watcherOf(const schedule::UnitKey &unit) const {
    for (UnitWatcher *watcher : watchers_()) {
        const registry::Device &device = *watcher->unit();
        if (device.EUI() == unit.eui && device.station() == unit.station)
            return watcher;
    }
    return nullptr;
}

void ScheduleRunner::resumeUnfinished() {
    platform::Error error;
    const QList<schedule::RunLog::Run> unfinished = log_.unfinished(&error);
    // Without the list, nothing is resumed and no run is marked.
    if (error) {
        qInfo().noquote() << QStringLiteral("schedule runs: %1").arg(error.localizedDescription());
        return;
    }
    const schedule::ScheduleStore::LoadResult stored = loadSchedules();
    const QDateTime now = now_();
    for (const schedule::RunLog::Run &run : unfinished) {
        const auto entry =
            std::find_if(stored.entries.cbegin(), stored.entries.cend(),
                         [&run](const schedule::ScheduleEntry &e) { return e.id == run.entryId; });
        // The time left of the original lifetime, counted from when the run started: a run started
        // 30 s ago with a lifetime of 120 s resumes with 90 s.
        const auto left =
            std::chrono::milliseconds(now.msecsTo(run.started.addMSecs(qint64(lifetime_.count()))));
        // A run whose entry is gone, whose time is up, or whose unit has no watcher is closed as
        // Unreachable instead of being resumed.
        if (entry == stored.entries.cend() || left.count() <= 0 || !watcherOf(entry->unit)) {
            qInfo().noquote() << QStringLiteral("%1: found unfinished, %2; recorded as %3")
                                     .arg(runText(run.entryId, run.localDate),
                                          entry == stored.entries.cend()
                                              ? QStringLiteral("its entry is gone")
                                              : QStringLiteral("its lifetime is over"),
                                          schedule::RunLog::Unreachable);
            if (const platform::Error e = log_.recordOutcome(run.entryId, run.localDate, now,
                                                             schedule::RunLog::Unreachable))
                qInfo().noquote() << e.localizedDescription();
            emit runFinished(run.entryId, schedule::RunLog::Unreachable);
            continue;
        }
        qInfo().noquote() << QStringLiteral("%1: found unfinished, resumed for %2 s")
                                 .arg(runText(run.entryId, run.localDate))
                                 .arg(left.count() / 1000);
        // The delivery gets only the time left, so a restart never lengthens a run's lifetime.
        deliver(*entry, run.localDate, left);
    }
}

schedule::ScheduleStore::LoadResult ScheduleRunner::loadSchedules() {
    // Read and decoded again only when the file changed: a tick that finds it as it was costs a
    // stat.
    const platform::FileStamp stamp = platform::FileStamp::of(store_.filePath());
    // The first call, or any change in the file's stamp, reads and decodes the file again;
    // otherwise the cached result is returned, including a cached unreadable one.
    if (!schedulesStamp_ || *schedulesStamp_ != stamp) {
        schedulesStamp_ = stamp;
        schedules_ = store_.load();
    }
    return schedules_;
}

void ScheduleRunner::tick() {
    const QDateTime now = now_();
    const schedule::ScheduleStore::LoadResult stored = loadSchedules();
    // An unreadable file stops the tick before lastChecked_ moves, so once the file can be read
    // again the next tick looks back over the whole gap.
    if (stored.outcome == schedule::ScheduleStore::LoadOutcome::Unreadable) {
        // Logged only when the problem text changes, so a file that stays broken gives a single
        // line.
        if (lastStoreProblem_ != stored.error.localizedDescription()) {
            lastStoreProblem_ = stored.error.localizedDescription();
            qInfo().noquote() << QStringLiteral("schedules: %1").arg(lastStoreProblem_);
        }
        return;
    }
    lastStoreProblem_.clear();

    QList<schedule::ScheduleEntry> entries = stored.entries;
    // The list as stored now, not as it was at start: a unit added since keeps its entries.
    const std::optional<QList<schedule::UnitKey>> units = storedUnits_();
    // The store is locked and read again only when an entry's unit has gone.
    const bool unitGone = units && std::any_of(entries.cbegin(), entries.cend(),
                                               [&](const schedule::ScheduleEntry &e) {
                                                   return !units->contains(e.unit);
                                               });
    // Dropping happens only when the stored unit list could be read. The dropped entries are also
    // taken out of the local copy, so this tick does not run them.
    if (unitGone) {
        platform::Error error;
        const QList<schedule::ScheduleEntry> dropped =
            store_.dropEntriesOfOtherUnits(*units, &error);
        for (const schedule::ScheduleEntry &entry : dropped) {
            qInfo().noquote() << QStringLiteral("entry %1 dropped: its unit (EUI %2, station %3) "
                                                "is no longer in the list")
                                     .arg(entry.id, entry.unit.eui, entry.unit.station);
            entries.removeIf(
                [&entry](const schedule::ScheduleEntry &e) { return e.id == entry.id; });
        }
        if (error)
            qInfo().noquote() << QStringLiteral("schedules: %1").arg(error.localizedDescription());
    }

    platform::Error error;
    const schedule::StartedRuns started = log_.startedRuns(&error);
    // lastChecked_ stays where it was too, so these occurrences can still be found on a later
    // tick.
    if (error) {
        // Without knowing what was started, nothing is started.
        qInfo().noquote() << QStringLiteral("schedule runs: %1").arg(error.localizedDescription());
        return;
    }
    const QList<schedule::ScheduleClock::Occurrence> due =
        clock_.due(entries, lastChecked_, now, started);
    // Moved forward only after the clock has been asked, and also stored in the log, so the next
    // start knows where this look ended.
    lastChecked_ = now;
    if (const platform::Error e = log_.recordChecked(now); e && lastStoreProblem_.isEmpty())
        qInfo().noquote() << QStringLiteral("schedule runs: %1").arg(e.localizedDescription());
    pruneRuns(now);
    for (const schedule::ScheduleClock::Occurrence &occurrence : due) {
        const auto entry =
            std::find_if(entries.cbegin(), entries.cend(), [&](const schedule::ScheduleEntry &e) {
                return e.id == occurrence.entryId;
            });
        if (entry == entries.cend())
            continue;
        // Recorded before anything is sent: a restart never starts it a second time.
        if (const platform::Error e =
                log_.recordStarted(occurrence.entryId, occurrence.localDate, occurrence.due, now)) {
            // A failure here, for example an occurrence already in the log, leaves the occurrence
            // unsent in this tick.
            qInfo().noquote() << QStringLiteral("%1: not started: %2")
                                     .arg(runText(occurrence.entryId, occurrence.localDate),
                                          e.localizedDescription());
            continue;
        }
        // A skipped occurrence still gets its started row first and then its Skipped outcome at
        // once, so it is never found due again.
        if (occurrence.action == schedule::ScheduleClock::Occurrence::Action::Skip) {
            qInfo().noquote() << QStringLiteral("%1: skipped: %2")
                                     .arg(runText(occurrence.entryId, occurrence.localDate),
                                          occurrence.reason);
            if (const platform::Error e = log_.recordOutcome(
                    occurrence.entryId, occurrence.localDate, now, schedule::RunLog::Skipped))
                qInfo().noquote() << e.localizedDescription();
            emit runFinished(occurrence.entryId, schedule::RunLog::Skipped);
            continue;
        }
        qInfo().noquote() << QStringLiteral("%1: due %2, delivering %3")
                                 .arg(runText(occurrence.entryId, occurrence.localDate),
                                      occurrence.due.toString(Qt::ISODate),
                                      entry->settings.describe());
        // A fresh occurrence gets the full lifetime_.
        deliver(*entry, occurrence.localDate, lifetime_);
    }
}

void ScheduleRunner::pruneRuns(const QDateTime &now) {
    // Pruning runs at most once per 24 hours. A last prune that lies after now, as after the clock
    // was set back, lets pruning run again at once.
    if (lastPruned_.isValid() && lastPruned_ <= now && lastPruned_.secsTo(now) < 24 * 3600)
        return;
    lastPruned_ = now;
    platform::Error error;
    // Removes runs older than KeptDays days before now.
    const qint64 removed = log_.prune(now.addDays(-schedule::RunLog::KeptDays), &error);
    if (error)
        qInfo().noquote() << QStringLiteral("schedule runs: %1").arg(error.localizedDescription());
    else if (removed > 0)
        qInfo().noquote() << QStringLiteral("%1 schedule run(s) older than %2 days removed")
                                 .arg(removed)
                                 .arg(schedule::RunLog::KeptDays);
}

void ScheduleRunner::deliver(const schedule::ScheduleEntry &entry, QDate localDate,
                             std::chrono::milliseconds lifetime) {
    auto delivery = std::make_unique<ScheduledDelivery>(entry.id, localDate, watcherOf(entry.unit));
    ScheduledDelivery *raw = delivery.get();
    // The raw pointer identifies this delivery when its finished signal comes back.
    connect(raw, &ScheduledDelivery::finished, this,
            [this, raw](const QString &outcome) { onDeliveryFinished(raw, outcome); });
    // Stored before start, so a finished signal emitted during start already finds it in
    // deliveries_.
    deliveries_.push_back(std::move(delivery));
    raw->start(entry.settings, lifetime);
}

void ScheduleRunner::onDeliveryFinished(ScheduledDelivery *delivery, const QString &outcome) {
    const QString entryId = delivery->entryId();
    const QDate localDate = delivery->localDate();
    qInfo().noquote() << QStringLiteral("%1: %2").arg(runText(entryId, localDate), outcome);
    // A failed write is only logged; runFinished is still emitted.
    if (const platform::Error error = log_.recordOutcome(entryId, localDate, now_(), outcome))
        qInfo().noquote() << error.localizedDescription();
    // Removed later: the delivery is still in its own signal.
    const auto found = std::find_if(deliveries_.begin(), deliveries_.end(),
                                    [delivery](const auto &d) { return d.get() == delivery; });
    if (found != deliveries_.end()) {
        // The unique_ptr hands the object over to deleteLater, and erase then removes the null
        // pointer left in the list.
        found->release()->deleteLater();
        deliveries_.erase(found);
    }
    // Emitted after the delivery has left the list, so a connected slot sees deliveries_ without
    // it.
    emit runFinished(entryId, outcome);
}

} // namespace splitac::agent
