/*
 * Runs one agent per configuration folder, guarded by a lock file in that folder, and keeps one
 * UnitWatcher for each unit of the device list. start creates the folder, takes the lock, reads
 * the list, opens the history, creates watchers and then follows the list file. When the run log
 * opens, it also starts a ScheduleRunner that reaches the watchers and stored units through
 * callbacks. watchUnits reconciles the watchers with each fresh list by EUI and station,
 * announcing each change through watcherAdded and watcherRemoving. stop tears everything down in
 * reverse and runs again from the destructor.
 */
#include "agent/Agent.h"

#include "platform/UserDefaults.h"
#include "registry/Device.h"
#include "registry/DeviceListStorage.h"
#include "schedule/AgentPresence.h"

#include <QDir>
#include <QTimeZone>
#include <algorithm>

namespace splitac::agent {

// The lock file and the history, run log and list paths are all derived from the options. list_ is
// replaced again on every start.
Agent::Agent(AgentOptions options, QObject *parent)
    : QObject(parent)
    , options_(std::move(options))
    , lock_(schedule::AgentPresence::lockFilePath(options_.configFolder()))
    , history_(history::HistoryStore::filePathBeside(options_.defaultsFilePath()))
    , runLog_(schedule::RunLog::filePathBeside(options_.defaultsFilePath()))
    , list_(options_.defaultsFilePath()) {
    // An agent lives as long as it likes: its lock never goes stale while it runs, and one left
    // by an agent that died is taken over (QLockFile checks the process).
    lock_.setStaleLockTime(0);
}

Agent::~Agent() {
    stop();
}

// Every return sets *message. A failure after the lock is taken releases the lock before
// returning.
Agent::StartOutcome Agent::start(QString *message) {
    const QString folder = QDir::toNativeSeparators(options_.configFolder());
    if (!QDir().mkpath(options_.configFolder())) {
        *message = QStringLiteral("cannot create the configuration folder %1").arg(folder);
        return StartOutcome::Failed;
    }
    // tryLock(0) returns at once. LockFailedError means another process holds the lock, which is
    // AlreadyRunning; any other error is Failed.
    if (!lock_.tryLock(0)) {
        if (lock_.error() == QLockFile::LockFailedError) {
            *message = QStringLiteral("an agent already runs for %1").arg(folder);
            return StartOutcome::AlreadyRunning;
        }
        *message = QStringLiteral("cannot take the agent lock %1")
                       .arg(QDir::toNativeSeparators(lock_.fileName()));
        return StartOutcome::Failed;
    }

    // A new follower on each start, so nothing read before an earlier stop carries over.
    list_ = DeviceListFollower(options_.defaultsFilePath());
    const std::optional<registry::DeviceListStorage::LoadResult> stored = list_.readIfChanged();
    if (stored->outcome == registry::DeviceListStorage::LoadOutcome::Unreadable) {
        *message = QStringLiteral("the device list %1 cannot be read: %2")
                       .arg(QDir::toNativeSeparators(options_.defaultsFilePath()),
                            stored->error.localizedDescription());
        // Releases the lock so a later start can take it.
        lock_.unlock();
        return StartOutcome::Failed;
    }
    // listReadable_ lets followList log a broken list only when it turns unreadable, not on every
    // change.
    listReadable_ = true;

    // Without a history the units are still watched: said once.
    if (const platform::Error error = history_.open()) {
        qInfo().noquote() << QStringLiteral("history: %1%2")
                                 .arg(error.localizedDescription(),
                                      history_.isOpen() ? QString()
                                                        : QStringLiteral(" (no history kept)"));
    }

    watchUnits(stored->devices);
    // Each change signal from the list file runs followList.
    listWatcher_ = std::make_unique<platform::FileChangeWatcher>(options_.defaultsFilePath());
    connect(listWatcher_.get(), &platform::FileChangeWatcher::changed, this, &Agent::followList);

    // Without its run log no entry is run: it is what keeps one from running twice.
    if (const platform::Error error = runLog_.open()) {
        qInfo().noquote()
            << QStringLiteral("schedules not run: %1").arg(error.localizedDescription());
    } else {
        // The runner gets the current UTC time, a list of watcher pointers built fresh on each
        // call, and storedUnits, which re-reads the list first.
        runner_ = std::make_unique<ScheduleRunner>(
            schedule::ScheduleStore::filePathBeside(options_.defaultsFilePath()), runLog_,
            schedule::ScheduleClock(QTimeZone::systemTimeZone()),
            [] { return QDateTime::currentDateTimeUtc(); },
            [this] {
                QList<UnitWatcher *> watchers;
                for (const auto &watcher : watchers_)
                    watchers << watcher.get();
                return watchers;
            },
            [this] { return storedUnits(); });
        // Both intervals are set before start, so the first tick already uses them.
        runner_->setTickInterval(tickInterval_);
        runner_->setLifetime(deliveryLifetime_);
        runner_->start();
    }
    *message = QStringLiteral("agent started for %1 with %2 unit(s), checksums from %3")
                   .arg(folder)
                   .arg(watchers_.size())
                   .arg(options_.checksumService.baseURL());
    return StartOutcome::Running;
}

// The file watcher goes first, so no followList adds watchers during teardown. The runner stops
// before the watchers, since it reaches them through its callback. The lock is released last.
void Agent::stop() {
    listWatcher_.reset();
    if (runner_) {
        runner_->stop();
        runner_.reset();
    }
    for (const auto &watcher : watchers_) {
        // Listeners hear of each watcher before it stops. clear() then destroys the watchers
        // directly, unlike removeWatcher, which uses deleteLater.
        emit watcherRemoving(watcher.get());
        watcher->stop();
    }
    watchers_.clear();
    history_.close();
    if (lock_.isLocked())
        lock_.unlock();
}

// When readIfChanged gives no result, there is nothing to act on.
void Agent::followList() {
    const std::optional<registry::DeviceListStorage::LoadResult> stored = list_.readIfChanged();
    if (!stored)
        return;
    const bool readable = stored->outcome != registry::DeviceListStorage::LoadOutcome::Unreadable;
    if (!readable) {
        // The units stay watched as they were: an unreadable list is no reason to stop.
        if (listReadable_)
            qInfo().noquote() << QStringLiteral("the device list cannot be read: %1; its units "
                                                "stay watched as they were")
                                     .arg(stored->error.localizedDescription());
        // A list that stays broken across several changes is logged once, on the first change.
        listReadable_ = false;
        return;
    }
    listReadable_ = true;
    watchUnits(stored->devices);
}

// Re-reads the list first. It returns nullopt while the list is unreadable, so callers can tell
// "no usable list" from an empty list. The keys come from the watchers, which match a readable
// list after followList.
std::optional<QList<schedule::UnitKey>> Agent::storedUnits() {
    followList();
    if (!listReadable_)
        return std::nullopt;
    QList<schedule::UnitKey> units;
    for (const auto &watcher : watchers_)
        units << schedule::UnitKey{watcher->unit()->EUI(), watcher->unit()->station()};
    return units;
}

// Works in three passes: classify, remove, add. A rename only updates the watcher's name. A
// changed IP or port drops the watcher, and the add pass then makes a new one because the key is
// no longer watched. For example, moving a unit from port 4196 to 4197 removes it with "its
// address changed" and adds it back.
void Agent::watchUnits(const registry::DeviceList &devices) {
    // Keyed by EUI and station, as the schedules are: a renamed unit is the same unit.
    const auto sameKey = [](const registry::Device &a, const registry::Device &b) {
        return a.EUI() == b.EUI() && a.station() == b.station();
    };
    const auto listed = [&](const registry::Device &unit) -> std::shared_ptr<registry::Device> {
        for (const auto &device : devices) {
            if (sameKey(*device, unit))
                return device;
        }
        return nullptr;
    };
    // Watchers are collected first and removed afterwards, because removeWatcher erases from
    // watchers_ and would invalidate this loop's iterators.
    std::vector<UnitWatcher *> going;
    for (const auto &watcher : watchers_) {
        const std::shared_ptr<registry::Device> device = listed(*watcher->unit());
        if (!device) {
            going.push_back(watcher.get());
        } else if (device->ip() != watcher->unit()->ip() ||
                   device->port() != watcher->unit()->port()) {
            going.push_back(watcher.get());
        } else if (device->deviceName() != watcher->unit()->deviceName()) {
            qInfo().noquote() << QStringLiteral("unit '%1' is now named '%2'")
                                     .arg(watcher->unit()->deviceName(), device->deviceName());
            watcher->unit()->setDeviceName(device->deviceName());
        }
    }
    for (UnitWatcher *watcher : going) {
        // A unit that is still listed was dropped only because its address changed, and that
        // chooses the reason.
        removeWatcher(watcher, listed(*watcher->unit())
                                   ? QStringLiteral("its address changed")
                                   : QStringLiteral("it is no longer in the list"));
    }
    // A key that appears twice in the list gets one watcher: the second copy finds the first one's
    // watcher.
    for (const auto &device : devices) {
        const bool watched = std::any_of(watchers_.cbegin(), watchers_.cend(), [&](const auto &w) {
            return sameKey(*w->unit(), *device);
        });
        if (!watched)
            addWatcher(device);
    }
}

void Agent::addWatcher(const std::shared_ptr<registry::Device> &device) {
    // The watcher's own record: the list's records are read again, this one lives on.
    auto unit = std::make_shared<registry::Device>(*device);
    auto watcher = std::make_unique<UnitWatcher>(unit, options_.checksumService,
                                                 options_.defaultsFilePath(), &history_);
    watcher->setPollInterval(options_.pollInterval);
    qInfo().noquote() << QStringLiteral("watching unit '%1' (%2:%3) every %4 s")
                             .arg(unit->deviceName(), unit->ip())
                             .arg(unit->port())
                             .arg(options_.pollInterval.count() / 1000.0);
    // The raw pointer is kept because the unique_ptr is moved into watchers_. The watcher is
    // started and announced only once it is in watchers_, so watcherOf finds it.
    UnitWatcher *raw = watcher.get();
    watchers_.push_back(std::move(watcher));
    raw->start();
    emit watcherAdded(raw);
}

void Agent::removeWatcher(UnitWatcher *watcher, const QString &why) {
    qInfo().noquote() << QStringLiteral("unit '%1' (%2:%3) no longer watched: %4")
                             .arg(watcher->unit()->deviceName(), watcher->unit()->ip())
                             .arg(watcher->unit()->port())
                             .arg(why);
    emit watcherRemoving(watcher);
    watcher->stop();
    // The watcher is released from its unique_ptr before erase, so erasing does not delete it.
    const auto found = std::find_if(watchers_.begin(), watchers_.end(),
                                    [watcher](const auto &w) { return w.get() == watcher; });
    // Deleted from the event loop: it may be inside one of its own signals now.
    found->release()->deleteLater();
    watchers_.erase(found);
}

// Linear search on EUI and station. It returns nullptr when no watcher has that key.
UnitWatcher *Agent::watcherOf(const QString &eui, const QString &station) const {
    for (const auto &watcher : watchers_) {
        if (watcher->unit()->EUI() == eui && watcher->unit()->station() == station)
            return watcher.get();
    }
    return nullptr;
}

} // namespace splitac::agent
