/*
 * Runs data tasks on a url_session session and routes each task's session callbacks to a per-task
 * delegate kept in a map keyed by task identifier. dataTaskWithRequest registers the delegate
 * while the session builds the task, the callbacks look it up with delegateForTask, and
 * taskDidComplete lets it finish the task before dropping it. lock_ guards the delegate map and
 * the announcement handlers; settingsLock_ guards the serializer, queues and user blocks, which
 * are copied out under the lock and called outside it. Task resume and suspend announcements
 * become notifications posted on the main queue.
 */
#include "net/http/URLSessionManager.h"

#include "net/http/Notification.h"
#include "net/http/NotificationCenter.h"
#include "platform/url_session/NetworkThread.h"
#include "platform/url_session/URLError.h"

namespace splitac::net {

using platform::Error;
using url_session::URLError;
using url_session::URLSessionDataTask;
using url_session::URLSessionPtr;

namespace {

// Managers without a group of their own share this one static group, so completionGroup always
// returns a group.
dispatch::DispatchGroup processWideCompletionGroup() {
    static const dispatch::DispatchGroup group;
    return group;
}

} // namespace

std::shared_ptr<URLSessionManager>
URLSessionManager::create(const std::optional<URLSessionConfiguration> &configuration) {
    return make<URLSessionManager>(configuration);
}

// The task description is this manager's address as text; it tags the manager's tasks so
// onTaskAnnouncement can ignore tasks it did not make.
URLSessionManager::URLSessionManager(const std::optional<URLSessionConfiguration> &configuration)
    : configuration_(configuration.value_or(URLSessionConfiguration::defaultSessionConfiguration()))
    , operationQueue_(
          url_session::NetworkThread::serialQueue(QStringLiteral("URLSessionManager delegate")))
    , responseSerializer_(HTTPResponseSerializer::serializer())
    , taskDescription_(QString::asprintf("%p", static_cast<const void *>(this))) {}

URLSessionManager::~URLSessionManager() {
    // Tasks never started cannot call back any more; finish the session quietly.
    if (session_)
        session_->finishTasksAndInvalidate();
}

void URLSessionManager::setUpSession() {
    // shared_from_this needs the manager to be owned by a shared_ptr already, so this cannot run
    // from the constructor; the session is handed this manager and the serial operation queue.
    session_ = url_session::URLSession::create(configuration_, shared_from_this(), operationQueue_);
}

std::shared_ptr<HTTPResponseSerializer> URLSessionManager::responseSerializer() const {
    QMutexLocker locker(&settingsLock_);
    return responseSerializer_;
}

void URLSessionManager::setResponseSerializer(
    const std::shared_ptr<HTTPResponseSerializer> &serializer) {
    // A null serializer is ignored and the previous one is kept.
    if (!serializer)
        return;
    QMutexLocker locker(&settingsLock_);
    responseSerializer_ = serializer;
}

std::optional<dispatch::DispatchQueue> URLSessionManager::completionQueue() const {
    QMutexLocker locker(&settingsLock_);
    return completionQueue_;
}

void URLSessionManager::setCompletionQueue(const std::optional<dispatch::DispatchQueue> &queue) {
    QMutexLocker locker(&settingsLock_);
    completionQueue_ = queue;
}

std::optional<dispatch::DispatchGroup> URLSessionManager::completionGroup() const {
    QMutexLocker locker(&settingsLock_);
    return completionGroup_ ? completionGroup_ : processWideCompletionGroup();
}

void URLSessionManager::setCompletionGroup(const std::optional<dispatch::DispatchGroup> &group) {
    QMutexLocker locker(&settingsLock_);
    completionGroup_ = group;
}

QString URLSessionManager::taskDescriptionForSessionTasks() const {
    return taskDescription_;
}

NotificationCenter *URLSessionManager::notificationCenter() const {
    return NotificationCenter::defaultCenter();
}

URLSessionManager::Task URLSessionManager::dataTaskWithRequest(
    const url_session::URLRequest &request, const ProgressBlock &uploadProgress,
    const ProgressBlock &downloadProgress, const CompletionHandler &completionHandler) {
    // The task delegate is in place before an invalidation can cancel the task, so the
    // cancellation's taskDidComplete always finds it.
    Task task = session_->dataTaskWithRequest(request, [&](const Task &made) {
        addDelegateForDataTask(made, uploadProgress, downloadProgress, completionHandler);
    });
    if (!task) {
        // The session was invalidated and makes no more tasks. The request still ends in its
        // completion, as a failure on the completion queue. It gets the cancellation that the
        // invalidation gives the tasks it cuts short: URL errors have no code of their own for
        // an invalidated session, and so a caller sees the same error whether its request came
        // just before or just after the invalidation.
        if (completionHandler) {
            const Error error = URLError::make(URLError::Cancelled, request.url());
            // With no completion queue set the failure goes to the main queue, inside the
            // completion group, with a null task and empty data.
            completionQueue()
                .value_or(dispatch::DispatchQueue::main())
                .async(*completionGroup(), [completionHandler, error] {
                    completionHandler(std::nullopt, QByteArray(), error);
                });
        }
        // A null task tells the caller nothing was started, while the failure itself arrives later
        // through the queue.
        return nullptr;
    }
    return task;
}

URLSessionManager::Task
URLSessionManager::dataTaskWithRequest(const url_session::URLRequest &request,
                                       const CompletionHandler &completionHandler) {
    // Null progress blocks leave the delegate without progress callbacks.
    return dataTaskWithRequest(request, nullptr, nullptr, completionHandler);
}

void URLSessionManager::addDelegateForDataTask(const Task &task,
                                               const ProgressBlock &uploadProgress,
                                               const ProgressBlock &downloadProgress,
                                               const CompletionHandler &completionHandler) {
    auto delegate = std::make_shared<URLSessionManagerTaskDelegate>();
    delegate->manager = weak_from_this();
    delegate->completionHandler = completionHandler;
    // Tagging the task before its announcement handler is installed lets onTaskAnnouncement
    // recognise it on the first resume.
    task->setTaskDescription(taskDescriptionForSessionTasks());
    {
        // The map entry, progress wiring and announcement handler go in together under lock_, so
        // delegateForTask and removeDelegateForTask never see a half-registered task.
        QMutexLocker locker(&lock_);
        mutableTaskDelegatesKeyedByTaskIdentifier_[task->taskIdentifier()] = delegate;
        delegate->setUpProgressForTask(task);
        std::weak_ptr<URLSessionManager> weakSelf = weak_from_this();
        // The handler keeps only a weak pointer, so the task does not keep the manager alive; once
        // the manager is gone announcements are dropped.
        task->setAnnouncementHandler(
            [weakSelf](const Task &announced, URLSessionDataTask::Announcement what) {
                if (const auto manager = weakSelf.lock())
                    manager->onTaskAnnouncement(announced, what);
            });
    }
    delegate->uploadProgressBlock = uploadProgress;
    delegate->downloadProgressBlock = downloadProgress;
}

void URLSessionManager::removeDelegateForTask(const Task &task) {
    QMutexLocker locker(&lock_);
    // Clearing the handler under the same lock stops further resume and suspend notifications for
    // a completed task.
    task->setAnnouncementHandler(nullptr);
    // Erasing an identifier that is not in the map does nothing, so a second removal has no
    // effect.
    mutableTaskDelegatesKeyedByTaskIdentifier_.erase(task->taskIdentifier());
}

std::shared_ptr<URLSessionManagerTaskDelegate>
URLSessionManager::delegateForTask(const Task &task) const {
    QMutexLocker locker(&lock_);
    const auto it = mutableTaskDelegatesKeyedByTaskIdentifier_.find(task->taskIdentifier());
    return it == mutableTaskDelegatesKeyedByTaskIdentifier_.end() ? nullptr : it->second;
}

void URLSessionManager::onTaskAnnouncement(const Task &task,
                                           URLSessionDataTask::Announcement what) {
    // Only tasks still carrying this manager's tag are announced; a task whose description was
    // changed later posts nothing.
    if (task->taskDescription() != taskDescriptionForSessionTasks())
        return;
    const QString name = what == URLSessionDataTask::Announcement::Resumed
                             ? TaskDidResumeNotification
                             : TaskDidSuspendNotification;
    NotificationCenter *center = notificationCenter();
    // Posting goes through the main queue, so observers receive resume and suspend notifications
    // there whatever thread announced them.
    dispatch::DispatchQueue::main().async([center, name, task] {
        center->post(Notification{name, QVariant::fromValue(task), {}});
    });
}

QList<URLSessionManager::Task> URLSessionManager::tasks() const {
    // The session's list is taken before lock_; only tasks that still have a delegate here, and so
    // have not completed, are returned.
    const QList<Task> outstanding = session_->outstandingTasks();
    QList<Task> result;
    QMutexLocker locker(&lock_);
    for (const Task &task : outstanding) {
        if (mutableTaskDelegatesKeyedByTaskIdentifier_.count(task->taskIdentifier()))
            result.append(task);
    }
    return result;
}

std::shared_ptr<Progress> URLSessionManager::uploadProgressForTask(const Task &task) const {
    const auto delegate = delegateForTask(task);
    // Null once the task has completed and its delegate was removed, or for a task this manager
    // never registered.
    return delegate ? delegate->uploadProgress : nullptr;
}

std::shared_ptr<Progress> URLSessionManager::downloadProgressForTask(const Task &task) const {
    const auto delegate = delegateForTask(task);
    return delegate ? delegate->downloadProgress : nullptr;
}

void URLSessionManager::invalidateSessionCancelingTasks(bool cancelPendingTasks) {
    // true cancels the running tasks, which then complete with the cancellation error; false lets
    // them finish first.
    if (cancelPendingTasks)
        session_->invalidateAndCancel();
    else
        session_->finishTasksAndInvalidate();
}

void URLSessionManager::setSessionDidBecomeInvalidBlock(SessionDidBecomeInvalidBlock block) {
    QMutexLocker locker(&settingsLock_);
    sessionDidBecomeInvalid_ = std::move(block);
}

void URLSessionManager::setTaskDidCompleteBlock(TaskDidCompleteBlock block) {
    QMutexLocker locker(&settingsLock_);
    taskDidComplete_ = std::move(block);
}

void URLSessionManager::setDataTaskDidReceiveResponseBlock(DataTaskDidReceiveResponseBlock block) {
    QMutexLocker locker(&settingsLock_);
    dataTaskDidReceiveResponse_ = std::move(block);
}

void URLSessionManager::setDataTaskDidReceiveDataBlock(DataTaskDidReceiveDataBlock block) {
    QMutexLocker locker(&settingsLock_);
    dataTaskDidReceiveData_ = std::move(block);
}

void URLSessionManager::sessionDidBecomeInvalid(const URLSessionPtr &session, const Error &error) {
    SessionDidBecomeInvalidBlock block;
    {
        QMutexLocker locker(&settingsLock_);
        block = sessionDidBecomeInvalid_;
    }
    // The user block runs outside settingsLock_, so it may call the setters, and before the
    // notification, which unlike task announcements is posted on the calling thread.
    if (block)
        block(session, error);
    notificationCenter()->post(
        Notification{SessionDidInvalidateNotification, QVariant::fromValue(session), {}});
}

void URLSessionManager::taskDidSendBodyData(const URLSessionPtr &, const Task &task, qint64, qint64,
                                            qint64) {
    // The three byte counts are unused here; only the task reaches its delegate.
    if (const auto delegate = delegateForTask(task))
        delegate->didSendBodyData(task);
}

void URLSessionManager::dataTaskDidReceiveResponse(const URLSessionPtr &session, const Task &task,
                                                   const url_session::URLResponse &response) {
    // The delegate sees the response, with the maximum body length, before the user block does.
    if (const auto delegate = delegateForTask(task))
        delegate->didReceiveResponse(task, response, maximumBodyLength_);
    DataTaskDidReceiveResponseBlock block;
    {
        QMutexLocker locker(&settingsLock_);
        block = dataTaskDidReceiveResponse_;
    }
    if (block)
        block(session, task, response);
}

void URLSessionManager::dataTaskDidReceiveData(const URLSessionPtr &session, const Task &task,
                                               const QByteArray &data) {
    if (const auto delegate = delegateForTask(task))
        delegate->didReceiveData(task, data, maximumBodyLength_);
    DataTaskDidReceiveDataBlock block;
    {
        QMutexLocker locker(&settingsLock_);
        block = dataTaskDidReceiveData_;
    }
    if (block)
        block(session, task, data);
}

void URLSessionManager::taskDidComplete(const URLSessionPtr &session, const Task &task,
                                        const Error &error) {
    // Only tasks with a delegate are finished and removed; the delegate completes before removal,
    // so it is still registered while its handler runs. The user block then runs for every task,
    // registered or not.
    if (const auto delegate = delegateForTask(task)) {
        delegate->didComplete(*this, task, error);
        removeDelegateForTask(task);
    }
    TaskDidCompleteBlock block;
    {
        QMutexLocker locker(&settingsLock_);
        block = taskDidComplete_;
    }
    if (block)
        block(session, task, error);
}

} // namespace splitac::net
