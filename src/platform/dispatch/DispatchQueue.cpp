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
    // A constructor for make_shared: clang 14 has no aggregate initialisation with parentheses.
    State(Kind kind_, QString label_, Executor executor_ = {})
        : kind(kind_)
        , label(std::move(label_))
        , executor(std::move(executor_)) {}

    Kind kind;
    QString label;
    Executor executor; // serial queues only; none means the global pool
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

// Drains a serial queue once. Destroyed without having run (its executor dropped it), it drops
// the waiting jobs too and lets the next job start a new drain, so the queue never stalls.
class DrainTicket final {
public:
    explicit DrainTicket(std::shared_ptr<DispatchQueue::State> state)
        : state_(std::move(state)) {}
    ~DrainTicket() {
        if (ran_)
            return;
        std::deque<DispatchQueue::Job> dropped;
        {
            QMutexLocker locker(&state_->mutex);
            dropped.swap(state_->jobs);
            state_->draining = false;
        }
        // The dropped jobs are destroyed here, outside the lock: their captures may add jobs.
    }
    Q_DISABLE_COPY_MOVE(DrainTicket)

    void run() {
        ran_ = true;
        drain(state_);
    }

private:
    std::shared_ptr<DispatchQueue::State> state_;
    bool ran_ = false;
};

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

DispatchQueue DispatchQueue::serial(const QString &label, Executor executor) {
    return DispatchQueue(std::make_shared<State>(Kind::Serial, label, std::move(executor)));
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
        if (!state_->executor) {
            QThreadPool::globalInstance()->start([state = state_] { drain(state); });
            return;
        }
        auto ticket = std::make_shared<DrainTicket>(state_);
        state_->executor([ticket] { ticket->run(); });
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
