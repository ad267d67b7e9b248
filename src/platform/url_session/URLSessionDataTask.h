#pragma once

#include "platform/Error.h"
#include "platform/url_session/URLRequest.h"
#include "platform/url_session/URLResponse.h"

#include <QMetaType>
#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace splitac::url_session {

class URLSession;
class TaskRunner;

// One request of a session: created suspended, started with resume(), completed exactly once,
// always through the session's taskDidComplete. All members may be called from any thread.
class URLSessionDataTask final : public std::enable_shared_from_this<URLSessionDataTask> {
public:
    enum class State { Running = 0, Suspended = 1, Canceling = 2, Completed = 3 };
    enum class Announcement { Resumed, Suspended };
    // Told when the task goes from suspended to running, or from running to suspended.
    using AnnouncementHandler =
        std::function<void(const std::shared_ptr<URLSessionDataTask> &, Announcement)>;

    ~URLSessionDataTask();
    Q_DISABLE_COPY_MOVE(URLSessionDataTask)

    // Unique within the task's session.
    quint64 taskIdentifier() const { return identifier_; }
    const URLRequest &originalRequest() const { return request_; }
    const URLRequest &currentRequest() const { return request_; }
    std::optional<URLResponse> response() const;
    // The transport error the task completed with; null otherwise.
    platform::Error error() const;
    State state() const;

    QString taskDescription() const;
    void setTaskDescription(const QString &description);

    qint64 countOfBytesReceived() const { return bytesReceived_; }
    qint64 countOfBytesExpectedToReceive() const { return bytesExpectedToReceive_; }
    qint64 countOfBytesSent() const { return bytesSent_; }
    qint64 countOfBytesExpectedToSend() const { return bytesExpectedToSend_; }

    // Starts a suspended task, or lets a suspended one deliver its callbacks again.
    void resume();
    // Holds back the task's callbacks until resume(); its request goes on, within its deadline.
    void suspend();
    // Ends the task with -999 "cancelled" unless it has already completed.
    void cancel();

    // One subscriber per task; an empty handler unsubscribes.
    void setAnnouncementHandler(AnnouncementHandler handler);

private:
    friend class URLSession;
    friend class TaskRunner;

    struct Passkey {};

public:
    URLSessionDataTask(Passkey, quint64 identifier, URLRequest request,
                       std::shared_ptr<URLSession> session);

private:
    void announce(Announcement announcement);
    // Network-thread side: record the outcome, then report it.
    void setResponse(const URLResponse &response);
    void markCompleted(const platform::Error &error);

    const quint64 identifier_;
    const URLRequest request_;
    // Held strongly: a task can always report its completion through its session.
    const std::shared_ptr<URLSession> session_;

    mutable QMutex mutex_;
    State state_ = State::Suspended;
    bool started_ = false;
    std::optional<URLResponse> response_;
    platform::Error error_;
    QString description_;
    AnnouncementHandler announcementHandler_;

    std::atomic<qint64> bytesReceived_{0};
    std::atomic<qint64> bytesExpectedToReceive_{-1};
    std::atomic<qint64> bytesSent_{0};
    std::atomic<qint64> bytesExpectedToSend_{0};

    // Only touched on the network thread.
    TaskRunner *runner_ = nullptr;
};

using URLSessionDataTaskPtr = std::shared_ptr<URLSessionDataTask>;

} // namespace splitac::url_session

Q_DECLARE_METATYPE(splitac::url_session::URLSessionDataTaskPtr)
