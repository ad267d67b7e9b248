#include "platform/url_session/URLSessionDataTask.h"

#include "platform/url_session/NetworkThread.h"
#include "platform/url_session/TaskRunner.h"
#include "platform/url_session/URLError.h"
#include "platform/url_session/URLSession.h"

namespace splitac::url_session {

URLSessionDataTask::URLSessionDataTask(Passkey, quint64 identifier, URLRequest request,
                                       std::shared_ptr<URLSession> session)
    : identifier_(identifier)
    , request_(std::move(request))
    , session_(std::move(session)) {
    bytesExpectedToSend_ = request_.httpBody().size();
}

URLSessionDataTask::~URLSessionDataTask() {
    // A task dropped without being started no longer holds back the session's invalidation.
    if (state_ != State::Completed)
        session_->taskWasDropped(identifier_);
}

std::optional<URLResponse> URLSessionDataTask::response() const {
    QMutexLocker locker(&mutex_);
    return response_;
}

platform::Error URLSessionDataTask::error() const {
    QMutexLocker locker(&mutex_);
    return error_;
}

URLSessionDataTask::State URLSessionDataTask::state() const {
    QMutexLocker locker(&mutex_);
    return state_;
}

QString URLSessionDataTask::taskDescription() const {
    QMutexLocker locker(&mutex_);
    return description_;
}

void URLSessionDataTask::setTaskDescription(const QString &description) {
    QMutexLocker locker(&mutex_);
    description_ = description;
}

void URLSessionDataTask::setAnnouncementHandler(AnnouncementHandler handler) {
    QMutexLocker locker(&mutex_);
    announcementHandler_ = std::move(handler);
}

void URLSessionDataTask::announce(Announcement announcement) {
    AnnouncementHandler handler;
    {
        QMutexLocker locker(&mutex_);
        handler = announcementHandler_;
    }
    if (handler)
        handler(shared_from_this(), announcement);
}

void URLSessionDataTask::resume() {
    bool start = false;
    {
        QMutexLocker locker(&mutex_);
        if (state_ != State::Suspended)
            return;
        state_ = State::Running;
        start = !started_;
        started_ = true;
    }
    // Told before the network thread may run it: a request that completes at once removes the
    // manager's handler, and a resume told after that would never be heard.
    announce(Announcement::Resumed);
    auto self = shared_from_this();
    if (start) {
        // Starts even on an invalidated session: a task made before a finish-first invalidation
        // still runs, and one that an invalidation cancels is no longer suspended (or, cancelled
        // right after this, is stopped by the runner), so it ends through taskDidComplete.
        std::shared_ptr<URLSessionDelegate> delegate = session_->taskWillStart();
        NetworkThread::post([self, session = session_, delegate] {
            auto *runner = new TaskRunner(session->transport(), self, session, delegate);
            self->runner_ = runner;
            runner->start();
        });
    } else {
        NetworkThread::post([self] {
            if (self->runner_)
                self->runner_->setSuspended(false);
        });
    }
}

void URLSessionDataTask::suspend() {
    bool started = false;
    {
        QMutexLocker locker(&mutex_);
        if (state_ != State::Running)
            return;
        state_ = State::Suspended;
        started = started_;
    }
    auto self = shared_from_this();
    if (started) {
        NetworkThread::post([self] {
            if (self->runner_)
                self->runner_->setSuspended(true);
        });
    }
    announce(Announcement::Suspended);
}

void URLSessionDataTask::cancel() {
    bool started = false;
    {
        QMutexLocker locker(&mutex_);
        if (state_ == State::Canceling || state_ == State::Completed)
            return;
        state_ = State::Canceling;
        started = started_;
    }
    auto self = shared_from_this();
    if (started) {
        NetworkThread::post([self] {
            if (self->runner_)
                self->runner_->cancel();
        });
        return;
    }
    session_->completeWithoutTransport(self, URLError::make(URLError::Cancelled, request_.url()));
}

void URLSessionDataTask::setResponse(const URLResponse &response) {
    QMutexLocker locker(&mutex_);
    response_ = response;
}

void URLSessionDataTask::markCompleted(const platform::Error &error) {
    QMutexLocker locker(&mutex_);
    state_ = State::Completed;
    error_ = error;
}

} // namespace splitac::url_session
