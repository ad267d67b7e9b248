#pragma once

#include "net/http/HTTPResponseSerializer.h"
#include "net/http/Progress.h"
#include "net/http/URLSessionManagerTaskDelegate.h"
#include "platform/Error.h"
#include "platform/dispatch/DispatchGroup.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/url_session/URLRequest.h"
#include "platform/url_session/URLSession.h"
#include "platform/url_session/URLSessionDelegate.h"

#include <QList>
#include <QMutex>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace splitac::net {

class NotificationCenter;

// Owns a URL session and is its delegate: keeps one task delegate per task in a locked map,
// collects each body, validates it with the response serializer on the process-wide processing
// queue and calls the completion on the completion queue (the main queue unless set).
//
// Managers are shared objects (create()); a manager stays alive while one of its tasks runs, so
// a caller may drop it right after starting a task.
class URLSessionManager : public url_session::URLSessionDelegate,
                          public std::enable_shared_from_this<URLSessionManager> {
public:
    using Task = url_session::URLSessionDataTaskPtr;
    using ProgressBlock = URLSessionManagerTaskDelegate::ProgressBlock;
    using CompletionHandler = URLSessionManagerTaskDelegate::CompletionHandler;
    using URLSessionConfiguration = url_session::URLSessionConfiguration;

    // Default limit of a response body.
    static constexpr qint64 DefaultMaximumResponseBodyLength = 8 * 1024 * 1024;

    static std::shared_ptr<URLSessionManager>
    create(const std::optional<URLSessionConfiguration> &configuration = std::nullopt);
    ~URLSessionManager() override;
    Q_DISABLE_COPY_MOVE(URLSessionManager)

    const url_session::URLSessionPtr &session() const { return session_; }
    // The serial queue all session callbacks of this manager run on.
    const dispatch::DispatchQueue &operationQueue() const { return operationQueue_; }
    const URLSessionConfiguration &sessionConfiguration() const { return configuration_; }

    std::shared_ptr<HTTPResponseSerializer> responseSerializer() const;
    // Used from the next completed task on; a null serializer is ignored (there is always one).
    void setResponseSerializer(const std::shared_ptr<HTTPResponseSerializer> &serializer);

    // Queue of completion callbacks; none means the main queue.
    std::optional<dispatch::DispatchQueue> completionQueue() const;
    void setCompletionQueue(const std::optional<dispatch::DispatchQueue> &queue);
    // Group of completion callbacks; none means one process-wide group.
    std::optional<dispatch::DispatchGroup> completionGroup() const;
    void setCompletionGroup(const std::optional<dispatch::DispatchGroup> &group);

    // Largest response body accepted; a larger one fails its task with -1103.
    qint64 maximumResponseBodyLength() const { return maximumBodyLength_; }
    void setMaximumResponseBodyLength(qint64 bytes) { maximumBodyLength_ = bytes; }

    // Marks the tasks made by this manager: its own address as text.
    QString taskDescriptionForSessionTasks() const;
    NotificationCenter *notificationCenter() const;

    // A new suspended task for request, registered with its task delegate. Once the session has
    // been invalidated: null, and completionHandler is called with a -999 "cancelled" error on
    // the completion queue.
    Task dataTaskWithRequest(const url_session::URLRequest &request,
                             const ProgressBlock &uploadProgress,
                             const ProgressBlock &downloadProgress,
                             const CompletionHandler &completionHandler);
    Task dataTaskWithRequest(const url_session::URLRequest &request,
                             const CompletionHandler &completionHandler);

    // The tasks whose completion has not yet been handled.
    QList<Task> tasks() const;
    std::shared_ptr<Progress> uploadProgressForTask(const Task &task) const;
    std::shared_ptr<Progress> downloadProgressForTask(const Task &task) const;

    // Invalidates the session, cancelling its tasks or letting them finish first. Requests made
    // afterwards fail with -999 "cancelled".
    void invalidateSessionCancelingTasks(bool cancelPendingTasks);

    // Owner functions, called on the delegate queue after the manager's own handling.
    using SessionDidBecomeInvalidBlock =
        std::function<void(const url_session::URLSessionPtr &, const platform::Error &)>;
    using TaskDidCompleteBlock = std::function<void(const url_session::URLSessionPtr &,
                                                    const Task &, const platform::Error &)>;
    using DataTaskDidReceiveResponseBlock = std::function<void(
        const url_session::URLSessionPtr &, const Task &, const url_session::URLResponse &)>;
    using DataTaskDidReceiveDataBlock =
        std::function<void(const url_session::URLSessionPtr &, const Task &, const QByteArray &)>;
    void setSessionDidBecomeInvalidBlock(SessionDidBecomeInvalidBlock block);
    void setTaskDidCompleteBlock(TaskDidCompleteBlock block);
    void setDataTaskDidReceiveResponseBlock(DataTaskDidReceiveResponseBlock block);
    void setDataTaskDidReceiveDataBlock(DataTaskDidReceiveDataBlock block);

    // Session callbacks.
    void sessionDidBecomeInvalid(const url_session::URLSessionPtr &session,
                                 const platform::Error &error) override;
    void taskDidSendBodyData(const url_session::URLSessionPtr &session, const Task &task,
                             qint64 bytesSent, qint64 totalBytesSent,
                             qint64 totalBytesExpectedToSend) override;
    void dataTaskDidReceiveResponse(const url_session::URLSessionPtr &session, const Task &task,
                                    const url_session::URLResponse &response) override;
    void dataTaskDidReceiveData(const url_session::URLSessionPtr &session, const Task &task,
                                const QByteArray &data) override;
    void taskDidComplete(const url_session::URLSessionPtr &session, const Task &task,
                         const platform::Error &error) override;

protected:
    explicit URLSessionManager(const std::optional<URLSessionConfiguration> &configuration);
    // Creates the session; called once the manager is owned by a shared_ptr.
    void setUpSession();
    // Builds a manager of a subclass and sets up its session.
    template <typename Manager, typename... Args>
    static std::shared_ptr<Manager> make(Args &&...args) {
        std::shared_ptr<Manager> manager(new Manager(std::forward<Args>(args)...));
        manager->setUpSession();
        return manager;
    }

private:
    std::shared_ptr<URLSessionManagerTaskDelegate> delegateForTask(const Task &task) const;
    void addDelegateForDataTask(const Task &task, const ProgressBlock &uploadProgress,
                                const ProgressBlock &downloadProgress,
                                const CompletionHandler &completionHandler);
    void removeDelegateForTask(const Task &task);
    void onTaskAnnouncement(const Task &task, url_session::URLSessionDataTask::Announcement what);

    const URLSessionConfiguration configuration_;
    const dispatch::DispatchQueue operationQueue_;
    url_session::URLSessionPtr session_;

    // Guards the task-delegate map only.
    mutable QMutex lock_;
    std::map<quint64, std::shared_ptr<URLSessionManagerTaskDelegate>>
        mutableTaskDelegatesKeyedByTaskIdentifier_;

    // Guards the settings below, which the owner may change while callbacks run.
    mutable QMutex settingsLock_;
    std::shared_ptr<HTTPResponseSerializer> responseSerializer_;
    std::optional<dispatch::DispatchQueue> completionQueue_;
    std::optional<dispatch::DispatchGroup> completionGroup_;
    SessionDidBecomeInvalidBlock sessionDidBecomeInvalid_;
    TaskDidCompleteBlock taskDidComplete_;
    DataTaskDidReceiveResponseBlock dataTaskDidReceiveResponse_;
    DataTaskDidReceiveDataBlock dataTaskDidReceiveData_;

    std::atomic<qint64> maximumBodyLength_{DefaultMaximumResponseBodyLength};
    // Marks this manager's tasks; made once, as it is checked on every task announcement.
    const QString taskDescription_;
};

} // namespace splitac::net
