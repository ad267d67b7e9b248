#include "platform/url_session/TaskRunner.h"

#include "platform/url_session/URLError.h"
#include "platform/url_session/URLSession.h"
#include "platform/url_session/URLSessionDataTask.h"
#include "platform/url_session/URLSessionDelegate.h"

#include <QNetworkRequest>

namespace splitac::url_session {

namespace {

// Failures of the network layer and of proxies; the other reply errors stand for an HTTP status
// and are a delivered response, not a transport failure.
bool isTransportError(QNetworkReply::NetworkError error) {
    return error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

} // namespace

TaskRunner::TaskRunner(QNetworkAccessManager &manager, std::shared_ptr<URLSessionDataTask> task,
                       std::shared_ptr<URLSession> session,
                       std::shared_ptr<URLSessionDelegate> delegate)
    : QObject(manager.parent())
    , manager_(manager)
    , task_(std::move(task))
    , session_(std::move(session))
    , delegate_(std::move(delegate)) {
    idleTimer_.setSingleShot(true);
    connect(&idleTimer_, &QTimer::timeout, this, &TaskRunner::onIdleTimeout);
}

TaskRunner::~TaskRunner() {
    if (task_->runner_ == this)
        task_->runner_ = nullptr;
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
}

void TaskRunner::start() {
    // A cancel() that came between resume() and this start found no runner to stop.
    if (task_->state() == URLSessionDataTask::State::Canceling) {
        cancel();
        return;
    }
    const URLRequest &request = task_->originalRequest();
    const QUrl url = request.url();
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.isEmpty() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        complete(URLError::make(URLError::UnsupportedURL, url));
        return;
    }

    QNetworkRequest networkRequest(url);
    const URLSessionConfiguration &configuration = session_->configuration();
    for (const auto &[name, value] : configuration.httpAdditionalHeaders) {
        if (request.valueForHTTPHeaderField(name).isNull())
            networkRequest.setRawHeader(name.toLatin1(), value.toUtf8());
    }
    for (const auto &[name, value] : request.allHTTPHeaderFields())
        networkRequest.setRawHeader(name.toLatin1(), value.toUtf8());
    if (!configuration.httpShouldSetCookies || !request.httpShouldHandleCookies()) {
        networkRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute,
                                    QNetworkRequest::Manual);
        networkRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute,
                                    QNetworkRequest::Manual);
    }
    networkRequest.setAttribute(QNetworkRequest::HttpPipeliningAllowedAttribute,
                                request.httpShouldUsePipelining());
    networkRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                                URLRequest::cacheLoadControl(request.cachePolicy()));

    const QByteArray method = request.httpMethod().toLatin1();
    const QByteArray &body = request.httpBody();
    if (method == "GET" && body.isEmpty())
        reply_ = manager_.get(networkRequest);
    else if (method == "HEAD" && body.isEmpty())
        reply_ = manager_.head(networkRequest);
    else
        reply_ = manager_.sendCustomRequest(networkRequest, method, body);

    connect(reply_, &QNetworkReply::readyRead, this, &TaskRunner::onReadyRead);
    connect(reply_, &QNetworkReply::finished, this, &TaskRunner::onFinished);
    connect(reply_, &QNetworkReply::uploadProgress, this, &TaskRunner::onUploadProgress);

    const double timeout = request.timeoutInterval() == URLRequest::DefaultTimeoutInterval
                               ? configuration.timeoutIntervalForRequest
                               : request.timeoutInterval();
    if (timeout > 0)
        idleTimer_.setInterval(std::chrono::milliseconds(qint64(timeout * 1000.0)));
    restartIdleTimer();
}

void TaskRunner::cancel() {
    if (completed_) {
        setSuspended(false); // a completion held back by a suspension still goes out
        return;
    }
    cancelled_ = true;
    setSuspended(false);
    if (reply_ && reply_->isRunning())
        reply_->abort(); // finishes the reply; onFinished reports the cancellation
    else
        complete(URLError::make(URLError::Cancelled, task_->originalRequest().url()));
}

