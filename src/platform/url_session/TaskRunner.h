#pragma once

#include "platform/Error.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

namespace splitac::url_session {

class AccessManagerTransfer;
class SessionTransport;
class URLSession;
class URLSessionDataTask;
class URLSessionDelegate;

// Drives one started task on the network thread: sends its request through its session's access
// manager, with the request's time-out as the deadline of the whole exchange, and turns what the
// transfer reports into the session's callbacks on the delegate queue (in order, held back while
// the task is suspended). Deletes itself after the completion has been handed on.
class TaskRunner final : public QObject {
    Q_OBJECT
public:
    TaskRunner(SessionTransport &transport, std::shared_ptr<URLSessionDataTask> task,
               std::shared_ptr<URLSession> session, std::shared_ptr<URLSessionDelegate> delegate);
    ~TaskRunner() override;
    Q_DISABLE_COPY_MOVE(TaskRunner)

    void start();
    void cancel();
    void setSuspended(bool suspended);

private:
    void onResponse(const QUrl &url, int statusCode,
                    const QList<QPair<QString, QString>> &headerFields);
    void onData(const QByteArray &data);
    void onBodySent(qint64 sent, qint64 total);
    void onFinished(const platform::Error &error);
    // Stops the transfer and completes with error (a cancellation).
    void stop(const platform::Error &error);
    void complete(const platform::Error &error);
    // Hands a callback to the delegate queue, or holds it while suspended.
    void deliver(std::function<void(URLSessionDelegate &)> callback);
    // Done with the task: detach from it and go away.
    void finish();

    SessionTransport &transport_;
    std::shared_ptr<URLSessionDataTask> task_;
    std::shared_ptr<URLSession> session_;
    std::shared_ptr<URLSessionDelegate> delegate_;
    std::unique_ptr<AccessManagerTransfer> transfer_;
    std::vector<std::function<void()>> held_;
    bool suspended_ = false;
    bool completed_ = false;
};

} // namespace splitac::url_session
