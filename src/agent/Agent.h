#pragma once

#include "agent/AgentOptions.h"
#include "agent/DeviceListFollower.h"
#include "agent/ScheduleRunner.h"
#include "agent/UnitWatcher.h"
#include "history/HistoryStore.h"
#include "platform/FileChangeWatcher.h"
#include "schedule/RunLog.h"

#include <QLockFile>
#include <QObject>

#include <memory>
#include <vector>

namespace splitac::agent {

// splitac-agent for one configuration folder: holds the folder's agent lock for its whole life
// (one agent per folder), opens the history beside the device list and watches every unit of
// the list with a UnitWatcher, and runs their schedules (ScheduleRunner, runs in
// schedule::RunLog). The list is followed while the agent runs: a unit added to it is watched, a
// removed one no longer, one moved to another address is watched there.
class Agent final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Agent)
public:
    explicit Agent(AgentOptions options, QObject *parent = nullptr);
    ~Agent() override;

    enum class StartOutcome {
        Running,        // watching the units
        AlreadyRunning, // another agent holds the folder's lock: nothing to do
        Failed          // the lock could not be taken or the list could not be read
    };
    // Takes the lock, reads the list and starts watching; *message says what happened.
    StartOutcome start(QString *message);
    // Stops every watcher (what is on its way is given up) and lets the lock go.
    void stop();

    const std::vector<std::unique_ptr<UnitWatcher>> &watchers() const { return watchers_; }
    // The watcher of a unit with this EUI and station, or null.
    UnitWatcher *watcherOf(const QString &eui, const QString &station) const;
    // A shorter schedule tick, for tests.
    void setScheduleTickInterval(std::chrono::milliseconds interval) { tickInterval_ = interval; }
    // A shorter lifetime of scheduled deliveries, for tests.
    void setDeliveryLifetime(std::chrono::milliseconds lifetime) { deliveryLifetime_ = lifetime; }
    // Scheduled deliveries on their way now.
    qsizetype deliveriesUnderWay() const { return runner_ ? runner_->deliveriesUnderWay() : 0; }

    // Reads the list again when its file changed, and watches its units as they are now.
    void followList();

signals:
    // A unit is watched from now on (at start, or added to the list since).
    void watcherAdded(splitac::agent::UnitWatcher *watcher);
    // A unit's watcher goes (its unit left the list, or the agent stops); it is deleted after.
    void watcherRemoving(splitac::agent::UnitWatcher *watcher);

private:
    // Starts watching the listed units not watched yet and stops watching the others.
    void watchUnits(const registry::DeviceList &devices);
    void addWatcher(const std::shared_ptr<registry::Device> &device);
    void removeWatcher(UnitWatcher *watcher, const QString &why);
    // The units as the list last read holds them; nothing when it could not be read.
    std::optional<QList<schedule::UnitKey>> storedUnits();

    AgentOptions options_;
    QLockFile lock_;
    history::HistoryStore history_;
    std::vector<std::unique_ptr<UnitWatcher>> watchers_;
    schedule::RunLog runLog_;
    std::unique_ptr<ScheduleRunner> runner_;
    std::chrono::milliseconds tickInterval_ = ScheduleRunner::DefaultTickInterval;
    std::chrono::milliseconds deliveryLifetime_ = ScheduleRunner::DeliveryLifetime;
    DeviceListFollower list_;
    bool listReadable_ = false;
    // Tells when the list file may have changed; the follower's stamp says whether it did.
    std::unique_ptr<platform::FileChangeWatcher> listWatcher_;
};

} // namespace splitac::agent
