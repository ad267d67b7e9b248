#pragma once

#include "net/http/Progress.h"
#include "platform/Error.h"
#include "platform/url_session/URLResponse.h"
#include "platform/url_session/URLSessionDataTask.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <optional>

namespace splitac::net {

class URLSessionManager;

// The per-task state of a session manager: the body received so far, the two progress objects
// and callbacks, and the completion. Fed on the manager's delegate queue.
class URLSessionManagerTaskDelegate final
    : public std::enable_shared_from_this<URLSessionManagerTaskDelegate> {
public:
    using Task = url_session::URLSessionDataTaskPtr;
    using ProgressBlock = std::function<void(const Progress &progress)>;
    // (the task's response, the response object (the body), the error or null).
    using CompletionHandler =
        std::function<void(const std::optional<url_session::URLResponse> &response,
                           const QByteArray &responseObject, const platform::Error &error)>;

    URLSessionManagerTaskDelegate() = default;
    Q_DISABLE_COPY_MOVE(URLSessionManagerTaskDelegate)

    // Makes the progress objects follow task and control it (cancel, pause, resume).
    void setUpProgressForTask(const Task &task);

    void didReceiveResponse(const Task &task, const url_session::URLResponse &response,
                            qint64 bodyLimit);
    void didReceiveData(const Task &task, const QByteArray &data, qint64 bodyLimit);
    void didSendBodyData(const Task &task);
    // Schedules validation and the completion; the manager must be alive during this call.
    void didComplete(URLSessionManager &manager, const Task &task, platform::Error error);

    std::weak_ptr<URLSessionManager> manager;
    const std::shared_ptr<Progress> uploadProgress = std::make_shared<Progress>();
    const std::shared_ptr<Progress> downloadProgress = std::make_shared<Progress>();
    ProgressBlock uploadProgressBlock;
    ProgressBlock downloadProgressBlock;
    CompletionHandler completionHandler;

private:
    void exceedBodyLimit(const Task &task, qint64 bodyLimit);

    QByteArray mutableData_;
    // Set once the body outgrew the manager's limit; the task is then cancelled and fails with
    // a size error instead of the cancellation.
    qint64 exceededLimit_ = -1;
};

} // namespace splitac::net
