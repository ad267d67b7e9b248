#pragma once

#include <QString>

#include <optional>

namespace splitac::schedule {

// Whether a splitac-agent runs for a configuration folder. An agent holds the folder's agent lock
// ("agent.lock", a QLockFile) for as long as it runs, which also keeps it one per folder; this
// looks at the lock without taking it, so it never stands in an agent's way.
class AgentPresence final {
public:
    static const QString LockFileName; // "agent.lock"

    static QString lockFilePath(const QString &configFolder);

    // The process id of the agent holding the folder's lock, or nothing when no live process
    // holds it (no lock file, or one left behind by an agent that died).
    static std::optional<qint64> runningAgent(const QString &configFolder);
};

} // namespace splitac::schedule
