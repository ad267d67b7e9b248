#pragma once

#include "platform/Error.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/url_session/URLRequest.h"
#include "platform/url_session/URLSessionConfiguration.h"
#include "platform/url_session/URLSessionDataTask.h"

#include <QList>
#include <QMetaType>
#include <QMutex>
#include <QPointer>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace splitac::url_session {

class SessionTransport;
class URLSessionDelegate;

// A group of data tasks sharing a configuration, a delegate and a serial delegate queue on which
// every callback runs. Requests go out through the process's network thread, on an access
// manager of the session's own.
//
// The session holds its delegate weakly while it is idle and strongly while one of its tasks is
// running (resumed and not yet completed), so a delegate never goes away under a running task
// and nothing is kept once every task has completed and the owners are gone. A task holds its
// session, so every task it hands out completes through the delegate queue.
//
// Every task made by the session is completed exactly once through taskDidComplete, including
// one cancelled before it started and one resumed after the session was invalidated; the
// invalidation is reported after the last of them.
class URLSession final : public std::enable_shared_from_this<URLSession> {
public:
    // delegateQueue: the queue the callbacks run on; when none is given, a new serial queue
    // drained on the network thread.
    static std::shared_ptr<URLSession>
    create(const URLSessionConfiguration &configuration,
           const std::shared_ptr<URLSessionDelegate> &delegate = {},
           std::optional<dispatch::DispatchQueue> delegateQueue = std::nullopt);
    ~URLSession();
    Q_DISABLE_COPY_MOVE(URLSession)

    const URLSessionConfiguration &configuration() const { return configuration_; }
    const dispatch::DispatchQueue &delegateQueue() const { return delegateQueue_; }
    std::shared_ptr<URLSessionDelegate> delegate() const;

    using TaskSetUp = std::function<void(const URLSessionDataTaskPtr &)>;
    // A new suspended task, or null once the session has been invalidated. setUp, when given,
    // runs on the new task before the session lets anything else see it (an invalidateAndCancel
    // on another thread in particular), under the session's lock: it must not call the session.
    URLSessionDataTaskPtr dataTaskWithRequest(const URLRequest &request,
                                              const TaskSetUp &setUp = {});
    // The tasks not yet completed, handed to callback on the delegate queue.
    void getTasks(std::function<void(const QList<URLSessionDataTaskPtr> &)> callback);

    // No new tasks; the tasks made before still run when resumed. The delegate is told once every
    // one of them has completed (or was dropped without being started).
    void finishTasksAndInvalidate();
    // No new tasks, and every task made before is cancelled; then as finishTasksAndInvalidate.
    void invalidateAndCancel();
    bool isInvalidated() const;
    // The tasks not yet completed, in creation order.
    QList<URLSessionDataTaskPtr> outstandingTasks() const;

private:
    friend class URLSessionDataTask;
    friend class TaskRunner;
    struct Passkey {};

public:
    URLSession(Passkey, const URLSessionConfiguration &configuration,
               const std::shared_ptr<URLSessionDelegate> &delegate,
               dispatch::DispatchQueue delegateQueue);

private:
    // The delegate, strongly, for a task that starts running; null without one.
    std::shared_ptr<URLSessionDelegate> taskWillStart() const;
    // Called on the delegate queue after a task's completion callback.
    void taskDidFinish(quint64 identifier);
    // A task went away without completing (it was never started).
    void taskWasDropped(quint64 identifier);
    // Completes a task that never reached the network (cancelled before it started), through the
    // delegate queue like any other completion.
    void completeWithoutTransport(const URLSessionDataTaskPtr &task, const platform::Error &error);
    // Reports the invalidation once it was asked for and no task made before is left.
    void invalidateIfDone();
    // On the network thread only: what the session's requests go through, made on first use.
    SessionTransport &transport();

    const URLSessionConfiguration configuration_;
    const dispatch::DispatchQueue delegateQueue_;

    mutable QMutex mutex_;
    std::weak_ptr<URLSessionDelegate> delegate_;
    // Every task made and not yet completed; a task leaves it after its taskDidComplete.
    std::map<quint64, std::weak_ptr<URLSessionDataTask>> outstanding_;
    bool invalidated_ = false;
    bool invalidationReported_ = false;
    std::atomic<quint64> nextIdentifier_{1};
    // Only touched on the network thread (and read by the destructor, which no task outlives).
    QPointer<SessionTransport> transport_;
};

using URLSessionPtr = std::shared_ptr<URLSession>;

} // namespace splitac::url_session

Q_DECLARE_METATYPE(splitac::url_session::URLSessionPtr)
