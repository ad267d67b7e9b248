/*
 * Takes a cross-process write lock on a file by holding a lock file next to it, named after the
 * file with ".lock" added. lock() creates the lock file's folder and then polls a non-blocking
 * attempt until it succeeds, fails for a reason other than contention, or the timeout ends. It
 * returns a null Error on success; unlock() releases the lock.
 */
#include "platform/FileLock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace splitac::platform {

const QString FileLock::ErrorDomain = QStringLiteral("FileLockErrorDomain");

namespace {

// How long to sleep between two attempts: a write holds the lock for a few milliseconds.
constexpr std::chrono::milliseconds RetryStep{10};

} // namespace

FileLock::FileLock(const QString &filePath)
    : filePath_(filePath)
    , lockFilePath_(filePath + QStringLiteral(".lock"))
    , lockFile_(lockFilePath_) {}

FileLock::~FileLock() = default;

Error FileLock::lock(std::chrono::milliseconds timeout) {
    if (!QDir().mkpath(QFileInfo(lockFilePath_).absolutePath())) {
        return Error::make(
            ErrorDomain, Failed,
            QCoreApplication::translate("FileLock", "无法建立锁文件 %1").arg(lockFilePath_));
    }
    // Short steps of our own: a waiting writer gets the lock soon after its holder lets go.
    const QDeadlineTimer deadline(timeout);
    // Zero means a single attempt with no wait, so this loop controls both the waiting and the
    // deadline.
    while (!lockFile_.tryLock(0)) {
        // Only contention is worth retrying; a permission error or an unknown error fails at once.
        if (lockFile_.error() != QLockFile::LockFailedError) {
            const QString why = lockFile_.error() == QLockFile::PermissionError
                                    ? QCoreApplication::translate("FileLock", "没有权限")
                                    : QCoreApplication::translate("FileLock", "未知错误");
            return Error::make(ErrorDomain, Failed,
                               QCoreApplication::translate("FileLock", "无法建立锁文件 %1: %2")
                                   .arg(lockFilePath_, why));
        }
        // With a zero timeout, the first failed attempt already ends here with Busy.
        if (deadline.hasExpired()) {
            return Error::make(
                ErrorDomain, Busy,
                QCoreApplication::translate("FileLock", "另一个程序正在写入 %1,%2 秒后仍未写完")
                    .arg(filePath_)
                    .arg(double(timeout.count()) / 1000.0));
        }
        // The sleep is at most 10 ms and never longer than the time left; with a 25 ms timeout the
        // loop sleeps about 10, 10 and 5 ms.
        QThread::msleep(static_cast<unsigned long>(
            qBound(qint64(0), deadline.remainingTime(), qint64(RetryStep.count()))));
    }
    return {};
}

void FileLock::unlock() {
    lockFile_.unlock();
}

} // namespace splitac::platform
