#pragma once

#include "platform/Error.h"

#include <QLockFile>
#include <QString>

#include <chrono>

namespace splitac::platform {

// The exclusive lock that every program writing a shared file takes around its read-modify-write
// of it: a lock file beside it ("<file>.lock"). A lock left behind by a program that died is taken
// over; one held by a live program is waited for in short steps, up to a time-out.
class FileLock final {
public:
    static constexpr std::chrono::milliseconds DefaultTimeout{5000};

    explicit FileLock(const QString &filePath);
    // Releases the lock if it is held.
    ~FileLock();
    Q_DISABLE_COPY_MOVE(FileLock)

    // Waits until the lock is ours or the time-out has passed. Null on success; Busy when another
    // program held it all along, Failed when no lock file could be made.
    Error lock(std::chrono::milliseconds timeout = DefaultTimeout);
    void unlock();
    bool isLocked() const { return lockFile_.isLocked(); }

    const QString &lockFilePath() const { return lockFilePath_; }

    static const QString ErrorDomain;
    enum ErrorCode { Busy = 1, Failed = 2 };

private:
    QString filePath_;
    QString lockFilePath_;
    QLockFile lockFile_;
};

} // namespace splitac::platform
