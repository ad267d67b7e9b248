#include "agent/Agent.h"

#include "platform/UserDefaults.h"
#include "registry/Device.h"
#include "registry/DeviceListStorage.h"
#include "schedule/AgentPresence.h"

#include <QDir>
#include <QTimeZone>

namespace splitac::agent {

Agent::Agent(AgentOptions options, QObject *parent)
    : QObject(parent)
    , options_(std::move(options))
    , lock_(schedule::AgentPresence::lockFilePath(options_.configFolder()))
    , history_(history::HistoryStore::filePathBeside(options_.defaultsFilePath()))
    , runLog_(schedule::RunLog::filePathBeside(options_.defaultsFilePath())) {
    // An agent lives as long as it likes: its lock never goes stale while it runs, and one left
    // by an agent that died is taken over (QLockFile checks the process).
    lock_.setStaleLockTime(0);
}

Agent::~Agent() {
    stop();
}

Agent::StartOutcome Agent::start(QString *message) {
    const QString folder = QDir::toNativeSeparators(options_.configFolder());
    if (!QDir().mkpath(options_.configFolder())) {
        *message = QStringLiteral("cannot create the configuration folder %1").arg(folder);
        return StartOutcome::Failed;
    }
    if (!lock_.tryLock(0)) {
        if (lock_.error() == QLockFile::LockFailedError) {
            *message = QStringLiteral("an agent already runs for %1").arg(folder);
            return StartOutcome::AlreadyRunning;
        }
        *message = QStringLiteral("cannot take the agent lock %1")
                       .arg(QDir::toNativeSeparators(lock_.fileName()));
        return StartOutcome::Failed;
    }

    platform::UserDefaults defaults(options_.defaultsFilePath());
    registry::DeviceListStorage storage(defaults);
    const registry::DeviceListStorage::LoadResult stored = storage.load();
    if (stored.outcome == registry::DeviceListStorage::LoadOutcome::Unreadable) {
        *message = QStringLiteral("the device list %1 cannot be read: %2")
                       .arg(QDir::toNativeSeparators(options_.defaultsFilePath()),
                            stored.error.localizedDescription());
        lock_.unlock();
        return StartOutcome::Failed;
    }

    // Without a history the units are still watched: said once.
    if (const platform::Error error = history_.open()) {
        qInfo().noquote() << QStringLiteral("history: %1%2")
                                 .arg(error.localizedDescription(),
                                      history_.isOpen() ? QString()
                                                        : QStringLiteral(" (no history kept)"));
    }

    for (const auto &device : stored.devices) {
        auto watcher = std::make_unique<UnitWatcher>(device, options_.checksumService,
                                                     options_.defaultsFilePath(), &history_);
        watcher->setPollInterval(options_.pollInterval);
        qInfo().noquote() << QStringLiteral("watching unit '%1' (%2:%3) every %4 s")
                                 .arg(device->deviceName(), device->ip())
                                 .arg(device->port())
                                 .arg(options_.pollInterval.count() / 1000.0);
        watchers_.push_back(std::move(watcher));
    }
    for (const auto &watcher : watchers_) {
        watcher->start();
        emit watcherAdded(watcher.get());
    }

    // Without its run log no entry is run: it is what keeps one from running twice.
    if (const platform::Error error = runLog_.open()) {
        qInfo().noquote()
            << QStringLiteral("schedules not run: %1").arg(error.localizedDescription());
    } else {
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
            [path = options_.defaultsFilePath()]() -> std::optional<QList<schedule::UnitKey>> {
                platform::UserDefaults defaults(path);
                registry::DeviceListStorage storage(defaults);
                const registry::DeviceListStorage::LoadResult stored = storage.load();
                if (stored.outcome != registry::DeviceListStorage::LoadOutcome::Loaded)
                    return std::nullopt;
                QList<schedule::UnitKey> units;
                for (const auto &device : stored.devices)
                    units << schedule::UnitKey{device->EUI(), device->station()};
                return units;
            });
        runner_->setTickInterval(tickInterval_);
        runner_->start();
    }
    *message = QStringLiteral("agent started for %1 with %2 unit(s), checksums from %3")
                   .arg(folder)
                   .arg(watchers_.size())
                   .arg(options_.checksumService.baseURL());
    return StartOutcome::Running;
}

void Agent::stop() {
    if (runner_) {
        runner_->stop();
        runner_.reset();
    }
    for (const auto &watcher : watchers_) {
        emit watcherRemoving(watcher.get());
        watcher->stop();
    }
    watchers_.clear();
    history_.close();
    if (lock_.isLocked())
        lock_.unlock();
}

UnitWatcher *Agent::watcherOf(const QString &eui, const QString &station) const {
    for (const auto &watcher : watchers_) {
        if (watcher->unit()->EUI() == eui && watcher->unit()->station() == station)
            return watcher.get();
    }
    return nullptr;
}

} // namespace splitac::agent
