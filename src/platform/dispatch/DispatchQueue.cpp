#include "platform/dispatch/DispatchQueue.h"

#include "platform/dispatch/DispatchGroup.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>
#include <QThreadPool>

#include <deque>

namespace splitac::dispatch {

namespace {
enum class Kind { Main, Global, Serial };
} // namespace

struct DispatchQueue::State {
    Kind kind;
    QString label;
    QMutex mutex;
    std::deque<Job> jobs;
    bool draining = false;
};

namespace {

// The serial queue whose job the current thread is running, if any.
thread_local const DispatchQueue::State *currentSerial = nullptr;

void drain(const std::shared_ptr<DispatchQueue::State> &state) {
    for (;;) {
        DispatchQueue::Job job;
        {
            QMutexLocker locker(&state->mutex);
            if (state->jobs.empty()) {
                state->draining = false;
                return;
            }
            job = std::move(state->jobs.front());
            state->jobs.pop_front();
        }
        const DispatchQueue::State *outer = currentSerial;
        currentSerial = state.get();
        job();
        job = nullptr; // captured state goes away on this queue, before the next job
        currentSerial = outer;
    }
}

} // namespace

DispatchQueue::DispatchQueue(std::shared_ptr<State> state)
    : state_(std::move(state)) {}

DispatchQueue DispatchQueue::main() {
    static const auto state = std::make_shared<State>(Kind::Main, QStringLiteral("main"));
    return DispatchQueue(state);
}

DispatchQueue DispatchQueue::global() {
    static const auto state = std::make_shared<State>(Kind::Global, QStringLiteral("global"));
    return DispatchQueue(state);
}

DispatchQueue DispatchQueue::serial(const QString &label) {
    return DispatchQueue(std::make_shared<State>(Kind::Serial, label));
}

void DispatchQueue::async(Job job) const {
    switch (state_->kind) {
    case Kind::Main:
        // Without an application object the process is shutting down and nothing runs any more.
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, std::move(job), Qt::QueuedConnection);
        return;
    case Kind::Global:
        QThreadPool::globalInstance()->start(std::move(job));
        return;
    case Kind::Serial: {
        {
            QMutexLocker locker(&state_->mutex);
            state_->jobs.push_back(std::move(job));
            if (state_->draining)
                return;
            state_->draining = true;
        }
        QThreadPool::globalInstance()->start([state = state_] { drain(state); });
        return;
    }
    }
}

void DispatchQueue::async(const DispatchGroup &group, Job job) const {
    group.enter();
    async([group, job = std::move(job)] {
        job();
        group.leave();
    });
}

QString DispatchQueue::label() const {
    return state_->label;
}

bool DispatchQueue::isMain() const {
    return state_->kind == Kind::Main;
}

bool DispatchQueue::isSerial() const {
    return state_->kind == Kind::Serial;
}

bool DispatchQueue::isCurrent() const {
    if (state_->kind == Kind::Main) {
        const QCoreApplication *app = QCoreApplication::instance();
        return app && QThread::currentThread() == app->thread();
    }
    return currentSerial == state_.get();
}

} // namespace splitac::dispatch
