#pragma once

#include "platform/Error.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

namespace splitac::url_session {

class Transfer;
class Transports;
class URLSession;
class URLSessionDataTask;
class URLSessionDelegate;

// Drives one started task on the network thread: sends its request through a transfer, turns what
// the transfer reports into the session's callbacks on the delegate queue (in order, held back
// while the task is suspended), enforces the idle time-out and maps transport failures. Deletes
// itself after the completion has been handed on.
class TaskRunner final : public QObject {
    Q_OBJECT
public:
    TaskRunner(Transports &transports, std::shared_ptr<URLSessionDataTask> task,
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
    void onIdleTimeout();
    // Stops the transfer and completes with error (a cancellation or the time-out).
    void stop(const platform::Error &error);
    void complete(const platform::Error &error);
    // Hands a callback to the delegate queue, or holds it while suspended.
    void deliver(std::function<void(URLSessionDelegate &)> callback);
    void restartIdleTimer();
    // Done with the task: detach from it and go away.
    void finish();

    Transports &transports_;
    std::shared_ptr<URLSessionDataTask> task_;
    std::shared_ptr<URLSession> session_;
    std::shared_ptr<URLSessionDelegate> delegate_;
    std::unique_ptr<Transfer> transfer_;
    QTimer idleTimer_;
    std::vector<std::function<void()>> held_;
    bool suspended_ = false;
    bool completed_ = false;
};

} // namespace splitac::url_session
