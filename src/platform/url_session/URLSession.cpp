/*
 * Keeps a session's outstanding tasks and invalidation state under one mutex and posts delegate
 * callbacks to the session's delegate queue. dataTaskWithRequest registers each new task by
 * identifier. taskDidFinish or taskWasDropped removes it and calls invalidateIfDone, which reports
 * the invalidation once, after an invalidate call and only when no task is outstanding, and lets
 * go of the delegate then. The network-side transport is made on first need and deleted on the
 * network thread.
 */
#include "platform/url_session/URLSession.h"

#include "platform/url_session/NetworkThread.h"
#include "platform/url_session/SessionTransport.h"
#include "platform/url_session/URLSessionDelegate.h"

namespace splitac::url_session {

URLSession::URLSession(Passkey, const URLSessionConfiguration &configuration,
                       const std::shared_ptr<URLSessionDelegate> &delegate,
                       dispatch::DispatchQueue delegateQueue)
    : configuration_(configuration)
    , delegateQueue_(std::move(delegateQueue))
    , delegate_(delegate) {}

URLSession::~URLSession() {
    // Every task holds its session, so none runs any more: the access manager goes, on its
    // thread (unless the thread has stopped and taken it already).
    if (!transport_.isNull())
        NetworkThread::post([transport = transport_] { delete transport.data(); });
}

SessionTransport &URLSession::transport() {
    if (!transport_)
        transport_ = NetworkThread::makeSessionTransport();
    return *transport_;
}

std::shared_ptr<URLSession>
URLSession::create(const URLSessionConfiguration &configuration,
                   const std::shared_ptr<URLSessionDelegate> &delegate,
                   std::optional<dispatch::DispatchQueue> delegateQueue) {
    // Without a queue given, the delegate queue comes from NetworkThread::serialQueue, named for
    // URLSession delegates.
    return std::make_shared<URLSession>(
        Passkey{}, configuration, delegate,
        delegateQueue ? *delegateQueue
                      : NetworkThread::serialQueue(QStringLiteral("URLSession delegate")));
}

std::shared_ptr<URLSessionDelegate> URLSession::delegate() const {
    QMutexLocker locker(&mutex_);
    return delegate_.lock();
}

URLSessionDataTaskPtr URLSession::dataTaskWithRequest(const URLRequest &request,
                                                      const TaskSetUp &setUp) {
    QMutexLocker locker(&mutex_);
    // Once invalidated, the session makes no new task, and the caller gets a null pointer.
    if (invalidated_)
        return nullptr;
    // Identifiers count up from the session's counter. The task holds the session through
    // shared_from_this, so the session must be owned by a shared_ptr, as create() ensures.
    auto task = std::make_shared<URLSessionDataTask>(
        URLSessionDataTask::Passkey{}, nextIdentifier_++, request, shared_from_this());
    // setUp runs with the session mutex held and before the task is registered as outstanding.
    if (setUp)
        setUp(task);
    outstanding_.emplace(task->taskIdentifier(), task);
    return task;
}

QList<URLSessionDataTaskPtr> URLSession::outstandingTasks() const {
    QMutexLocker locker(&mutex_);
    QList<URLSessionDataTaskPtr> tasks;
    for (const auto &[identifier, weak] : outstanding_) {
        // Entries are weak, so a task no longer held elsewhere is left out.
        if (URLSessionDataTaskPtr task = weak.lock())
            tasks.append(task);
    }
    return tasks;
}

void URLSession::getTasks(std::function<void(const QList<URLSessionDataTaskPtr> &)> callback) {
    // The task list is taken at the call, not when the callback runs on the delegate queue.
    delegateQueue_.async(
        [tasks = outstandingTasks(), callback = std::move(callback)] { callback(tasks); });
}

std::shared_ptr<URLSessionDelegate> URLSession::taskWillStart() const {
    // The starting task is still outstanding, so the invalidation cannot have been reported and
    // the session has not let go of its delegate, whether or not it was invalidated meanwhile.
    QMutexLocker locker(&mutex_);
    return delegate_.lock();
}

void URLSession::taskDidFinish(quint64 identifier) {
    {
        QMutexLocker locker(&mutex_);
        outstanding_.erase(identifier);
    }
    invalidateIfDone();
}

void URLSession::taskWasDropped(quint64 identifier) {
    taskDidFinish(identifier);
}

void URLSession::completeWithoutTransport(const URLSessionDataTaskPtr &task,
                                          const platform::Error &error) {
    delegateQueue_.async([session = shared_from_this(), task, delegate = delegate(), error] {
        // The delegate is read when the completion is queued. The task is removed only after
        // taskDidComplete has run, so any invalidation this triggers is queued after it.
        task->markCompleted(error);
        if (delegate)
            delegate->taskDidComplete(session, task, error);
        session->taskDidFinish(task->taskIdentifier());
    });
}

void URLSession::finishTasksAndInvalidate() {
    {
        QMutexLocker locker(&mutex_);
        invalidated_ = true;
    }
    invalidateIfDone();
}

void URLSession::invalidateAndCancel() {
    {
        QMutexLocker locker(&mutex_);
        invalidated_ = true;
    }
    // Tasks are cancelled from a copy taken with the mutex released. The flag is set first, so
    // dataTaskWithRequest makes no new task meanwhile.
    const QList<URLSessionDataTaskPtr> tasks = outstandingTasks();
    for (const URLSessionDataTaskPtr &task : tasks)
        task->cancel();
    invalidateIfDone();
}

bool URLSession::isInvalidated() const {
    QMutexLocker locker(&mutex_);
    return invalidated_;
}

void URLSession::invalidateIfDone() {
    std::shared_ptr<URLSessionDelegate> delegate;
    {
        QMutexLocker locker(&mutex_);
        // Both invalidate calls and every finished task come here. invalidationReported_ makes the
        // report happen once, even when several of them arrive.
        if (!invalidated_ || !outstanding_.empty() || invalidationReported_)
            return;
        invalidationReported_ = true;
        delegate = delegate_.lock();
        // With the weak delegate reset, delegate() returns null from here on.
        delegate_.reset();
    }
    delegateQueue_.async([session = shared_from_this(), delegate] {
        if (delegate)
            delegate->sessionDidBecomeInvalid(session, {});
    });
}

} // namespace splitac::url_session