void TaskRunner::setSuspended(bool suspended) {
    suspended_ = suspended;
    if (suspended) {
        idleTimer_.stop();
        return;
    }
    for (auto &job : held_)
        session_->delegateQueue().async(std::move(job));
    held_.clear();
    if (completed_)
        finish();
    else
        restartIdleTimer();
}

void TaskRunner::finish() {
    task_->runner_ = nullptr;
    deleteLater();
}

void TaskRunner::restartIdleTimer() {
    if (completed_ || suspended_ || idleTimer_.interval() <= 0)
        return;
    idleTimer_.start();
}

void TaskRunner::onIdleTimeout() {
    if (completed_ || !reply_)
        return;
    timedOut_ = true;
    reply_->abort();
}

void TaskRunner::onReadyRead() {
    if (completed_ || !reply_ || !reply_->isOpen())
        return;
    const QByteArray data = reply_->readAll();
    if (data.isEmpty())
        return;
    deliverResponse();
    task_->bytesReceived_ += data.size();
    restartIdleTimer();
    deliver([session = session_, task = task_, data](URLSessionDelegate &delegate) {
        delegate.dataTaskDidReceiveData(session, task, data);
    });
}

void TaskRunner::onUploadProgress(qint64 sent, qint64 total) {
    if (completed_ || sent <= lastSent_)
        return;
    const qint64 delta = sent - lastSent_;
    lastSent_ = sent;
    task_->bytesSent_ = sent;
    if (total > 0)
        task_->bytesExpectedToSend_ = total;
    restartIdleTimer();
    deliver([session = session_, task = task_, delta, sent, total](URLSessionDelegate &delegate) {
        delegate.taskDidSendBodyData(session, task, delta, sent, total);
    });
}

void TaskRunner::deliverResponse() {
    if (responseDelivered_ || !reply_)
        return;
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    responseDelivered_ = true;
    QList<QPair<QString, QString>> headers;
    const auto pairs = reply_->rawHeaderPairs();
    for (const auto &[name, value] : pairs)
        headers.append({QString::fromLatin1(name), QString::fromUtf8(value)});
    const URLResponse response = URLResponse::http(reply_->url(), status.toInt(), headers);
    task_->setResponse(response);
    task_->bytesExpectedToReceive_ = response.expectedContentLength();
    deliver([session = session_, task = task_, response](URLSessionDelegate &delegate) {
        delegate.dataTaskDidReceiveResponse(session, task, response);
    });
}

void TaskRunner::onFinished() {
    idleTimer_.stop();
    if (completed_ || !reply_)
        return;
    onReadyRead();

    const QUrl url = task_->originalRequest().url();
    platform::Error error;
    const QNetworkReply::NetworkError replyError = reply_->error();
    const bool hasStatus = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (timedOut_)
        error = URLError::make(URLError::TimedOut, url);
    else if (cancelled_)
        error = URLError::make(URLError::Cancelled, url);
    else if (replyError != QNetworkReply::NoError && (isTransportError(replyError) || !hasStatus))
        error = URLError::fromNetworkError(replyError, reply_->errorString(), url);
    if (error.isNull())
        deliverResponse();
    complete(error);
}

void TaskRunner::deliver(std::function<void(URLSessionDelegate &)> callback) {
    auto job = [delegate = delegate_, callback = std::move(callback)] {
        if (delegate)
            callback(*delegate);
    };
    if (suspended_)
        held_.push_back(std::move(job));
    else
        session_->delegateQueue().async(std::move(job));
}

void TaskRunner::complete(const platform::Error &error) {
    completed_ = true;
    idleTimer_.stop();
    // The completion job keeps the delegate, the task and the session until it has run.
    auto job = [session = session_, task = task_, delegate = delegate_, error] {
        task->markCompleted(error);
        if (delegate)
            delegate->taskDidComplete(session, task, error);
        session->taskDidFinish(task->taskIdentifier());
    };
    if (suspended_)
        held_.push_back(std::move(job));
    else
        session_->delegateQueue().async(std::move(job));
    if (reply_) {
        reply_->disconnect(this);
        reply_->deleteLater();
        reply_ = nullptr;
    }
    if (held_.empty())
        finish();
}

} // namespace splitac::url_session
