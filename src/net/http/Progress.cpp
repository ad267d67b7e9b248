/*
 * Implements the locked counters and state flags behind Progress: every accessor takes the mutex,
 * and cancel, pause and resume each flip their flag under the lock, copy the matching handler and
 * then run it after the lock is released.
 */
#include "net/http/Progress.h"

namespace splitac::net {

qint64 Progress::totalUnitCount() const {
    QMutexLocker locker(&mutex_);
    return total_;
}

void Progress::setTotalUnitCount(qint64 total) {
    QMutexLocker locker(&mutex_);
    total_ = total;
}

qint64 Progress::completedUnitCount() const {
    QMutexLocker locker(&mutex_);
    return completed_;
}

void Progress::setCompletedUnitCount(qint64 completed) {
    QMutexLocker locker(&mutex_);
    completed_ = completed;
}

double Progress::fractionCompleted() const {
    QMutexLocker locker(&mutex_);
    // With total 200 and completed 50 this gives 0.25; the default total of -1 (UnknownTotal)
    // gives 0 instead of a negative fraction.
    return total_ > 0 ? double(completed_) / double(total_) : 0.0;
}

bool Progress::isCancellable() const {
    QMutexLocker locker(&mutex_);
    // Cancellable just means a cancellation handler is set; an empty std::function counts as not
    // set.
    return bool(cancellationHandler_);
}

bool Progress::isPausable() const {
    QMutexLocker locker(&mutex_);
    return bool(pausingHandler_);
}

bool Progress::isCancelled() const {
    QMutexLocker locker(&mutex_);
    return cancelled_;
}

bool Progress::isPaused() const {
    QMutexLocker locker(&mutex_);
    return paused_;
}

void Progress::setCancellationHandler(std::function<void()> handler) {
    QMutexLocker locker(&mutex_);
    cancellationHandler_ = std::move(handler);
}

void Progress::setPausingHandler(std::function<void()> handler) {
    QMutexLocker locker(&mutex_);
    pausingHandler_ = std::move(handler);
}

void Progress::setResumingHandler(std::function<void()> handler) {
    QMutexLocker locker(&mutex_);
    resumingHandler_ = std::move(handler);
}

// The handlers run outside the lock: they call into the task, which may report back here.
void Progress::cancel() {
    std::function<void()> handler;
    {
        QMutexLocker locker(&mutex_);
        // Cancellation is one-way, so its handler runs at most once; a second cancel returns here.
        if (cancelled_)
            return;
        cancelled_ = true;
        handler = cancellationHandler_;
    }
    if (handler)
        handler();
}

void Progress::pause() {
    std::function<void()> handler;
    {
        QMutexLocker locker(&mutex_);
        // Pausing while already paused does nothing, so the pausing handler never runs twice in a
        // row.
        if (paused_)
            return;
        paused_ = true;
        handler = pausingHandler_;
    }
    if (handler)
        handler();
}

void Progress::resume() {
    std::function<void()> handler;
    {
        QMutexLocker locker(&mutex_);
        // Resume acts only on a paused progress, so a resume without an earlier pause never calls
        // the resuming handler.
        if (!paused_)
            return;
        paused_ = false;
        handler = resumingHandler_;
    }
    if (handler)
        handler();
}

} // namespace splitac::net
