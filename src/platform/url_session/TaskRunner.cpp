/*
 * Drives one data task on the network thread. start() checks the URL, builds a TransferRequest
 * from the task's request and its session's configuration, and runs it through an
 * AccessManagerTransfer whose events come back to the on… methods. deliver() turns each event into
 * a job on the session's delegate queue, and complete() queues the final job that marks the task
 * completed, informs the delegate and tells the session. While suspended, jobs are held in order
 * and sent by setSuspended(false); the runner deletes itself through finish() only once nothing is
 * held, and completed_ makes later transfer events do nothing.
 */
#include "platform/url_session/TaskRunner.h"

#include "platform/url_session/AccessManagerTransfer.h"
#include "platform/url_session/SessionTransport.h"
#include "platform/url_session/URLError.h"
#include "platform/url_session/URLSession.h"
#include "platform/url_session/URLSessionDataTask.h"
#include "platform/url_session/URLSessionDelegate.h"

namespace splitac::url_session {

namespace {

// A line break inside a field would start a field (or a request) of its own on the wire: a name
// that could do so is left out, and a value's breaks become spaces.
void addHeaderField(TransferRequest *request, const QString &name, const QString &value) {
    // A colon in a name would end the name early on the wire, so such a name is dropped too.
    if (name.isEmpty() || name.contains(u'\r') || name.contains(u'\n') || name.contains(u':'))
        return;
    QByteArray bytes = value.toUtf8();
    // "a\r\nb" becomes "a  b", one space for each break.
    bytes.replace('\r', ' ').replace('\n', ' ');
    request->headerFields.append({name.toLatin1(), bytes});
}

} // namespace

TaskRunner::TaskRunner(SessionTransport &transport, std::shared_ptr<URLSessionDataTask> task,
                       std::shared_ptr<URLSession> session,
                       std::shared_ptr<URLSessionDelegate> delegate)
    : QObject(&transport.runners())
    , transport_(transport)
    , task_(std::move(task))
    , session_(std::move(session))
    , delegate_(std::move(delegate)) {}

TaskRunner::~TaskRunner() {
    // Clears the task's pointer only while it still names this runner.
    if (task_->runner_ == this)
        task_->runner_ = nullptr;
    if (transfer_)
        transfer_->abort();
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
    // An empty host or a scheme other than http or https fails at once, without a transfer.
    if (!url.isValid() || url.isEmpty() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        complete(URLError::make(URLError::UnsupportedURL, url));
        return;
    }

    TransferRequest transferRequest;
    transferRequest.method = request.httpMethod().toLatin1();
    transferRequest.url = url;
    transferRequest.body = request.httpBody();
    const URLSessionConfiguration &configuration = session_->configuration();
    for (const auto &[name, value] : configuration.httpAdditionalHeaders) {
        // A configuration field is added only when the request has none of that name, so the
        // request's own value wins.
        if (request.valueForHTTPHeaderField(name).isNull())
            addHeaderField(&transferRequest, name, value);
    }
    for (const auto &[name, value] : request.allHTTPHeaderFields())
        addHeaderField(&transferRequest, name, value);
    transferRequest.handlesCookies =
        configuration.httpShouldSetCookies && request.httpShouldHandleCookies();
    transferRequest.usesPipelining = request.httpShouldUsePipelining();
    transferRequest.cachePolicy = request.cachePolicy();
    // Seconds become milliseconds: 2.5 gives 2500 ms; zero or a negative timeout sets no deadline.
    const double timeout = request.timeoutInterval() == URLRequest::DefaultTimeoutInterval
                               ? configuration.timeoutIntervalForRequest
                               : request.timeoutInterval();
    if (timeout > 0)
        transferRequest.deadline = std::chrono::milliseconds(qint64(timeout * 1000.0));

    TransferEvents events;
    // The events capture this; the transfer is held in transfer_ and aborted when this runner is
    // destroyed.
    events.response = [this](const QUrl &responseURL, int statusCode,
                             const QList<QPair<QString, QString>> &headerFields) {
        onResponse(responseURL, statusCode, headerFields);
    };
    events.data = [this](const QByteArray &data) { onData(data); };
    events.bodySent = [this](qint64 sent, qint64 total) { onBodySent(sent, total); };
    events.finished = [this](const platform::Error &error) { onFinished(error); };
    transfer_ = std::make_unique<AccessManagerTransfer>(
        transport_.accessManager(), std::move(transferRequest), std::move(events));
    transfer_->start();
}

void TaskRunner::cancel() {
    if (completed_) {
        setSuspended(false); // a completion held back by a suspension still goes out
        return;
    }
    setSuspended(false);
    // Aborts the transfer and completes the task with Cancelled.
    stop(URLError::make(URLError::Cancelled, task_->originalRequest().url()));
}

void TaskRunner::setSuspended(bool suspended) {
    suspended_ = suspended;
    if (suspended)
        return;
    // Held jobs go out in the order they were made, the completion last.
    for (auto &job : held_)
        session_->delegateQueue().async(std::move(job));
    held_.clear();
    // A runner that completed while suspended deletes itself only now.
    if (completed_)
        finish();
}

void TaskRunner::finish() {
    // Detached from the task first, so the task no longer reaches a runner about to go.
    task_->runner_ = nullptr;
    deleteLater();
}

void TaskRunner::stop(const platform::Error &error) {
    if (transfer_)
        transfer_->abort();
    complete(error);
}

void TaskRunner::onResponse(const QUrl &url, int statusCode,
                            const QList<QPair<QString, QString>> &headerFields) {
    if (completed_)
        return;
    const URLResponse response = URLResponse::http(url, statusCode, headerFields);
    task_->setResponse(response);
    // Progress toward an expected length starts from what the response declares.
    task_->bytesExpectedToReceive_ = response.expectedContentLength();
    deliver([session = session_, task = task_, response](URLSessionDelegate &delegate) {
        delegate.dataTaskDidReceiveResponse(session, task, response);
    });
}

void TaskRunner::onData(const QByteArray &data) {
    if (completed_ || data.isEmpty())
        return;
    task_->bytesReceived_ += data.size();
    deliver([session = session_, task = task_, data](URLSessionDelegate &delegate) {
        delegate.dataTaskDidReceiveData(session, task, data);
    });
}

void TaskRunner::onBodySent(qint64 sent, qint64 total) {
    // Progress only moves forward: with 500 already counted, sent 800 gives a delta of 300; a
    // repeated 800 or a smaller count is ignored.
    if (completed_ || sent <= task_->bytesSent_)
        return;
    const qint64 delta = sent - task_->bytesSent_;
    task_->bytesSent_ = sent;
    // A total of 0 leaves the expected size as it was.
    if (total > 0)
        task_->bytesExpectedToSend_ = total;
    deliver([session = session_, task = task_, delta, sent, total](URLSessionDelegate &delegate) {
        delegate.taskDidSendBodyData(session, task, delta, sent, total);
    });
}

void TaskRunner::onFinished(const platform::Error &error) {
    if (completed_)
        return;
    complete(error);
}

void TaskRunner::deliver(std::function<void(URLSessionDelegate &)> callback) {
    auto job = [delegate = delegate_, callback = std::move(callback)] {
        // A null delegate makes the job do nothing, yet it still keeps its place in the queue's
        // order.
        if (delegate)
            callback(*delegate);
    };
    if (suspended_)
        held_.push_back(std::move(job));
    else
        session_->delegateQueue().async(std::move(job));
}

void TaskRunner::complete(const platform::Error &error) {
    // Set first, so transfer events that follow are dropped.
    completed_ = true;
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
    // With jobs held, finish() waits for setSuspended(false).
    if (held_.empty())
        finish();
}

} // namespace splitac::url_session
