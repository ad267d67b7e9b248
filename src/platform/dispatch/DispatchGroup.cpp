/*
 * Implements the shared counter behind DispatchGroup. enter and leave adjust a count under one
 * mutex. notify queues its job at once or parks it until the count reaches zero, and wait sleeps
 * on a condition that leave signals at zero.
 */
#include "platform/dispatch/DispatchGroup.h"

#include "platform/dispatch/DispatchQueue.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QWaitCondition>

#include <utility>
#include <vector>

namespace splitac::dispatch {

struct DispatchGroup::State {
    QMutex mutex;
    QWaitCondition emptied;
    long count = 0;
    // These notices are parked while the count is nonzero; the leave that reaches zero hands all
    // of them over together.
    std::vector<std::pair<DispatchQueue, std::function<void()>>> notices;
};

DispatchGroup::DispatchGroup()
    : state_(std::make_shared<State>()) {}

void DispatchGroup::enter() const {
    QMutexLocker locker(&state_->mutex);
    ++state_->count;
}

void DispatchGroup::leave() const {
    std::vector<std::pair<DispatchQueue, std::function<void()>>> due;
    {
        QMutexLocker locker(&state_->mutex);
        Q_ASSERT(state_->count > 0);
        // An unbalanced leave trips the assertion in debug builds; otherwise the count stays at
        // zero instead of going negative.
        if (state_->count > 0)
            --state_->count;
        if (state_->count != 0)
            return;
        due.swap(state_->notices);
        state_->emptied.wakeAll();
    }
    // Queued outside the lock: a notice may enter the group again.
    for (auto &[queue, job] : due)
        queue.async(std::move(job));
}

void DispatchGroup::notify(const DispatchQueue &queue, std::function<void()> job) const {
    {
        QMutexLocker locker(&state_->mutex);
        if (state_->count != 0) {
            state_->notices.emplace_back(queue, std::move(job));
            return;
        }
    }
    queue.async(std::move(job));
}

bool DispatchGroup::wait(int msecs) const {
    QDeadlineTimer deadline(msecs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                                      : QDeadlineTimer(msecs));
    QMutexLocker locker(&state_->mutex);
    while (state_->count != 0) {
        // Early wakeups loop back; on time-out the count is checked once more while the lock is
        // held.
        if (!state_->emptied.wait(&state_->mutex, deadline))
            return state_->count == 0;
    }
    return true;
}

} // namespace splitac::dispatch
