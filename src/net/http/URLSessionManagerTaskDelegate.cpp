/*
 * Handles the events of one data task for its session manager. setUpProgressForTask links both
 * Progress objects to the task, so cancelling, pausing or resuming a Progress acts on the task.
 * The response and data events fill the body buffer and the download progress, and a body over the
 * manager's limit cancels the task. didComplete then sends the result along a fixed path: a failed
 * task goes straight to the completion; a successful one is first validated by the serializer on
 * the global queue. Either way the completion handler runs on the completion queue inside the
 * completion group, and after it the notification is posted on the main queue.
 */
#include "net/http/URLSessionManagerTaskDelegate.h"

#include "net/http/Notification.h"
#include "net/http/NotificationCenter.h"
#include "net/http/URLSessionManager.h"
#include "platform/url_session/URLError.h"

namespace splitac::net {

using platform::Error;
using url_session::URLError;

void URLSessionManagerTaskDelegate::setUpProgressForTask(const Task &task) {
    // The handlers hold only a weak reference, so the Progress objects this delegate owns do not
    // keep the task alive; once the task is gone the handlers do nothing.
    const std::weak_ptr<url_session::URLSessionDataTask> weakTask = task;
    uploadProgress->setTotalUnitCount(task->countOfBytesExpectedToSend());
    downloadProgress->setTotalUnitCount(task->countOfBytesExpectedToReceive());
    for (const std::shared_ptr<Progress> &progress : {uploadProgress, downloadProgress}) {
        progress->setCancellationHandler([weakTask] {
            if (const Task strong = weakTask.lock())
                strong->cancel();
        });
        progress->setPausingHandler([weakTask] {
            if (const Task strong = weakTask.lock())
                strong->suspend();
        });
        progress->setResumingHandler([weakTask] {
            if (const Task strong = weakTask.lock())
                strong->resume();
        });
    }
}

void URLSessionManagerTaskDelegate::didReceiveResponse(const Task &task,
                                                       const url_session::URLResponse &response,
                                                       qint64 bodyLimit) {
    // The declared length becomes the download total before any data arrives, and the progress
    // block sees it at once.
    downloadProgress->setTotalUnitCount(response.expectedContentLength());
    if (downloadProgressBlock)
        downloadProgressBlock(*downloadProgress);
    // A declared length over the limit fails before any of the body is read.
    if (bodyLimit >= 0 && response.expectedContentLength() > bodyLimit)
        exceedBodyLimit(task, bodyLimit);
}

void URLSessionManagerTaskDelegate::didReceiveData(const Task &task, const QByteArray &data,
                                                   qint64 bodyLimit) {
    // Once the limit has been passed, later chunks are dropped without being buffered or reported.
    if (exceededLimit_ >= 0)
        return;
    // For example, with an 8 MiB limit, 6 MiB already held and a 3 MiB chunk, the total is 9 MiB,
    // so the task fails and the chunk is never appended; a negative limit turns the check off.
    if (bodyLimit >= 0 && mutableData_.size() + data.size() > bodyLimit) {
        exceedBodyLimit(task, bodyLimit);
        return;
    }
    mutableData_.append(data);
    // The completed count comes from the task's own byte counter, not from the size of the buffer.
    downloadProgress->setCompletedUnitCount(task->countOfBytesReceived());
    if (downloadProgressBlock)
        downloadProgressBlock(*downloadProgress);
}

void URLSessionManagerTaskDelegate::didSendBodyData(const Task &task) {
    uploadProgress->setTotalUnitCount(task->countOfBytesExpectedToSend());
    uploadProgress->setCompletedUnitCount(task->countOfBytesSent());
    if (uploadProgressBlock)
        uploadProgressBlock(*uploadProgress);
}

// Runs at most once per task, whether the declared length or the received data triggered it.
void URLSessionManagerTaskDelegate::exceedBodyLimit(const Task &task, qint64 bodyLimit) {
    if (exceededLimit_ >= 0)
        return;
    exceededLimit_ = bodyLimit;
    // The partial body is thrown away, so a failed task hands over no truncated data.
    mutableData_ = QByteArray();
    // The cancellation finishes the task, and didComplete then swaps the cancellation error for a
    // size error.
    task->cancel();
}

void URLSessionManagerTaskDelegate::didComplete(URLSessionManager &manager, const Task &task,
                                                Error error) {
    if (exceededLimit_ >= 0) {
        // The message carries the limit that was passed, e.g. 8388608 bytes.
        error = URLError::make(URLError::DataLengthExceedsMaximum, task->originalRequest().url())
                    .withUserInfo(platform::NSLocalizedDescriptionKey,
                                  QStringLiteral("The response body is larger than the limit "
                                                 "of %1 bytes.")
                                      .arg(exceededLimit_));
    }

    // The serializer is read once here, so a serializer set later does not affect this task; the
    // same object goes into the notification and does the validation.
    const std::shared_ptr<HTTPResponseSerializer> serializer = manager.responseSerializer();
    QVariantMap userInfo{
        {TaskDidCompleteResponseSerializerKey, QVariant::fromValue(serializer)},
    };
    // A task that received no data still passes a non-null, empty body.
    QByteArray body = mutableData_.isNull() ? QByteArray("") : mutableData_;
    mutableData_ = QByteArray();
    userInfo.insert(TaskDidCompleteResponseDataKey, body);

    const dispatch::DispatchQueue queue =
        manager.completionQueue().value_or(dispatch::DispatchQueue::main());
    const dispatch::DispatchGroup group = *manager.completionGroup();
    NotificationCenter *center = manager.notificationCenter();
    // This keeps the delegate alive until its completion has run on the other queues.
    auto self = shared_from_this();

    // Calls the completion on the completion queue, then posts the notification on the main
    // queue, so observers always hear of a task after its callback returned.
    auto finish = [self, task, queue, group, center](QByteArray responseObject, Error result,
                                                     QVariantMap info) {
        // Dispatching inside the group lets a waiter on the group know when every completion
        // callback has returned.
        queue.async(group, [self, task, responseObject = std::move(responseObject),
                            result = std::move(result), info = std::move(info), center] {
            if (self->completionHandler)
                self->completionHandler(task->response(), responseObject, result);
            dispatch::DispatchQueue::main().async([task, info, center] {
                center->post(
                    Notification{TaskDidCompleteNotification, QVariant::fromValue(task), info});
            });
        });
    };

    // A transport, cancellation or size error skips validation, and the completion gets an empty
    // response object.
    if (!error.isNull()) {
        userInfo.insert(TaskDidCompleteErrorKey, QVariant::fromValue(error));
        finish(QByteArray(), error, userInfo);
        return;
    }
    // Validation runs off the delegate queue; an empty validation error means success, and the
    // serializer's result is what the completion receives.
    dispatch::DispatchQueue::global().async(
        [task, serializer, body = std::move(body), userInfo, finish]() mutable {
            Error validationError;
            const QByteArray responseObject =
                serializer->responseObjectForResponse(task->response(), body, &validationError);
            userInfo.insert(TaskDidCompleteSerializedResponseKey, responseObject);
            if (!validationError.isNull())
                userInfo.insert(TaskDidCompleteErrorKey, QVariant::fromValue(validationError));
            finish(responseObject, validationError, userInfo);
        });
}

} // namespace splitac::net
