#pragma once

#include "platform/Error.h"

#include <QByteArray>

#include <memory>

namespace splitac::url_session {

class URLSession;
class URLSessionDataTask;
class URLResponse;

// The callbacks of a session. All run on the session's delegate queue, one at a time; every
// callback has a do-nothing default.
class URLSessionDelegate {
public:
    virtual ~URLSessionDelegate() = default;

    // The session was invalidated; it calls nothing afterwards. error is null after
    // finishTasksAndInvalidate / invalidateAndCancel.
    virtual void sessionDidBecomeInvalid(const std::shared_ptr<URLSession> &session,
                                         const platform::Error &error) {
        Q_UNUSED(session);
        Q_UNUSED(error);
    }
    // Request body bytes went out.
    virtual void taskDidSendBodyData(const std::shared_ptr<URLSession> &session,
                                     const std::shared_ptr<URLSessionDataTask> &task,
                                     qint64 bytesSent, qint64 totalBytesSent,
                                     qint64 totalBytesExpectedToSend) {
        Q_UNUSED(session);
        Q_UNUSED(task);
        Q_UNUSED(bytesSent);
        Q_UNUSED(totalBytesSent);
        Q_UNUSED(totalBytesExpectedToSend);
    }
    // The response header arrived (once per task, before any body bytes); the body is accepted.
    virtual void dataTaskDidReceiveResponse(const std::shared_ptr<URLSession> &session,
                                            const std::shared_ptr<URLSessionDataTask> &task,
                                            const URLResponse &response) {
        Q_UNUSED(session);
        Q_UNUSED(task);
        Q_UNUSED(response);
    }
    // The next piece of the body, in arrival order.
    virtual void dataTaskDidReceiveData(const std::shared_ptr<URLSession> &session,
                                        const std::shared_ptr<URLSessionDataTask> &task,
                                        const QByteArray &data) {
        Q_UNUSED(session);
        Q_UNUSED(task);
        Q_UNUSED(data);
    }
    // The task ended, after its last body bytes; exactly once per task. error is null on success
    // (an HTTP error status is a success of the transport).
    virtual void taskDidComplete(const std::shared_ptr<URLSession> &session,
                                 const std::shared_ptr<URLSessionDataTask> &task,
                                 const platform::Error &error) {
        Q_UNUSED(session);
        Q_UNUSED(task);
        Q_UNUSED(error);
    }
};

} // namespace splitac::url_session
