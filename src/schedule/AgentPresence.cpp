#include "schedule/AgentPresence.h"

#include <QDir>
#include <QLockFile>
#include <QSysInfo>

#include <cerrno>
#include <csignal>

namespace splitac::schedule {

const QString AgentPresence::LockFileName = QStringLiteral("agent.lock");

QString AgentPresence::lockFilePath(const QString &configFolder) {
    return QDir(configFolder).absoluteFilePath(LockFileName);
}

std::optional<qint64> AgentPresence::runningAgent(const QString &configFolder) {
    QLockFile lock(lockFilePath(configFolder));
    qint64 pid = 0;
    QString hostName;
    QString appName;
    if (!lock.getLockInfo(&pid, &hostName, &appName) || pid <= 0)
        return std::nullopt;
    // A lock written on another machine (a shared folder) cannot be checked from here: it
    // counts as held, as QLockFile itself treats it.
    if (!hostName.isEmpty() && hostName != QSysInfo::machineHostName())
        return pid;
    // Signal 0 only asks whether the process exists; EPERM means it does, as another user's.
    if (::kill(pid_t(pid), 0) == 0 || errno == EPERM)
        return pid;
    return std::nullopt;
}

} // namespace splitac::schedule
