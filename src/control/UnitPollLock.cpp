#include "control/UnitPollLock.h"

#include <QDir>

#include <chrono>

namespace splitac::control {

namespace {

QString nameSafe(const QString &text) {
    QString safe;
    for (const QChar c : text) {
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
            safe += c;
    }
    return safe;
}

// Another program's look (take, then let go at once) lasts a few system calls.
constexpr std::chrono::milliseconds TakeWait{200};

} // namespace

QString UnitPollLock::filePath(const QString &configFolder, const QString &eui,
                               const QString &station) {
    return QDir(configFolder)
        .absoluteFilePath(QStringLiteral("unit-%1-%2.lock").arg(nameSafe(eui), nameSafe(station)));
}

bool UnitPollLock::isHeldElsewhere(const QString &configFolder, const QString &eui,
                                   const QString &station) {
    QLockFile probe(filePath(configFolder, eui, station));
    // Held for as long as the holder runs, however long: only a dead holder's lock is stale.
    probe.setStaleLockTime(0);
    if (probe.tryLock(0)) {
        probe.unlock();
        return false;
    }
    return probe.error() == QLockFile::LockFailedError;
}

UnitPollLock::UnitPollLock(const QString &configFolder, const QString &eui, const QString &station)
    : lock_(filePath(configFolder, eui, station)) {
    lock_.setStaleLockTime(0);
}

UnitPollLock::~UnitPollLock() {
    release();
}

bool UnitPollLock::take() {
    return lock_.isLocked() || lock_.tryLock(int(TakeWait.count()));
}

void UnitPollLock::release() {
    if (lock_.isLocked())
        lock_.unlock();
}

} // namespace splitac::control
