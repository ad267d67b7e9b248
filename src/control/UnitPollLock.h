#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

namespace splitac::control {

// The word a program that polls a unit leaves in the configuration folder, so a unit never has
// two pollers: a lock file per unit ("unit-<EUI>-<station>.lock"), held by the app's panel for as
// long as the unit is open there. splitac-agent leaves the polling of a held unit to the panel
// (its scheduled deliveries still go). A lock left by a program that died is taken over: the
// lock names its process, and QLockFile sees that it is gone.
class UnitPollLock final {
    Q_DISABLE_COPY_MOVE(UnitPollLock)
public:
    // The lock's file for one unit in a configuration folder. Characters an EUI or station should
    // not hold are left out of the name, so a hand-edited list cannot point it elsewhere.
    static QString filePath(const QString &configFolder, const QString &eui,
                            const QString &station);

    // Whether a program other than this one holds the unit's lock now.
    static bool isHeldElsewhere(const QString &configFolder, const QString &eui,
                                const QString &station);

    UnitPollLock(const QString &configFolder, const QString &eui, const QString &station);
    ~UnitPollLock(); // lets the lock go

    // Takes the lock, waiting a moment for a look by another program to end; false when another
    // program holds it (the caller polls anyway: the lock is a courtesy between pollers, not a
    // gate on the unit).
    bool take();
    bool isHeld() const { return lock_.isLocked(); }
    void release();

private:
    QLockFile lock_;
};

} // namespace splitac::control
