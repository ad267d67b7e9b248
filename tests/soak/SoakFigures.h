#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace splitac::soak {

// What one soak run counted and measured, and what went wrong in it (empty when nothing did).
struct SoakFigures {
    qint64 seconds = 0;
    int pollsSent = 0;     // state polls written to the gateway
    int pollsAnswered = 0; // whole state answers decoded
    int commands = 0;      // orders tapped on the panel's buttons
    int burstTaps = 0;     // of these, taps in quick bursts during faults
    // After each calm period: checks that the unit holds the settings tapped last; the tapped
    // commands seen at the gateway, and those replaced by a later tap before they went out; the
    // longest wait for every command to be confirmed. And the commands the unit refused (told).
    int settleChecks = 0;
    int tappedReached = 0;
    int tappedReplaced = 0;
    int commandsRefused = 0;
    // Commands that ended without the unit holding them (dropped at their lifetime, or the unit
    // kept a value of its own), each told; settings changed by the unit's own remote; the most
    // frames written for one register between two checks, per command tapped for it (at most 3).
    int commandsEnded = 0;
    int remoteChanges = 0;
    double mostWritesPerTap = 0;
    qint64 worstSettleMs = 0;
    int echoes = 0; // write echoes decoded
    int measurementAnswers = 0;
    QMap<QString, int> faults; // episodes by kind (gateway and service restarts included)
    int recoveries = 0;
    qint64 worstRecoveryMs = 0;
    qint64 lastRecoveryMs = -1;
    int storedWrites = 0; // distinct contents of the stored file, each checked
    qint64 rssStartKiB = 0;
    qint64 rssEndKiB = 0;
    // The resident size split: anonymous memory (heap, stacks) and pages of mapped files.
    qint64 rssAnonStartKiB = 0;
    qint64 rssAnonEndKiB = 0;
    qint64 rssFileStartKiB = 0;
    qint64 rssFileEndKiB = 0;
    // Bytes the allocator has handed out and not had back (live heap), at the same two points,
    // and the objects under the app's window: growth here is a leak, not allocator slack.
    qint64 heapStartKiB = 0;
    qint64 heapEndKiB = 0;
    // Free memory the allocator keeps in its arenas at the end, and the anonymous resident size
    // once it has been asked to give back what it can (malloc_trim).
    qint64 heapFreeEndKiB = 0;
    qint64 rssAnonTrimmedKiB = 0;
    int windowObjectsStart = 0;
    int windowObjectsEnd = 0;
    bool finalPollDecoded = false;
    bool finalCommandEchoed = false;
    // The agent beside the app: schedule entries due in the run, their runs done and those that
    // ended otherwise (recorded with why), its frames to the unit the panel had open (0: one
    // poller), its polls left to the panel.
    int scheduleEntriesDue = 0;
    int scheduleRunsDone = 0;
    int scheduleRunsNotDone = 0;
    int agentFramesToOpenUnit = 0;
    int agentPollsLeftToPanel = 0;
    int warnings = 0; // qWarning and worse from the app while it ran
    QStringList failures;
    // The agent-over-MQTT episodes (AgentMqttEpisode).
    int mqttEpisodes = 0;
    int mqttCommandsPublished = 0;
    int mqttCommandsConfirmed = 0;
    int mqttCommandsLost = 0;
    int mqttBrokerRestarts = 0;
    qint64 mqttWorstReconnectMs = -1;

    bool passed() const { return failures.isEmpty(); }
};

} // namespace splitac::soak
