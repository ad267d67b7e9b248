#pragma once

#include "platform/Error.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace splitac::url_session {

class URLSession;
class URLSessionDataTask;
class URLSessionDelegate;

// Drives one started task on the network thread: sends its request, turns the reply's signals
// into the session's callbacks on the delegate queue (in order, held back while the task is
// suspended), enforces the idle time-out and maps transport failures. Deletes itself after the
// completion has been handed on.
class TaskRunner final : public QObject {
    Q_OBJECT
public:
    TaskRunner(QNetworkAccessManager &manager, std::shared_ptr<URLSessionDataTask> task,
               std::shared_ptr<URLSession> session, std::shared_ptr<URLSessionDelegate> delegate);
    ~TaskRunner() override;
    Q_DISABLE_COPY_MOVE(TaskRunner)

    void start();
    void cancel();
    void setSuspended(bool suspended);

private:
    void onReadyRead();
    void onFinished();
    void onUploadProgress(qint64 sent, qint64 total);
    void onIdleTimeout();
    void deliverResponse();
    void complete(const platform::Error &error);
    // Hands a callback to the delegate queue, or holds it while suspended.
    void deliver(std::function<void(URLSessionDelegate &)> callback);
    void restartIdleTimer();
    // Done with the task: detach from it and go away.
    void finish();

    QNetworkAccessManager &manager_;
    std::shared_ptr<URLSessionDataTask> task_;
    std::shared_ptr<URLSession> session_;
    std::shared_ptr<URLSessionDelegate> delegate_;
    QPointer<QNetworkReply> reply_;
    QTimer idleTimer_;
    std::vector<std::function<void()>> held_;
    bool suspended_ = false;
    bool responseDelivered_ = false;
    bool timedOut_ = false;
    bool cancelled_ = false;
    bool completed_ = false;
    qint64 lastSent_ = 0;
};

} // namespace splitac::url_session
