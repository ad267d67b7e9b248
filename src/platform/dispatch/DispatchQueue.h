#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace splitac::dispatch {

class DispatchGroup;

// A handle on a queue of jobs. Three kinds exist: the main queue (jobs run on the application's
// thread, in its event loop), the process-wide concurrent queue (jobs run on the global thread
// pool, several at a time) and serial queues (jobs run one at a time, in the order they were
// added; on the pool unless the queue was given an executor). Copies of a handle refer to the
// same queue; the queue's pending jobs keep it alive, so dropping every handle never loses a job.
class DispatchQueue final {
public:
    using Job = std::function<void()>;
    // Runs a job later, on a thread of its choosing. An executor may drop a job it cannot run
    // any more (its thread has stopped); the queue then drops the jobs waiting behind it too.
    using Executor = std::function<void(Job)>;

    static DispatchQueue main();
    static DispatchQueue global();
    static DispatchQueue serial(const QString &label = {});
    // A serial queue whose jobs are run by executor instead of the pool. Bound to a thread's
    // event loop, jobs added from that thread run without waking any other thread.
    static DispatchQueue serial(const QString &label, Executor executor);

    // Adds a job; never runs it synchronously.
    void async(Job job) const;
    // Adds a job as part of group: the group counts it until the job has returned.
    void async(const DispatchGroup &group, Job job) const;

    QString label() const;
    bool isMain() const;
    bool isSerial() const;
    // True while called from a job of this serial queue.
    bool isCurrent() const;

    bool operator==(const DispatchQueue &other) const { return state_ == other.state_; }

    struct State;

private:
    explicit DispatchQueue(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

} // namespace splitac::dispatch
