#pragma once

#include "AgentMqttEpisode.h"
#include "SoakFigures.h"

#include "control/CommandEnd.h"
#include "control/ReplyDecoder.h"
#include "registry/DeviceList.h"
#include "support/UnitRig.h"

#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QFileSystemWatcher;

namespace splitac::app {
class AppDelegate;
}
namespace splitac::agent {
class Agent;
class UnitWatcher;
} // namespace splitac::agent
namespace splitac::platform {
class UserDefaults;
}
namespace splitac::control {
class ControlDeviceViewController;
}

namespace splitac::soak {

struct SoakOptions {
    std::chrono::milliseconds duration{600'000};
    quint32 seed = 1;
    std::chrono::milliseconds pollInterval{250};
    std::chrono::milliseconds replyTimeout{1000};
    // Anonymous resident memory may grow this much from the end of the warm-up to the end; below
    // 0 it is only reported (an AddressSanitizer build holds freed memory in quarantine).
    qint64 maxRssGrowthKiB = 4096;
    bool verbose = false;
};

// The app as main() builds it (list screen, one control panel opened by a tap on its row) against
// an in-process simulated gateway and checksum service, while a seeded driver switches the
// gateway's faults, restarts the gateway and the service, changes the unit's settings as its own
// remote would, and taps the panel's buttons between. Checks the stored list after every write,
// that the unit ends in the last of (tap, remote change) after each calm period with no command
// written more than three times, and measures how fast the panel recovers after each fault ends.
// Beside the app, splitac-agent's library watches the same folder, leaves the open unit to the
// panel and runs a schedule entry every minute on the list's third unit: every entry due is
// delivered or recorded as not, none twice.
class SoakRun final : public QObject {
    Q_OBJECT
public:
    explicit SoakRun(SoakOptions options, QObject *parent = nullptr);
    ~SoakRun() override;
    Q_DISABLE_COPY_MOVE(SoakRun)

    // Runs the whole soak in nested event loops and answers its figures.
    SoakFigures run();

private:
    enum class Episode {
        Delay,
        Silence,
        CloseAfter,
        Refuse,
        Garbage,
        Exception,
        Split,
        Pair,
        GatewayRestart,
        ServiceRestart,
        SlowService,
        WallRemote,
        RefusingUnit,
        AgentOverMqtt
    };
    static QString episodeName(Episode episode);

    bool setUp();
    void tearDown();
    // Lets the app run for this long (event loop, no busy waiting).
    void pace(qint64 ms);
    // Lets the app run for this long and taps a command every 0.4 to 0.9 s; with bursts, now and
    // then several commands in quick succession instead.
    void paceWithTaps(qint64 ms, bool bursts = false);
    // Three to six command buttons tapped 20 to 80 ms apart, as an impatient person does.
    void tapBurst();
    // Runs the event loop until done() or the deadline; answers done().
    bool waitFor(const std::function<bool()> &done, qint64 ms);

    void beginEpisode(Episode episode);
    void endEpisode(Episode episode);
    bool restartGateway();
    bool restartService();
    // New measurement values on the gateway, each one never used before in this run.
    void changeMeasurements();

    // One tap of a person on whatever the top screen offers.
    void tapSomething();
    bool tap(QAbstractButton *button);
    // tap() for a button that sends a command: remembers the order it sends.
    bool tapCommand(QAbstractButton *button);
    // The order the panel sends for a tap on this button now; nothing for other buttons.
    std::optional<QString> orderOf(QAbstractButton *button) const;
    control::ControlDeviceViewController *panel() const;
    // After a calm period: no taps until the panel has every command confirmed, then the unit
    // must hold the value tapped last for each setting, and every command tapped since the last
    // check must have reached the gateway (unless a later tap of the same setting replaced it
    // before it went out, or the unit refused it).
    void settleAndCheck();
    void onCommandRefused(const QString &order);
    void onCommandEnded(const control::CommandEnd &end);
    // The unit's own remote changes one setting no command is on its way for.
    void remoteChange();

    void onReplyDecoded(const control::ReplyEffects &effects);
    void onFrameSent(const QString &frameText);
    // Reads the stored file and checks it against the units and what the gateway ever held.
    void checkStoredFile(const char *when);
    void fail(const QString &what);
    void finish();

    // The agent on the same folder, with an entry every minute of the run for the second unit.
    bool startAgent();
    void onAgentWatcher(agent::UnitWatcher *watcher);
    // After the run: every entry due has one run with an outcome, and no order went out to the
    // unit more often than its runs allow.
    void checkScheduleRuns();

    // A "Key: N kB" line of /proc/self/status.
    static qint64 statusKiB(const char *key);
    static qint64 residentKiB();
    static qint64 heapInUseKiB();
    int windowObjects() const;

    SoakOptions options_;
    SoakFigures figures_;
    QRandomGenerator random_;
    QElapsedTimer clock_;

    QTemporaryDir dir_;
    std::unique_ptr<platform::UserDefaults> defaults_;
    std::unique_ptr<app::AppDelegate> delegate_;
    // The gateway, the service and the front the panel asks it through (which can make it slow).
    testing::UnitRig rig_;
    // splitac-agent with MQTT on the list's second unit, made at its first episode.
    std::unique_ptr<AgentMqttEpisode> agentMqtt_;
    registry::DeviceList seed_;
    tools::gateway::UnitAddress openUnit_;
    QPointer<control::ControlDeviceViewController> panel_;
    std::unique_ptr<QFileSystemWatcher> watcher_;
    QByteArray lastStored_;

    // Every value each measurement register of the open unit has held.
    QSet<qint32> outTempHistory_;
    QSet<qint32> inTempHistory_;
    QSet<qint32> currentHistory_;
    int measurementStep_ = 0;

    // Recovery: set when a fault ends, cleared by the first whole state answer after it.
    bool awaitingRecovery_ = false;
    QElapsedTimer sinceFaultEnded_;
    int stateAnswersSeen_ = 0;
    int echoesSeen_ = 0;

    // The last command tapped for each register ("0000" power ... "0003" set temperature), and
    // the commands tapped since the last check, in order.
    QMap<QString, QString> lastTapped_;
    QStringList tappedSinceCheck_;
    QStringList refusedSinceCheck_;
    // Frames of each register written, and commands tapped for it, since the last check.
    QMap<QString, int> writesSinceCheck_;
    QMap<QString, int> tapsSinceCheck_;

    std::unique_ptr<agent::Agent> agent_;
    struct ScheduledEntry {
        QString id;
        QDateTime due; // UTC
        QStringList orders;
    };
    QList<ScheduledEntry> scheduled_;
    // The agent's writes to the scheduled unit, by order, and its frames to the open unit while
    // the panel has it.
    QMap<QString, int> agentWrites_;
    bool panelHoldsUnit_ = false;
};

} // namespace splitac::soak
